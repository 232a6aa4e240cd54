// The layout motor a design style names. Whoever reads a style file creates its motor here: the root
// element's "Motor" names it (AssistantMotorName), the motor reads the style and is then configured and
// started by the caller.
#pragma once

#include "layoutmotor/Assistant.Motor.h"

#include <memory>

namespace brv {

// A new motor of that name, suspended; nullptr for a name no motor of this program answers to.
std::unique_ptr<TCustomAssistant> CreateAssistant(const QString& AMotor);
// The motor the style's root element names, with the style read into it and AFileName as its FileName;
// nullptr when there is no such motor.
std::unique_ptr<TCustomAssistant> CreateAssistant(const pugi::xml_node& ARoot, const QString& AFileName);

}  // namespace brv

// The motor a design style names: whoever reads a style makes its motor here.
#pragma once

#include <QString>

#include <memory>

namespace brv {

class TCustomAssistant;

// A new motor (created suspended) of the motor name a style gives (AssistantMotorName); nullptr for a name
// whose motor the program does not have.
std::unique_ptr<TCustomAssistant> CreateAssistantMotor(const QString& AMotor);

}  // namespace brv

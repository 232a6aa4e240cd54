/*
 * Creates layout motors by name from a fixed table. The overload that takes a style's root element
 * builds on the one that takes a bare name, then reads the style into the new motor; a name
 * missing from the table gives nullptr in both, and the style is then left unread.
 */
#include "layoutmotor/Assistant.Motor.Factory.h"

#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.OneOne.h"
#include "layoutmotor/Assistant.Motor.V1.h"
#include "layoutmotor/Assistant.Motor.V2.h"

namespace brv {

namespace {

template <class T>
std::unique_ptr<TCustomAssistant> New() {
    return std::make_unique<T>();
}

struct TMotorEntry {
    const char* Name;
    // A plain function pointer to an instance of New, so a motor is built only when its entry is
    // called.
    std::unique_ptr<TCustomAssistant> (*Create)();
};

// Each motor under the name a style gives it (compared with case).
const TMotorEntry kMotors[] = {
    {"v1", &New<TAssistantv1>},
    {"v2", &New<TAssistantv2>},
    {"OneOne", &New<TAssistantOneOne>},
    {"Calendar2", &New<TAssistantCalendar>},
    {"Calendar", &New<TLegacyAssistantCalendar>},
};

}  // namespace

std::unique_ptr<TCustomAssistant> CreateAssistant(const QString& AMotor) {
    for (const TMotorEntry& entry : kMotors) {
        if (AMotor == QLatin1String(entry.Name)) {
            return entry.Create();
        }
    }
    return nullptr;
}

std::unique_ptr<TCustomAssistant> CreateAssistant(const pugi::xml_node& ARoot, const QString& AFileName) {
    std::unique_ptr<TCustomAssistant> result = CreateAssistant(AssistantMotorName(ARoot));
    if (result != nullptr) {
        result->Read(ARoot);
        result->SetFileName(AFileName);
    }
    return result;
}

}  // namespace brv

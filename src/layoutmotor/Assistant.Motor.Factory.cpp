#include "layoutmotor/Assistant.Motor.Factory.h"

#include "layoutmotor/Assistant.Motor.Calendar.h"

namespace brv {

std::unique_ptr<TCustomAssistant> CreateAssistantMotor(const QString& AMotor) {
    if (AMotor == QLatin1String("Calendar2")) {
        return std::make_unique<TAssistantCalendar>();
    }
    if (AMotor == QLatin1String("Calendar")) {
        return std::make_unique<TLegacyAssistantCalendar>();
    }
    return nullptr;
}

}  // namespace brv

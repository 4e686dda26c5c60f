/*
 * Forwards each property of an update record to a get or set entry of the engine, passing the
 * proxy's address every time, so the engine object holds the only state. Numbers, flags and the
 * enumeration are converted at this boundary. The text properties also run the pending test, so a
 * refused text is raised by the very call that caused it.
 */
#include "CoreRadioRdsGroupDecoderUpdate.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioRdsGroupDecoderUpdate::CoreRadioRdsGroupDecoderUpdate()
    : EngineProxy(B::new_CoreRadioRdsGroupDecoderUpdate(), true) {}

void CoreRadioRdsGroupDecoderUpdate::DeleteEngineObject(void* address) {
    B::delete_CoreRadioRdsGroupDecoderUpdate(address);
}

RdsUpdateType CoreRadioRdsGroupDecoderUpdate::_updateType() const {
    return static_cast<RdsUpdateType>(B::CoreRadioRdsGroupDecoderUpdate__updateType_get(Address()));
}
void CoreRadioRdsGroupDecoderUpdate::set__updateType(RdsUpdateType value) {
    B::CoreRadioRdsGroupDecoderUpdate__updateType_set(Address(), static_cast<int32_t>(value));
}
uint32_t CoreRadioRdsGroupDecoderUpdate::_piCode() const {
    return B::CoreRadioRdsGroupDecoderUpdate__piCode_get(Address());
}
void CoreRadioRdsGroupDecoderUpdate::set__piCode(uint32_t value) {
    B::CoreRadioRdsGroupDecoderUpdate__piCode_set(Address(), value);
}

// The field name brings its own leading underscore, which explains the doubled ones:
// _programService expands to the entry CoreRadioRdsGroupDecoderUpdate__programService_get and to
// the setter set__programService.
#define VELTRIX_UPDATE_TEXT(field)                                                      \
    std::string CoreRadioRdsGroupDecoderUpdate::field() const {                         \
        return CheckedText(B::CoreRadioRdsGroupDecoderUpdate_##field##_get(Address())); \
    }                                                                                   \
    void CoreRadioRdsGroupDecoderUpdate::set_##field(Text value) {                      \
        B::CoreRadioRdsGroupDecoderUpdate_##field##_set(Address(), value.c_str());      \
        Checked();                                                                      \
    }
VELTRIX_UPDATE_TEXT(_programService)
VELTRIX_UPDATE_TEXT(_radioText)
VELTRIX_UPDATE_TEXT(_programType)
#undef VELTRIX_UPDATE_TEXT

bool CoreRadioRdsGroupDecoderUpdate::_isAText() const {
    return B::CoreRadioRdsGroupDecoderUpdate__isAText_get(Address()) != 0;
}
void CoreRadioRdsGroupDecoderUpdate::set__isAText(bool value) {
    // The entry takes the flag as a number, 1 or 0, and the getter treats any nonzero value as
    // true.
    B::CoreRadioRdsGroupDecoderUpdate__isAText_set(Address(), value ? 1 : 0);
}

}  // namespace veltrix::native

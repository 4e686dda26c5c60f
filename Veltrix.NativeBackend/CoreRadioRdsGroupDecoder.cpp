/*
 * Passes RDS groups, resets and options to an engine decoder through the flat binding table. The
 * default constructor makes that decoder and owns it, and the other methods act on its address.
 */
#include "CoreRadioRdsGroupDecoder.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioRdsGroupDecoder::CoreRadioRdsGroupDecoder() : EngineProxy(B::new_CoreRadioRdsGroupDecoder(), true) {}

void CoreRadioRdsGroupDecoder::DeleteEngineObject(void* address) {
    B::delete_CoreRadioRdsGroupDecoder(address);
}

void CoreRadioRdsGroupDecoder::ExecuteGroup(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool isBMessage) {
    // The four values cross as given and in this order; the flag becomes 1 or 0, the form the flat
    // entry takes.
    B::CoreRadioRdsGroupDecoder_ExecuteGroup(Address(), a, b, c, d, isBMessage ? 1 : 0);
}
void CoreRadioRdsGroupDecoder::Reset() {
    B::CoreRadioRdsGroupDecoder_Reset(Address());
}
void CoreRadioRdsGroupDecoder::SetUpdateCallback(const UpdateCallback* callback) {
    B::CoreRadioRdsGroupDecoder_SetUpdateCallback(Address(), UpdateCallback::getCPtr(callback));
    Checked();
}
void CoreRadioRdsGroupDecoder::SetIsRbdsPtyStandard(bool isRbds) {
    B::CoreRadioRdsGroupDecoder_SetIsRbdsPtyStandard(Address(), isRbds ? 1 : 0);
}

}  // namespace veltrix::native

/*
 * Hands an engine-side RDS decoder four 32-bit group values and a flag per ExecuteGroup call.
 * Results come back through the handle given to SetUpdateCallback, whose signature carries an
 * update type, a 16-bit number, three texts and a flag, the same shape as the fields of
 * CoreRadioRdsGroupDecoderUpdate.
 */
#pragma once

// The engine's RDS group decoder, for callers that decode groups themselves.

#include <cstdint>

#include "CoreRadioRdsGroupDecoderUpdate.h"
#include "EngineProxy.h"
#include "SwigOpaquePointers.h"

namespace veltrix::native {

class CoreRadioRdsGroupDecoder : public EngineProxy<CoreRadioRdsGroupDecoder> {
public:
    static constexpr const char* kClassName = "CoreRadioRdsGroupDecoder";
    using RdsUpdateType = veltrix::RdsUpdateType;
    using UpdateCallback =
        SWIGTYPE_p_std__functionT_void_fCoreRadioRdsGroupDecoder__RdsUpdateType_unsigned_short_std__string_const_R_std__string_const_R_std__string_const_R_boolF_t;

    CoreRadioRdsGroupDecoder();
    CoreRadioRdsGroupDecoder(void* address, bool owns) : EngineProxy(address, owns) {}

    void ExecuteGroup(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool isBMessage);
    void Reset();
    void SetUpdateCallback(const UpdateCallback* callback);
    void SetIsRbdsPtyStandard(bool isRbds);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native

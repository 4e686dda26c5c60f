#pragma once

// Engine types that the bridge has no proxy for cross as opaque wrappers: one address, no
// ownership, nothing destroyed. Each engine type has its own wrapper type, so that an address of
// one kind cannot be passed where another is expected.

namespace veltrix::native {

template <typename Tag>
class SwigOpaquePointer {
public:
    SwigOpaquePointer() = default;
    explicit SwigOpaquePointer(void* address, bool futureUse = false) : swigCPtr_(address) {}

    static void* getCPtr(const SwigOpaquePointer* wrapper) { return wrapper ? wrapper->swigCPtr_ : nullptr; }
    // Nothing is owned, so releasing only hands the address out.
    static void* swigRelease(const SwigOpaquePointer* wrapper) { return getCPtr(wrapper); }

private:
    void* swigCPtr_ = nullptr;
};

#define VELTRIX_OPAQUE(name) \
    struct name##_tag;       \
    using name = SwigOpaquePointer<name##_tag>;

VELTRIX_OPAQUE(SWIGTYPE_p_ICoreRadioSource)
VELTRIX_OPAQUE(SWIGTYPE_p_ICoreRadioServer)
VELTRIX_OPAQUE(SWIGTYPE_p_complex_t)
VELTRIX_OPAQUE(SWIGTYPE_p_CoreRadioBufferT_complex_t_t)
VELTRIX_OPAQUE(SWIGTYPE_p_CoreRadioSharedBufferT_complex_t_t)
VELTRIX_OPAQUE(SWIGTYPE_p_float)
VELTRIX_OPAQUE(SWIGTYPE_p_unsigned_char)
VELTRIX_OPAQUE(SWIGTYPE_p_unsigned_int)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_intF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_int_boolF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_int_CoreRadioAudioRoutingProcessor__RoutingModeF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_int_intF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_int_R_boolF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_bool_funsigned_int_unsigned_intF_t)
VELTRIX_OPAQUE(
    SWIGTYPE_p_std__functionT_void_fCoreRadioRdsGroupDecoder__RdsUpdateType_unsigned_short_std__string_const_R_std__string_const_R_std__string_const_R_boolF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_int_float_p_unsigned_intF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_complex_t_p_unsigned_intF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_float_const_p_unsigned_intF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_std__vectorT_unsigned_char_t_RF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_unsigned_int_boolF_t)
VELTRIX_OPAQUE(
    SWIGTYPE_p_std__functionT_void_funsigned_long_long_unsigned_int_CoreRadioRdsGroupDecoderUpdate_const_RF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_unsigned_int_float_float_floatF_t)
VELTRIX_OPAQUE(SWIGTYPE_p_std__functionT_void_funsigned_long_long_unsigned_int_float_unsigned_intF_t)

#undef VELTRIX_OPAQUE

}  // namespace veltrix::native

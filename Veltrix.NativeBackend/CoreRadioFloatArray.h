#pragma once

#include <cstdint>

#include "EngineArray.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioFloatArrayTraits {
    using B = coreradiobackend;
    using Element = float;
    static constexpr const char* kClassName = "CoreRadioFloatArray";

    static constexpr auto New = B::new_CoreRadioFloatArray__SWIG_0;
    static constexpr auto NewCopy = B::new_CoreRadioFloatArray__SWIG_1;
    static constexpr auto NewWithCapacity = B::new_CoreRadioFloatArray__SWIG_2;
    static constexpr auto Delete = B::delete_CoreRadioFloatArray;
    static constexpr auto Clear = B::CoreRadioFloatArray_Clear;
    static constexpr auto Add = B::CoreRadioFloatArray_Add;
    static constexpr auto Size = B::CoreRadioFloatArray_size;
    static constexpr auto CapacityOf = B::CoreRadioFloatArray_capacity;
    static constexpr auto Reserve = B::CoreRadioFloatArray_reserve;
    static constexpr auto GetItemCopy = B::CoreRadioFloatArray_getitemcopy;
    static constexpr auto GetItem = B::CoreRadioFloatArray_getitem;
    static constexpr auto SetItem = B::CoreRadioFloatArray_setitem;
    static constexpr auto AddRange = B::CoreRadioFloatArray_AddRange;
    static constexpr auto GetRange = B::CoreRadioFloatArray_GetRange;
    static constexpr auto Insert = B::CoreRadioFloatArray_Insert;
    static constexpr auto InsertRange = B::CoreRadioFloatArray_InsertRange;
    static constexpr auto RemoveAt = B::CoreRadioFloatArray_RemoveAt;
    static constexpr auto RemoveRange = B::CoreRadioFloatArray_RemoveRange;
    static constexpr auto Repeat = B::CoreRadioFloatArray_Repeat;
    static constexpr auto ReverseAll = B::CoreRadioFloatArray_Reverse__SWIG_0;
    static constexpr auto ReverseRange = B::CoreRadioFloatArray_Reverse__SWIG_1;
    static constexpr auto SetRange = B::CoreRadioFloatArray_SetRange;
    static constexpr auto Contains = B::CoreRadioFloatArray_Contains;
    static constexpr auto IndexOf = B::CoreRadioFloatArray_IndexOf;
    static constexpr auto LastIndexOf = B::CoreRadioFloatArray_LastIndexOf;
    static constexpr auto Remove = B::CoreRadioFloatArray_Remove;
};

using CoreRadioFloatArray = EngineArray<CoreRadioFloatArrayTraits>;
using CoreRadioFloatArrayEnumerator = CoreRadioFloatArray::Enumerator;

}  // namespace veltrix::native

#pragma once

#include <cstdint>

#include "EngineArray.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioBinsArrayTraits {
    using B = coreradiobackend;
    using Element = uint8_t;
    static constexpr const char* kClassName = "CoreRadioBinsArray";

    static constexpr auto New = B::new_CoreRadioBinsArray__SWIG_0;
    static constexpr auto NewCopy = B::new_CoreRadioBinsArray__SWIG_1;
    static constexpr auto NewWithCapacity = B::new_CoreRadioBinsArray__SWIG_2;
    static constexpr auto Delete = B::delete_CoreRadioBinsArray;
    static constexpr auto Clear = B::CoreRadioBinsArray_Clear;
    static constexpr auto Add = B::CoreRadioBinsArray_Add;
    static constexpr auto Size = B::CoreRadioBinsArray_size;
    static constexpr auto CapacityOf = B::CoreRadioBinsArray_capacity;
    static constexpr auto Reserve = B::CoreRadioBinsArray_reserve;
    static constexpr auto GetItemCopy = B::CoreRadioBinsArray_getitemcopy;
    static constexpr auto GetItem = B::CoreRadioBinsArray_getitem;
    static constexpr auto SetItem = B::CoreRadioBinsArray_setitem;
    static constexpr auto AddRange = B::CoreRadioBinsArray_AddRange;
    static constexpr auto GetRange = B::CoreRadioBinsArray_GetRange;
    static constexpr auto Insert = B::CoreRadioBinsArray_Insert;
    static constexpr auto InsertRange = B::CoreRadioBinsArray_InsertRange;
    static constexpr auto RemoveAt = B::CoreRadioBinsArray_RemoveAt;
    static constexpr auto RemoveRange = B::CoreRadioBinsArray_RemoveRange;
    static constexpr auto Repeat = B::CoreRadioBinsArray_Repeat;
    static constexpr auto ReverseAll = B::CoreRadioBinsArray_Reverse__SWIG_0;
    static constexpr auto ReverseRange = B::CoreRadioBinsArray_Reverse__SWIG_1;
    static constexpr auto SetRange = B::CoreRadioBinsArray_SetRange;
    static constexpr auto Contains = B::CoreRadioBinsArray_Contains;
    static constexpr auto IndexOf = B::CoreRadioBinsArray_IndexOf;
    static constexpr auto LastIndexOf = B::CoreRadioBinsArray_LastIndexOf;
    static constexpr auto Remove = B::CoreRadioBinsArray_Remove;
};

using CoreRadioBinsArray = EngineArray<CoreRadioBinsArrayTraits>;
using CoreRadioBinsArrayEnumerator = CoreRadioBinsArray::Enumerator;

}  // namespace veltrix::native

#pragma once

// The engine's list of coreradio_device_t records. Reading an element gives a non-owning view of
// the record inside the engine list, valid while the element stays there; adding copies the
// record into the list.

#include "EngineRecordListTraits.h"
#include "coreradio_device_t.h"
#include "coreradiobackend.h"

namespace veltrix::native {

struct CoreRadioDeviceListTraits : EngineRecordListTraits<coreradio_device_t> {
    static Value Read(void* list, void* iter) {
        return Value(Checked(B::CoreRadioDeviceList_getItem(list, iter)), false);
    }
    VELTRIX_ENGINE_LIST_ENTRIES(CoreRadioDeviceList)
};

using CoreRadioDeviceList = EngineList<CoreRadioDeviceListTraits>;
using CoreRadioDeviceListNode = CoreRadioDeviceList::Node;
using CoreRadioDeviceListEnumerator = CoreRadioDeviceList::Enumerator;

}  // namespace veltrix::native

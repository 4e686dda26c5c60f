#pragma once

// What the engine lists of records (devices, servers) share: reading an element gives a
// non-owning view of the record inside the engine list, and a node made from a value refers to
// the caller's record, which stays the caller's.

#include <optional>
#include <utility>

#include "EngineList.h"
#include "coreradiobackend.h"

namespace veltrix::native {

template <typename Record>
struct EngineRecordListTraits {
    using B = coreradiobackend;
    using Value = Record;
    using Detached = const Record*;

    static void* ToRaw(Detached value) { return Record::getCPtr(value); }
    static void Store(std::optional<Value>& slot, Value value) { slot.emplace(std::move(value)); }
};

}  // namespace veltrix::native

#pragma once

#include <cstdint>

// A plain block descriptor: it neither owns nor frees its elements; whoever allocated the data
// frees it.
template <typename T>
struct CoreRadioBuffer {
    T* data = nullptr;
    uint64_t length = 0;
};

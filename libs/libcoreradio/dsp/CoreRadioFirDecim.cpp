#include "dsp/CoreRadioFirDecim.h"

template <typename T>
uint64_t CoreRadioFirDecim<T>::Execute(T* data, uint64_t n) {
    if (line_.IsEmpty() || data == nullptr) {
        return n;
    }
    const uint64_t outputs = n / kDecimation;
    for (uint64_t o = 0; o < outputs; ++o) {
        line_.Push(data[2 * o]);
        const T y = line_.Dot();
        line_.Push(data[2 * o + 1]);
        data[o] = y;
    }
    return outputs;
}

template <typename T>
uint64_t CoreRadioFirDecim<T>::Execute(CoreRadioBuffer<T>& block, uint32_t count) {
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    return Execute(block.data, n);
}

template class CoreRadioFirDecim<float>;
template class CoreRadioFirDecim<complex_t>;

#pragma once

#include <cstdint>

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"

// Receives the channel samples of a down-converter. Implemented by the device and by the network
// server's receiver manager; objects are never deleted through this interface.
class ICoreRadioFftDownconvertListener {
public:
    // One full output block of channel samples, on the down-converter's thread. The block is
    // overwritten once the call returns: copy what is needed.
    virtual void OnDownconvertedIqReady(uint64_t receiverId, CoreRadioBuffer<complex_t>& samples) = 0;
    // One full output block that the down-converter owns (allocated by the block rule of
    // CoreRadioBuffer.h), on its thread: the listener may keep the block's memory and leave
    // samples.data pointing at another block of the same length and allocation, which the
    // down-converter fills next. The down-converter hands its blocks on through this form; unless
    // a listener takes the memory, it is the first form.
    virtual void OnDownconvertedIqBlockReady(uint64_t receiverId, CoreRadioBuffer<complex_t>& samples) {
        OnDownconvertedIqReady(receiverId, samples);
    }
    // A shared block of channel samples. The down-converter does not use this form.
    virtual void OnDownconvertedIqReady(uint64_t receiverId, CoreRadioSharedBuffer<complex_t>& samples) = 0;

protected:
    ~ICoreRadioFftDownconvertListener() = default;
};

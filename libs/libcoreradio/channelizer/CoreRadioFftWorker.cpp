/*
 * Passes each call of the worker interface to the software implementation built in the
 * constructor, adding only a null test. Callers configure, set callbacks and start, in that order;
 * samples given to OnIqReady come back as spectra through a callback on the implementation's
 * thread. Down-converters stop before the worker does, because its Stop waits for every spectrum
 * block.
 */
#include "channelizer/CoreRadioFftWorker.h"

#include "channelizer/CoreRadioFftWorkerSoftImpl.h"

CoreRadioFftWorker::CoreRadioFftWorker() : _impl(std::make_unique<CoreRadioFftWorkerSoftImpl>()) {}

// Destroying the implementation calls its Stop, so this blocks while a spectrum block is still
// held elsewhere.
CoreRadioFftWorker::~CoreRadioFftWorker() = default;

bool CoreRadioFftWorker::Start() {
    return _impl ? _impl->Start() : false;
}

bool CoreRadioFftWorker::Stop() {
    return _impl ? _impl->Stop() : false;
}

// Refused while the worker runs. At 2,000,000 samples/s the FFT size is max(1024, 2048, 8192) =
// 8192, so each transform advances 8192 - 2048 = 6144 samples.
bool CoreRadioFftWorker::Configure(double sampleRate, uint32_t bufferCount, uint32_t blockLength) {
    return _impl ? _impl->Configure(sampleRate, bufferCount, blockLength) : false;
}

void CoreRadioFftWorker::OnIqReady(complex_t* samples, uint32_t count, bool blocking) {
    if (_impl) {
        _impl->OnIqReady(samples, count, blocking);
    }
}

void CoreRadioFftWorker::SetDisplayFftSize(uint32_t size) {
    if (_impl) {
        _impl->SetDisplayFftSize(size);
    }
}

void CoreRadioFftWorker::SetDisplayFftRate(uint32_t rate) {
    if (_impl) {
        _impl->SetDisplayFftRate(rate);
    }
}

double CoreRadioFftWorker::GetSampleRate() const {
    return _impl ? _impl->GetSampleRate() : 0.0;
}

uint32_t CoreRadioFftWorker::GetFftSize() const {
    return _impl ? _impl->GetFftSize() : 0;
}

uint32_t CoreRadioFftWorker::GetFilterLength() const {
    return _impl ? _impl->GetFilterLength() : 0;
}

// The worker keeps no list of its down-converters: the caller routes spectra to the new one from a
// callback and later passes it to DestroyDownconvert.
ICoreRadioFftDownconvert* CoreRadioFftWorker::CreateDownconvert(ICoreRadioFftDownconvertListener& listener,
                                                                uint64_t receiverId) {
    return _impl ? _impl->CreateDownconvert(listener, receiverId) : nullptr;
}

void CoreRadioFftWorker::DestroyDownconvert(ICoreRadioFftDownconvert* downconvert) {
    if (_impl) {
        _impl->DestroyDownconvert(downconvert);
    }
}

bool CoreRadioFftWorker::ConfigureDownconvert(ICoreRadioFftDownconvert* downconvert, double sampleRate,
                                              uint32_t fftSize, uint32_t filterLength, uint32_t bufferMs) {
    return _impl ? _impl->ConfigureDownconvert(downconvert, sampleRate, fftSize, filterLength, bufferMs)
                 : false;
}

// False can also mean the exponent was limited and applied: at FFT size 8192, 12 becomes 9,
// dividing the rate by 512. The channel returns to the device centre, so send the frequency offset
// again.
bool CoreRadioFftWorker::SetDownconvertDecimation(ICoreRadioFftDownconvert* downconvert, uint32_t exponent) {
    return _impl ? _impl->SetDownconvertDecimation(downconvert, exponent) : false;
}

bool CoreRadioFftWorker::SetDownconvertSampleRate(ICoreRadioFftDownconvert* downconvert, double sampleRate) {
    return _impl ? _impl->SetDownconvertSampleRate(downconvert, sampleRate) : false;
}

void CoreRadioFftWorker::SetDownconvertFrequencyOffset(ICoreRadioFftDownconvert* downconvert,
                                                       int32_t offsetHz) {
    if (_impl) {
        _impl->SetDownconvertFrequencyOffset(downconvert, offsetHz);
    }
}

void CoreRadioFftWorker::SetFftReadyCallback(const FftReadyCallback& callback) {
    if (_impl) {
        _impl->SetFftReadyCallback(callback);
    }
}

void CoreRadioFftWorker::SetFftBurstReadyCallback(const FftBurstReadyCallback& callback) {
    if (_impl) {
        _impl->SetFftBurstReadyCallback(callback);
    }
}

// The software implementation discards this callback, so it is never called.
void CoreRadioFftWorker::SetDisplayReadyCallback(const DisplayReadyCallback& callback) {
    if (_impl) {
        _impl->SetDisplayReadyCallback(callback);
    }
}

void CoreRadioFftWorker::SetDisplayFftSizeChangedCallback(const DisplayFftSizeChangedCallback& callback) {
    if (_impl) {
        _impl->SetDisplayFftSizeChangedCallback(callback);
    }
}

/*
 * Passes the calls of the display FFT interface to one CoreRadioDeviceFftSoft object, which the
 * constructor makes and the destructor frees. The wrapper stores no setting, callback or client of
 * its own and takes no lock, so range checks and thread safety are the implementation's business.
 * Each forwarding method tests the pointer first, and a query without an implementation answers
 * with false or zero.
 */
#include "display/CoreRadioDeviceFft.h"

#include "display/CoreRadioDeviceFftSoft.h"

// std::make_unique throws on failure and never returns null, so a fully built object has an
// implementation, and no code here resets it later. The mode is passed on once and has no setter.
CoreRadioDeviceFft::CoreRadioDeviceFft(bool multipleClients)
    : _impl(std::make_unique<CoreRadioDeviceFftSoft>(multipleClients)) {}

// Deletes the implementation through the interface pointer; this runs the software class's own
// destructor because the interface's destructor is virtual.
CoreRadioDeviceFft::~CoreRadioDeviceFft() = default;

// False covers both a refusal by the implementation and its absence, so a caller cannot tell the
// two apart.
bool CoreRadioDeviceFft::Start() {
    return _impl ? _impl->Start() : false;
}

bool CoreRadioDeviceFft::Stop() {
    return _impl ? _impl->Stop() : false;
}

void CoreRadioDeviceFft::SetInputSampleRate(double rate, unsigned int blockLengthMs) {
    if (_impl) {
        _impl->SetInputSampleRate(rate, blockLengthMs);
    }
}

void CoreRadioDeviceFft::SetOffset(long offsetHz) {
    if (_impl) {
        _impl->SetOffset(offsetHz);
    }
}

void CoreRadioDeviceFft::SetScale(float scale) {
    if (_impl) {
        _impl->SetScale(scale);
    }
}

void CoreRadioDeviceFft::SetCorrection(float correctionDb) {
    if (_impl) {
        _impl->SetCorrection(correctionDb);
    }
}

// 0 dB is also an ordinary correction, so the fallback does not signal an error.
float CoreRadioDeviceFft::GetCorrection() const {
    return _impl ? _impl->GetCorrection() : 0.0f;
}

void CoreRadioDeviceFft::SetFftSize(unsigned int size) {
    if (_impl) {
        _impl->SetFftSize(size);
    }
}

void CoreRadioDeviceFft::SetFixedFftSize(unsigned int size) {
    if (_impl) {
        _impl->SetFixedFftSize(size);
    }
}

// The fallback 0 is not a usable transform size; a caller that divides by the result must check
// it.
unsigned int CoreRadioDeviceFft::GetFftSize() const {
    return _impl ? _impl->GetFftSize() : 0;
}

void CoreRadioDeviceFft::SetFftPerSecond(unsigned int rate) {
    if (_impl) {
        _impl->SetFftPerSecond(rate);
    }
}

unsigned int CoreRadioDeviceFft::GetFftPerSecond() const {
    return _impl ? _impl->GetFftPerSecond() : 0;
}

void CoreRadioDeviceFft::SetTopLevel(int levelDb) {
    if (_impl) {
        _impl->SetTopLevel(levelDb);
    }
}

void CoreRadioDeviceFft::SetBottomLevel(int levelDb) {
    if (_impl) {
        _impl->SetBottomLevel(levelDb);
    }
}

void CoreRadioDeviceFft::SetOutputWidth(unsigned int width) {
    if (_impl) {
        _impl->SetOutputWidth(width);
    }
}

void CoreRadioDeviceFft::SetWindowType(CoreRadioFftWindow::WindowType type) {
    if (_impl) {
        _impl->SetWindowType(type);
    }
}

void CoreRadioDeviceFft::SetMeasureNoiseFloorEnable(bool enable) {
    if (_impl) {
        _impl->SetMeasureNoiseFloorEnable(enable);
    }
}

// The sample pointer and count go on as they came, with no null or length check at this level.
void CoreRadioDeviceFft::OnIqReady(complex_t* samples, unsigned int count) {
    if (_impl) {
        _impl->OnIqReady(samples, count);
    }
}

void CoreRadioDeviceFft::OnFftReady(float* levels, unsigned int count) {
    if (_impl) {
        _impl->OnFftReady(levels, count);
    }
}

bool CoreRadioDeviceFft::AddClient(unsigned long clientId) {
    return _impl ? _impl->AddClient(clientId) : false;
}

bool CoreRadioDeviceFft::RemoveClient(unsigned long clientId) {
    return _impl ? _impl->RemoveClient(clientId) : false;
}

void CoreRadioDeviceFft::SetCallback(const RowCallback& callback) {
    if (_impl) {
        _impl->SetCallback(callback);
    }
}

void CoreRadioDeviceFft::SetNoiseFloorCallback(const NoiseFloorCallback& callback) {
    if (_impl) {
        _impl->SetNoiseFloorCallback(callback);
    }
}

void CoreRadioDeviceFft::SetClientCallback(const ClientRowCallback& callback) {
    if (_impl) {
        _impl->SetClientCallback(callback);
    }
}

void CoreRadioDeviceFft::SetFftRateChangedCallback(const RateChangedCallback& callback) {
    if (_impl) {
        _impl->SetFftRateChangedCallback(callback);
    }
}

void CoreRadioDeviceFft::SetClientTopLevel(unsigned long clientId, int levelDb) {
    if (_impl) {
        _impl->SetClientTopLevel(clientId, levelDb);
    }
}

void CoreRadioDeviceFft::SetClientBottomLevel(unsigned long clientId, int levelDb) {
    if (_impl) {
        _impl->SetClientBottomLevel(clientId, levelDb);
    }
}

void CoreRadioDeviceFft::SetClientOutputWidth(unsigned long clientId, unsigned int width) {
    if (_impl) {
        _impl->SetClientOutputWidth(clientId, width);
    }
}

void CoreRadioDeviceFft::SetClientScale(unsigned long clientId, float scale) {
    if (_impl) {
        _impl->SetClientScale(clientId, scale);
    }
}

void CoreRadioDeviceFft::SetClientOffset(unsigned long clientId, long offsetHz) {
    if (_impl) {
        _impl->SetClientOffset(clientId, offsetHz);
    }
}

// The result is a bandwidth in Hz that can differ from the one asked for, so a caller should scale
// its display by the returned value.
double CoreRadioDeviceFft::SetClientPreScaleEnable(unsigned long clientId, long offsetHz,
                                                   double bandwidthHz) {
    return _impl ? _impl->SetClientPreScaleEnable(clientId, offsetHz, bandwidthHz) : 0.0;
}

void CoreRadioDeviceFft::SetClientPreScaleDisable(unsigned long clientId) {
    if (_impl) {
        _impl->SetClientPreScaleDisable(clientId);
    }
}

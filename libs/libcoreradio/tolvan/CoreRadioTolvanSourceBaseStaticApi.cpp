/*
 * Counts the users of the device API under one mutex: a rise opens it if it is closed, and the
 * fall to zero closes it. Opening and closing run with the mutex held, so no other thread sees a
 * half-done change.
 */
#include "tolvan/CoreRadioTolvanSourceBaseStaticApi.h"

#include "tolvan/quensa_api/src/quensa_api.h"

bool CoreRadioTolvanSourceBaseStaticApi::_apiOpen = false;
int32_t CoreRadioTolvanSourceBaseStaticApi::_usageCount = 0;

// A function-local static is built on first use, whatever the order of static initialisation.
std::mutex& CoreRadioTolvanSourceBaseStaticApi::Mutex() {
    static std::mutex mutex;
    return mutex;
}

void CoreRadioTolvanSourceBaseStaticApi::Acquire() {
    std::lock_guard<std::mutex> lock(Mutex());
    ++_usageCount;
    if (_usageCount > 0 && !_apiOpen) {
        _apiOpen = quensa_api_Open() == quensa_api_Success;
    }
}

void CoreRadioTolvanSourceBaseStaticApi::Release() {
    std::lock_guard<std::mutex> lock(Mutex());
    --_usageCount;
    if (_usageCount == 0 && _apiOpen) {
        _apiOpen = false;
        quensa_api_Close();
    }
}

bool CoreRadioTolvanSourceBaseStaticApi::IsOpen() {
    std::lock_guard<std::mutex> lock(Mutex());
    return _apiOpen;
}

int32_t CoreRadioTolvanSourceBaseStaticApi::GetUsageCount() {
    std::lock_guard<std::mutex> lock(Mutex());
    return _usageCount;
}

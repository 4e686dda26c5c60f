#pragma once

#include <cstdint>
#include <mutex>

// The process's share of the device API: the service runs while at least one source holds it
// (an opened source, or a listing in progress). The last release closes the service, so nothing
// is left to join when the process ends.
class CoreRadioTolvanSourceBaseStaticApi {
public:
    // Counts one more user; opens the API when it is not open yet. A failed open is retried by
    // the next acquisition; meanwhile the API's calls fail with the service's own codes.
    static void Acquire();
    // Counts one user less; the last one closes the API.
    static void Release();

    // For tests: whether the API is open and how many users hold it.
    static bool IsOpen();
    static int32_t GetUsageCount();

private:
    static std::mutex& Mutex();
    static bool _apiOpen;
    static int32_t _usageCount;
};

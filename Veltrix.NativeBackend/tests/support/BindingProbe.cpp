// A program that uses the bridge the way the desktop program does (linked with it, RUNPATH
// $ORIGIN) and reports what it saw, one "key=value" line each, for tests that need a process of
// their own: how the library is found, and what happens when it is missing or incomplete.

#include <dlfcn.h>

#include <barrier>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreRadio.h"
#include "CoreRadioNativeBackendImpl.h"
#include "coreradiobackend.h"

using veltrix::native::coreradiobackend;

namespace {

// A call's failure text, or "ok".
template <typename Call>
std::string Outcome(Call call) {
    // Handlers are tried in order, so the two named errors stand ahead of the general one, which
    // would otherwise be able to take them and report "other". The call's own result is dropped.
    try {
        call();
        return "ok";
    } catch (const veltrix::native::LibraryNotFoundError& e) {
        return std::string("LibraryNotFoundError: ") + e.what();
    } catch (const veltrix::native::EntryNotFoundError& e) {
        return std::string("EntryNotFoundError: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

// Looks a helper up in the engine library that is already loaded. RTLD_NOLOAD keeps the probe from
// loading it by itself, so the result is null until the bridge has done so, and callers need a
// bridge call first.
void* Stub(const char* name) {
    void* handle = dlopen("libKestrune.so", RTLD_NOW | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
}

// The helper fills the buffer and returns how many entries it wrote, to which the vector is then
// cut. Callers compare sizes between two readings to see which getters ran in the meantime.
std::vector<int> GetterLog() {
    auto log = reinterpret_cast<int (*)(int*, int)>(Stub("KestruneStubGetterLog"));
    std::vector<int> entries(4096);
    entries.resize(static_cast<size_t>(log(entries.data(), static_cast<int>(entries.size()))));
    return entries;
}

int Engine() {
    veltrix::native::CoreRadio root;
    std::printf("hash=%s\n", root.GetBuildHash().value_or("<null>").c_str());
    return 0;
}

// Makes the same call three times and then reads a constant, so that the test can compare all four
// failure texts. The load count is printed last, when every one of these calls has had its chance
// to search again.
int Absent() {
    for (int i = 0; i < 3; ++i) {
        std::printf("call=%s\n", Outcome([] { coreradiobackend::new_CoreRadio(); }).c_str());
    }
    std::printf("constant=%s\n", Outcome([] { coreradiobackend::MAX_CLIENTS(); }).c_str());
    try {
        // Called outside Outcome because the list of attempts is needed from the exception itself,
        // not just its text.
        coreradiobackend::TCPPORT_MIN_get();
    } catch (const veltrix::native::LibraryNotFoundError& e) {
        for (const auto& attempt : e.Attempts()) {
            std::printf("attempt=%s\n", attempt.c_str());
        }
    }
    std::printf("loads=%d\n", veltrix::native::binding::LoadAttempts());
    return 0;
}

// The missing and the present entry take turns, so each is tried both before and after the other
// has been used.
int StubMissingEntry() {
    for (int i = 0; i < 2; ++i) {
        std::printf("missing=%s\n", Outcome([] { coreradiobackend::new_CoreRadio(); }).c_str());
        std::printf("present=%d\n", coreradiobackend::TCPPORT_MAX_get());
    }
    std::printf("loads=%d\n", veltrix::native::binding::LoadAttempts());
    return 0;
}

// Lets eight threads make the first bridge call together, then reports how often the library's
// registrations ran. The second half, on the main thread alone, measures when the constants are
// read, by the growth of the getter log.
int StubFirstCallRace() {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&start] {
            // Without the barrier the first thread could finish loading before the last one had
            // started, and nothing would race.
            start.arrive_and_wait();
            coreradiobackend::TCPPORT_MIN_get();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    auto registrations = reinterpret_cast<int (*)(int)>(Stub("KestruneStubRegistrations"));
    for (int which = 0; which < 3; ++which) {
        std::printf("registrations=%d\n", registrations(which));
    }

    // The racing threads called a getter directly, so the log may already have entries. Counting
    // from here keeps them out of the first-read figure.
    const size_t before = GetterLog().size();
    // The first constant asked for triggers the fill, so the log is read again straight
    // afterwards, before any other constant is used.
    const int value = coreradiobackend::MAX_DECAYTHRESHOLD();
    const auto first = GetterLog();
    std::string order;
    for (size_t i = before; i < first.size(); ++i) {
        order += (order.empty() ? "" : ",") + std::to_string(first[i]);
    }
    std::printf("value=%d\n", value);
    std::printf("text=%s\n", coreradiobackend::DEFAULT_PORT().c_str());
    std::printf("first-read=%zu\n", first.size() - before);
    std::printf("order=%s\n", order.c_str());
    // This constant should come from the filled table, so the log must not have grown since the
    // first reading.
    coreradiobackend::TCPPORT_MIN();
    std::printf("second-read=%zu\n", GetterLog().size() - first.size());
    std::printf("loads=%d\n", veltrix::native::binding::LoadAttempts());
    return 0;
}

// Runs posted calls at once: the echo library never calls back.
class InlineDispatcher : public veltrix::native::IUiDispatcher {
public:
    void Post(std::function<void()> call) override { call(); }
};

// Sends a range of backend calls to the echo library and prints the log it kept, so a test can
// compare which entries were reached and with what arguments.
int EchoRoutes() {
    using Backend = veltrix::ICoreRadioBackend;
    // The helper lookups below find only a library that is already loaded, which is why the
    // backend is built ahead of them.
    veltrix::native::CoreRadioNativeBackendImpl backend([] { return std::make_unique<InlineDispatcher>(); });
    auto clear = reinterpret_cast<void (*)()>(Stub("KestruneEchoClear"));
    auto answer = reinterpret_cast<void (*)(int64_t)>(Stub("KestruneEchoSetAnswer"));
    auto log = reinterpret_cast<const char* (*)()>(Stub("KestruneEchoLog"));

    auto audio = backend.CreateReceiverAudioCallback(nullptr);
    // Clearing after the audio callback was created keeps that step out of the printed log.
    clear();
    // Neither token is an IQ callback: one was made for audio and the other is
    // default-constructed. Both are meant to be refused with invalid_argument, and "accepted" is
    // printed if one gets through.
    for (const Backend::Callback& token : {audio, Backend::Callback{}}) {
        try {
            backend.SetDeviceIqCallback(1, token);
            std::printf("invalid=accepted\n");
        } catch (const std::invalid_argument& e) {
            std::printf("invalid=%s\n", e.what());
        }
    }
    backend.SetReceiverAgcRefLevel(1, 2, 30);
    backend.SetMainDisplayFftRate(1, 25);
    backend.SetMainDisplayFftWindow(1, Backend::FftWindowType::Blackman);
    backend.SetReceiverAudioWfmDeemphasisIndex(1, 2, Backend::WfmDeemphasisTimeConstant::TimeConstant75us);
    backend.SetReceiverAgcMaxGain(1, 2, 1.5f);
    backend.SetReceiverTuneOffset(1, 2, -12345);
    backend.SetReceiverIsRdsbStandard(1, 2, true);
    backend.GetDeviceHdrEnable(1);
    // The answer has to be set before the query that is to receive it, and it is changed again
    // ahead of ExecuteServer.
    answer(8);
    std::printf("demodulator=%d\n", static_cast<int>(backend.GetReceiverDemodulator(1, 2)));
    answer(1);
    backend.ExecuteServer({"--server", "--port", "50001", "Ünï"});
    std::printf("%s", log());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the mode is empty and matches no branch, so the program ends with 2. The
    // message goes to stderr, which RunProgram collects along with stdout, so a failed test can
    // show it.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "engine") {
        return Engine();
    }
    if (mode == "absent") {
        return Absent();
    }
    if (mode == "stub-missing-entry") {
        return StubMissingEntry();
    }
    if (mode == "echo-routes") {
        return EchoRoutes();
    }
    if (mode == "stub-first-call-race") {
        return StubFirstCallRace();
    }
    std::fprintf(stderr, "unknown mode '%s'\n", mode.c_str());
    return 2;
}

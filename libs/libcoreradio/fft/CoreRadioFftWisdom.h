#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

// Measured FFTW plans without the planning time at the moment a plan is needed.
//
// FFTW's measured plans run markedly faster than its estimated ones, but measuring a size takes a
// few hundred milliseconds (a few seconds for the sizes searched patiently, see Rigour in the
// source), far too long for a receiver's start. The measurements ("wisdom") are
// therefore kept in a file in the settings folder and read back by every later process. A plan
// that the file does not hold yet is estimated at once, as before, and its size is measured later
// on a thread of its own, once planning has been quiet for a while; the file is then written anew
// (to a new file renamed over the old one). A missing, unreadable, oversized or foreign file is
// simply ignored: every plan is then estimated until the measurements are back.
//
// Every call into the FFTW planner holds CoreRadioFftPffftImpl::PlannerMutex(); Plan() is made
// with it held, the measuring thread takes it for each measurement and for each import or export.
// A plan asked for while a measurement runs waits for that one measurement, never for more.
//
// VELTRIX_FFT_WISDOM=off in the environment leaves FFTW's estimates alone (no file is read, nothing
// is measured), as the test scripts do, so that the tests do not measure in every process.
class CoreRadioFftWisdom {
public:
    static constexpr uint64_t kMaxFileBytes = 4u << 20;
    static constexpr const char* kFileName = "fftw-wisdom";

    // folder: where the file lives (created when the measurements are saved; empty: nothing is
    // read or saved, but measurements still serve this process). quiet: how long planning must
    // have been quiet before the first missing size is measured. enabled false: Plan() estimates
    // only.
    CoreRadioFftWisdom(std::string folder, std::chrono::milliseconds quiet, bool enabled = true);
    ~CoreRadioFftWisdom();

    CoreRadioFftWisdom(const CoreRadioFftWisdom&) = delete;
    CoreRadioFftWisdom& operator=(const CoreRadioFftWisdom&) = delete;

    // The one object of the process: its folder is the settings folder, its quiet time a few
    // seconds.
    static CoreRadioFftWisdom& Instance();

    // A complex one-dimensional plan (an fftwf_plan), measured when the wisdom holds the problem
    // and estimated otherwise (the problem is then queued for measuring). Called with the planner
    // mutex held. Null when FFTW cannot plan it at all.
    void* Plan(uint32_t size, void* in, void* out, int sign, bool preserveInput);

    // Waits until nothing is left to measure and the last measurements are saved; false when the
    // time-out passes first.
    bool WaitUntilSaved(std::chrono::milliseconds timeout);
    // Plans made from the wisdom and plans estimated, since construction.
    uint64_t GetMeasuredPlanCount() const;
    uint64_t GetEstimatedPlanCount() const;
    // False when the object only estimates (switched off).
    bool IsEnabled() const { return enabled_; }
    // The file's path (empty without a folder).
    const std::string& GetPath() const { return path_; }

private:
    // Size, sign, in place, input preserved.
    using Problem = std::tuple<uint32_t, int, bool, bool>;

    void LoadLocked();
    bool ImportFile();
    void Queue(const Problem& problem);
    void MeasureLoop();
    void Measure(const Problem& problem);
    void Save();

    const std::string folder_;
    const std::string path_;
    const std::chrono::milliseconds quiet_;
    const bool enabled_;
    bool loaded_ = false;  // under the planner mutex

    mutable std::mutex mutex_;  // guards what follows; never held while taking the planner mutex
    std::condition_variable changed_;
    std::deque<Problem> pending_;
    std::set<Problem> known_;
    std::chrono::steady_clock::time_point lastRequest_;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t measuredPlans_ = 0;
    uint64_t estimatedPlans_ = 0;
    std::thread thread_;
};

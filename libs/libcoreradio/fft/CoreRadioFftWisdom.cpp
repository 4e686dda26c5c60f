#include "fft/CoreRadioFftWisdom.h"

#include <fftw3.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/CoreRadioCommonFile.h"
#include "common/CoreRadioPlatformCommonFactory.h"
#include "fft/CoreRadioFftPffftImpl.h"

namespace {

// Long enough that a burst of receivers starting together has planned everything it needs
// before the first measurement takes the planner for a few hundred milliseconds.
constexpr std::chrono::milliseconds kQuietTime{3000};
constexpr int kMeasuringNiceness = 10;

unsigned PlanFlags(bool preserveInput) {
    return preserveInput ? FFTW_PRESERVE_INPUT : 0u;
}

// How thoroughly a problem is measured. From 8192 to 16384 points out of place, FFTW's patient
// search finds plans that its measuring misses and that run 20-27 % faster (the channel transform
// of a 2 MS/s device is one); measuring them takes 2-4 s in place of a few tenths. Elsewhere the
// patient plans gain at most 2 %, in place they take up to three times as long to find, and
// above 16384 points 7 s and more, during which every other plan would wait.
unsigned Rigour(uint32_t size, bool inPlace) {
    return !inPlace && size >= 8192 && size <= 16384 ? FFTW_PATIENT : FFTW_MEASURE;
}

fftwf_plan PlanWith(uint32_t size, void* in, void* out, int sign, unsigned flags) {
    return fftwf_plan_dft_1d(static_cast<int>(size), static_cast<fftwf_complex*>(in),
                             static_cast<fftwf_complex*>(out), sign, flags);
}

// The file's text, or empty when it cannot be read or is larger than the limit.
std::string ReadBounded(const std::string& path, uint64_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string text;
    std::vector<char> chunk(65536);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<size_t>(file.gcount());
        if (text.size() + got > limit) {
            return {};
        }
        text.append(chunk.data(), got);
    }
    return text;
}

bool EnabledByEnvironment() {
    const char* setting = std::getenv("VELTRIX_FFT_WISDOM");
    return setting == nullptr || std::strcmp(setting, "off") != 0;
}

}  // namespace

CoreRadioFftWisdom::CoreRadioFftWisdom(std::string folder, std::chrono::milliseconds quiet, bool enabled)
    : folder_(std::move(folder)),
      path_(folder_.empty() ? std::string() : folder_ + (folder_.back() == '/' ? "" : "/") + kFileName),
      quiet_(quiet),
      enabled_(enabled) {}

CoreRadioFftWisdom::~CoreRadioFftWisdom() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

CoreRadioFftWisdom& CoreRadioFftWisdom::Instance() {
    // The planner mutex is made first, so that it outlives this object (whose thread takes it).
    CoreRadioFftPffftImpl::PlannerMutex();
    static CoreRadioFftWisdom wisdom(CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath(),
                                     kQuietTime, EnabledByEnvironment());
    return wisdom;
}

void CoreRadioFftWisdom::LoadLocked() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    ImportFile();
}

bool CoreRadioFftWisdom::ImportFile() {
    if (path_.empty()) {
        return false;
    }
    const std::string text = ReadBounded(path_, kMaxFileBytes);
    if (text.empty()) {
        return false;
    }
    // FFTW checks the text (its own header names the library and precision) and refuses what it
    // did not write.
    return fftwf_import_wisdom_from_string(text.c_str()) != 0;
}

void* CoreRadioFftWisdom::Plan(uint32_t size, void* in, void* out, int sign, bool preserveInput) {
    const unsigned flags = PlanFlags(preserveInput);
    if (!enabled_) {
        return PlanWith(size, in, out, sign, FFTW_ESTIMATE | flags);
    }
    LoadLocked();
    // Wisdom of a less thorough search does not serve a patient problem: such a size, measured by
    // an earlier version, is measured again.
    fftwf_plan plan = PlanWith(size, in, out, sign, Rigour(size, in == out) | FFTW_WISDOM_ONLY | flags);
    const bool measured = plan != nullptr;
    if (!measured) {
        plan = PlanWith(size, in, out, sign, FFTW_ESTIMATE | flags);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    lastRequest_ = std::chrono::steady_clock::now();
    if (measured) {
        ++measuredPlans_;
    } else if (plan != nullptr) {
        ++estimatedPlans_;
        Queue({size, sign, in == out, preserveInput});
    }
    changed_.notify_all();
    return plan;
}

void CoreRadioFftWisdom::Queue(const Problem& problem) {
    if (!known_.insert(problem).second) {
        return;
    }
    pending_.push_back(problem);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { MeasureLoop(); });
    }
}

void CoreRadioFftWisdom::MeasureLoop() {
    // Measuring is never urgent: the receivers' threads come first. (On Linux the niceness of a
    // thread is its own.)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kMeasuringNiceness);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Wait for a quiet moment: every new plan request starts the quiet time again.
        while (!stopping_ && std::chrono::steady_clock::now() < lastRequest_ + quiet_) {
            changed_.wait_until(lock, lastRequest_ + quiet_);
        }
        if (stopping_) {
            break;
        }
        busy_ = true;
        while (!stopping_ && !pending_.empty()) {
            const Problem problem = pending_.front();
            lock.unlock();
            Measure(problem);
            lock.lock();
            pending_.pop_front();
        }
        lock.unlock();
        Save();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void CoreRadioFftWisdom::Measure(const Problem& problem) {
    const auto [size, sign, inPlace, preserveInput] = problem;
    // Measuring overwrites its arrays: it gets its own, aligned like the engine's.
    const size_t bytes = static_cast<size_t>(size) * sizeof(fftwf_complex);
    void* in = fftwf_malloc(bytes);
    void* out = inPlace ? in : fftwf_malloc(bytes);
    if (in != nullptr && out != nullptr) {
        std::lock_guard<std::mutex> planner(CoreRadioFftPffftImpl::PlannerMutex());
        fftwf_plan plan = PlanWith(size, in, out, sign, Rigour(size, inPlace) | PlanFlags(preserveInput));
        if (plan != nullptr) {
            fftwf_destroy_plan(plan);
        }
    }
    if (out != in) {
        fftwf_free(out);
    }
    fftwf_free(in);
}

void CoreRadioFftWisdom::Save() {
    if (path_.empty() || !CoreRadioCommonFile::make_dirs(folder_)) {
        return;
    }
    std::string text;
    {
        std::lock_guard<std::mutex> planner(CoreRadioFftPffftImpl::PlannerMutex());
        // Another process may have saved sizes of its own since this one read the file: keep them.
        ImportFile();
        char* exported = fftwf_export_wisdom_to_string();
        if (exported == nullptr) {
            return;
        }
        text = exported;
        std::free(exported);
    }
    if (text.size() <= kMaxFileBytes) {
        CoreRadioCommonFile::write_file_atomically(path_, text, 0600);
    }
}

bool CoreRadioFftWisdom::WaitUntilSaved(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return pending_.empty() && !busy_; });
}

uint64_t CoreRadioFftWisdom::GetMeasuredPlanCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return measuredPlans_;
}

uint64_t CoreRadioFftWisdom::GetEstimatedPlanCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return estimatedPlans_;
}

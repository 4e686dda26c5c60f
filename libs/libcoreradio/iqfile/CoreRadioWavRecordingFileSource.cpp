/*
 * Plays an IQ recording through a reader object and publishes samples and position to listeners
 * from a worker thread. Open fills in the sample rate and centre frequency, Start launches the
 * loop, Stop joins it and Close also releases the file. The control mutex serialises those four
 * calls, while the reader mutex guards the reader, which the loop shares with seeking and repeat
 * changes. Where both are needed, the control mutex is taken first.
 */
#include "iqfile/CoreRadioWavRecordingFileSource.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include "threading/CoreRadioBuffer.h"

namespace {

constexpr uint32_t kOpened = 0;
constexpr uint32_t kAlreadyOpened = 2;
constexpr uint32_t kCannotOpen = 6;
constexpr uint32_t kNotARecording = 7;

constexpr uint64_t kMinFilenameFrequency = 1'000;
constexpr uint64_t kMaxFilenameFrequency = 2'000'000'000;

}  // namespace

CoreRadioWavRecordingFileSource::CoreRadioWavRecordingFileSource()
    : CoreRadioWorkerThread("CoreRadioWavRecordingFileSource") {}

CoreRadioWavRecordingFileSource::~CoreRadioWavRecordingFileSource() {
    Close();
    // A worker that is still around (it can only have ended by itself) is joined here.
    StopWorkerThread();
}

// For "/rec.d/a_b_c_d_7100000HZ.wav" the name becomes "a_b_c_d_7100000HZ", the field at index 4 is
// "7100000HZ" and the result is 7100000.
uint64_t CoreRadioWavRecordingFileSource::GetDeviceCenterFrequencyFromFilename(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    // The last component without its last extension.
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }

    // Fields between "_"; a trailing "_" adds no empty field.
    std::vector<std::string> fields;
    size_t start = 0;
    // Two underscores in a row do add an empty field, so later fields keep their index: "a__b"
    // gives "a", "" and "b".
    while (start < name.size()) {
        size_t end = name.find('_', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        fields.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 5 || fields[4].size() <= 2) {
        return 0;
    }
    const std::string& field = fields[4];
    const size_t hz = field.find("HZ");
    if (hz == std::string::npos) {
        return 0;
    }

    size_t i = 0;
    while (i < hz && std::isspace(static_cast<unsigned char>(field[i]))) {
        ++i;
    }
    uint64_t value = 0;
    bool digits = false;
    for (; i < hz && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
        const uint64_t digit = static_cast<uint64_t>(field[i] - '0');
        // This is value * 10 + digit > max, rearranged so that the test itself cannot overflow.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return 0;  // too large for 64 bits
        }
        value = value * 10 + digit;
        digits = true;
    }
    if (!digits || value < kMinFilenameFrequency || value > kMaxFilenameFrequency) {
        return 0;
    }
    return value;
}

uint32_t CoreRadioWavRecordingFileSource::GetBlockSize(double sampleRate) {
    // Written as a negation so that NaN lands here too. The result must not be 0, because a Read
    // of 0 samples returns 0 and the loop takes that as the end of playback.
    if (!(sampleRate > 0.0)) {
        return 8;
    }
    // At 44100 Hz this is 2205; adding 8 gives 2213, and clearing the low three bits leaves 2208.
    const double samples = std::trunc(sampleRate / 1000.0 * 50.0);
    // The reader accepts at most 64 MS/s, so the block always fits.
    const uint64_t n = static_cast<uint64_t>(std::min(samples, 4.0e9)) + 8;
    return static_cast<uint32_t>(n & ~uint64_t{7});
}

bool CoreRadioWavRecordingFileSource::Enumerate(CoreRadioDeviceList& devices, bool discover) {
    coreradio_device_t entry;
    entry.type = "FILE";
    entry.deviceType = 1;
    entry.displayName = "IQ File";
    devices.push_back(entry);
    return true;
}

uint32_t CoreRadioWavRecordingFileSource::Open(const std::string& path, uint32_t option) {
    std::lock_guard<std::mutex> control(_controlMutex);
    if (_opened) {
        return kAlreadyOpened;
    }
    std::lock_guard<std::mutex> lock(_readerMutex);
    _openError.clear();
    if (!_reader.Open(path)) {
        _openError = _reader.GetProblemText();
        return kCannotOpen;
    }
    // The reader's Open also succeeds for a regular file that is no recording; the result of
    // parsing the header shows only here.
    if (!_reader.IsValid()) {
        _openError = _reader.GetProblemText();
        // Let go of the file: the source stays closed, and a later Open may try another one.
        _reader.Close();
        return kNotARecording;
    }
    const double rate = _reader.GetSampleRate();
    _sampleRate = rate;
    uint64_t frequency = _reader.GetCenterFrequency();
    // A 0 means the header gave no frequency. The file name is tried next, then half the rate:
    // 1200000 at 2400000 Hz, which puts the lower band edge at 0 Hz.
    if (frequency == 0) {
        frequency = GetDeviceCenterFrequencyFromFilename(path);
    }
    if (frequency == 0) {
        frequency = static_cast<uint64_t>(rate / 2.0);
    }
    _centerFrequency = frequency;
    _opened = true;
    return kOpened;
}

std::string CoreRadioWavRecordingFileSource::GetOpenErrorText() {
    std::lock_guard<std::mutex> control(_controlMutex);
    return _openError;
}

bool CoreRadioWavRecordingFileSource::Close() {
    std::lock_guard<std::mutex> control(_controlMutex);
    if (!_opened) {
        return true;
    }
    StopLocked();
    {
        // Taken only after the worker is joined: the loop locks this mutex on each pass, so
        // holding it during the join could deadlock.
        std::lock_guard<std::mutex> lock(_readerMutex);
        _reader.Close();
    }
    _opened = false;
    return true;
}

bool CoreRadioWavRecordingFileSource::Start() {
    std::lock_guard<std::mutex> control(_controlMutex);
    if (!_opened) {
        return false;
    }
    // A worker that ended by itself leaves this flag set, so playing again takes a Stop first.
    if (_started) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(_readerMutex);
        // With repeat off the end mark stays set once the recording has wrapped, and would flag
        // the first new block as ended. The position is not reset, so playback resumes where it
        // stopped.
        _reader.SetEof(false);
    }
    if (!IsWorkerThreadRunning() && !StartWorkerThread()) {
        return false;
    }
    _started = true;
    return true;
}

bool CoreRadioWavRecordingFileSource::Stop() {
    std::lock_guard<std::mutex> control(_controlMutex);
    return StopLocked();
}

// The caller must hold the control mutex.
bool CoreRadioWavRecordingFileSource::StopLocked() {
    if (!_opened || !_started) {
        return false;
    }
    // Also joins a worker that already ended by itself after a read failure.
    StopWorkerThread();
    _started = false;
    return true;
}

bool CoreRadioWavRecordingFileSource::SetSeek(uint32_t seconds) {
    if (!_started) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_readerMutex);
    // A time past the end is held at the end of the data, so the next Read wraps to the first
    // sample.
    _reader.Seek(seconds);
    return true;
}

bool CoreRadioWavRecordingFileSource::SetRepeatEnable(bool enable) {
    if (!_opened) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_readerMutex);
    return _reader.SetRepeatEnable(enable);
}

bool CoreRadioWavRecordingFileSource::GetRepeatEnable() {
    std::lock_guard<std::mutex> lock(_readerMutex);
    return _reader.GetRepeatEnable();
}

void CoreRadioWavRecordingFileSource::WorkerThreadLoop() {
    CoreRadioBuffer<complex_t> block;
    try {
        block.Resize(GetBlockSize(_sampleRate));
    } catch (const std::bad_alloc&) {
        playbackStatsListeners.Notify(&ICoreRadioSourcePlaybackStatsListener::OnPlaybackStatsReady,
                                      uint64_t{0}, uint64_t{0}, true);
        return;
    }
    const uint32_t blockSize = static_cast<uint32_t>(block.length);

    uint64_t duration = 0;
    {
        std::lock_guard<std::mutex> lock(_readerMutex);
        duration = _reader.GetDuration();
    }
    playbackStatsListeners.Notify(&ICoreRadioSourcePlaybackStatsListener::OnPlaybackStatsReady, duration,
                                  uint64_t{0}, false);

    bool first = true;
    uint64_t lastReported = 0;
    while (IsWorkerThreadRunning()) {
        uint32_t n = 0;
        uint64_t current = 0;
        bool ended = false;
        {
            // One lock covers the read and its position, so a seek cannot fall between them. It is
            // released before the listeners run, which lets them call SetSeek without deadlock.
            std::lock_guard<std::mutex> lock(_readerMutex);
            n = _reader.Read(block.data, blockSize);
            duration = _reader.GetDuration();
            current = _reader.GetCurrentSeconds();
            ended = _reader.IsEof() && !_reader.GetRepeatEnable();
        }
        // Read either fills the whole block, wrapping at the end if needed, or returns 0; there
        // are no short blocks.
        if (n == 0) {
            // The recording can no longer be read: playback is over. Tell the listeners so that
            // the device gets stopped instead of waiting for blocks that never come.
            playbackStatsListeners.Notify(&ICoreRadioSourcePlaybackStatsListener::OnPlaybackStatsReady,
                                          duration, current, true);
            break;
        }
        complex_t* samples = block.data;
        // The next Read overwrites this same buffer.
        iqListeners.Notify(&ICoreRadioSourceIqListener::OnIqReady, samples, n);

        // Blocks of 50 ms would give about 20 reports a second; this keeps it to one per whole
        // second. Testing for a difference, not an increase, also catches backward seeks and
        // wraps.
        if (first || current != lastReported || ended) {
            playbackStatsListeners.Notify(&ICoreRadioSourcePlaybackStatsListener::OnPlaybackStatsReady,
                                          duration, current, ended);
            lastReported = current;
            first = false;
        }
    }
    block.Free();
}

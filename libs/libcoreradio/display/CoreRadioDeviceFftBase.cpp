/*
 * Stores display settings and turns rows of dB levels into rows of bytes. The main settings are
 * atomics that Process reads when a row arrives; client settings sit in a map under _clientMutex,
 * with the prescale fields also under each client's prescaleMutex, taken second. Process takes the
 * single or the per-client path, and both go through MapLevels and LevelToByte. Callbacks are
 * copied as shared pointers under _callbackMutex and called with no lock of this class held.
 */
#include "display/CoreRadioDeviceFftBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Float to integer without undefined behaviour: NaN gives 0, values beyond the range saturate.
int64_t SaturateToInt64(double v) {
    // Lies well inside the int64_t range (about 9.2e18), so the sum of two saturated values, at
    // most 8e18, still fits.
    constexpr double kLimit = 4.0e18;
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

// MapLevels divides the bin count by the zoom, so zero, negative, infinite and NaN factors are
// kept out.
bool IsValidScale(float scale) {
    return std::isfinite(scale) && scale > 0.0f;
}

// An empty callable becomes a null pointer, so the code that makes rows has one pointer to test
// before it calls.
template <typename T>
std::shared_ptr<const T> MakeCallback(const T& callback) {
    return callback ? std::make_shared<const T>(callback) : nullptr;
}

}  // namespace

CoreRadioDeviceFftBase::CoreRadioDeviceFftBase(bool multipleClients) : _multipleClients(multipleClients) {}

CoreRadioDeviceFftBase::~CoreRadioDeviceFftBase() = default;

// ---- validation ----

bool CoreRadioDeviceFftBase::IsValidFftSize(unsigned int size) {
    // The bit test passes powers of two: 1024 & 1023 is 0, while 1000 & 999 is 992. It would pass
    // 0 as well, which the lower limit rules out.
    return size >= kMinFftSize && size <= kMaxFftSize && (size & (size - 1)) == 0;
}

bool CoreRadioDeviceFftBase::IsValidInputSampleRate(double rate) {
    // The initial rate 0.0 fails this test, so prescaling stays out of use until a real rate is
    // set.
    return std::isfinite(rate) && rate > 0.0 && rate <= kMaxInputSampleRate;
}

// ---- settings ----

bool CoreRadioDeviceFftBase::Start() {
    return true;
}

bool CoreRadioDeviceFftBase::Stop() {
    return true;
}

void CoreRadioDeviceFftBase::SetInputSampleRate(double rate, unsigned int /*blockLengthMs*/) {
    if (IsValidInputSampleRate(rate)) {
        _inputSampleRate = rate;
    }
}

void CoreRadioDeviceFftBase::SetOffset(long offsetHz) {
    _offset = offsetHz;
}

void CoreRadioDeviceFftBase::SetScale(float scale) {
    if (IsValidScale(scale)) {
        _scale = scale;
    }
}

void CoreRadioDeviceFftBase::SetCorrection(float correctionDb) {
    if (std::isfinite(correctionDb)) {
        _correction = correctionDb;
    }
}

float CoreRadioDeviceFftBase::GetCorrection() const {
    return _correction;
}

// A refused size leaves the former one in place, so SetClientPreScaleEnable can divide by _fftSize
// without meeting zero.
void CoreRadioDeviceFftBase::SetFftSize(unsigned int size) {
    if (IsValidFftSize(size)) {
        _fftSize = size;
    }
}

void CoreRadioDeviceFftBase::SetFixedFftSize(unsigned int /*size*/) {}

unsigned int CoreRadioDeviceFftBase::GetFftSize() const {
    return _fftSize;
}

void CoreRadioDeviceFftBase::SetFftPerSecond(unsigned int rate) {
    // Values outside 1 to 60 are dropped, not clamped: asking for 100 at the default leaves 25.
    if (rate >= 1 && rate <= 60) {
        _framesPerSecond = rate;
    }
}

unsigned int CoreRadioDeviceFftBase::GetFftPerSecond() const {
    return _framesPerSecond;
}

void CoreRadioDeviceFftBase::SetTopLevel(int levelDb) {
    _topLevel = levelDb;
}

void CoreRadioDeviceFftBase::SetBottomLevel(int levelDb) {
    _bottomLevel = levelDb;
}

void CoreRadioDeviceFftBase::SetOutputWidth(unsigned int width) {
    if (width != 0 && width <= kMaxOutputWidth) {
        _outputWidth = width;
    }
}

void CoreRadioDeviceFftBase::SetWindowType(CoreRadioFftWindow::WindowType type) {
    _windowType = type;
}

void CoreRadioDeviceFftBase::SetMeasureNoiseFloorEnable(bool enable) {
    _measureNoiseFloor = enable;
}

// ---- callbacks ----

void CoreRadioDeviceFftBase::SetCallback(const RowCallback& callback) {
    // The copy is made before the lock is taken. After the swap, slot holds the old callable and,
    // being declared before lock, is destroyed after the unlock, so foreign code does not run
    // under _callbackMutex. A row already in progress may still call the old callback.
    auto slot = MakeCallback(callback);
    std::lock_guard<std::mutex> lock(_callbackMutex);
    _callback.swap(slot);
}

void CoreRadioDeviceFftBase::SetNoiseFloorCallback(const NoiseFloorCallback& callback) {
    auto slot = MakeCallback(callback);
    std::lock_guard<std::mutex> lock(_callbackMutex);
    _noiseFloorCallback.swap(slot);
}

void CoreRadioDeviceFftBase::SetClientCallback(const ClientRowCallback& callback) {
    auto slot = MakeCallback(callback);
    std::lock_guard<std::mutex> lock(_callbackMutex);
    _clientCallback.swap(slot);
}

void CoreRadioDeviceFftBase::SetFftRateChangedCallback(const RateChangedCallback& callback) {
    auto slot = MakeCallback(callback);
    std::lock_guard<std::mutex> lock(_callbackMutex);
    _rateChangedCallback.swap(slot);
}

std::shared_ptr<const ICoreRadioDeviceFft::NoiseFloorCallback> CoreRadioDeviceFftBase::GetNoiseFloorCallback()
    const {
    std::lock_guard<std::mutex> lock(_callbackMutex);
    return _noiseFloorCallback;
}

// ---- clients ----

bool CoreRadioDeviceFftBase::AddClient(unsigned long clientId) {
    auto client = std::make_unique<Client>(clientId);
    std::lock_guard<std::mutex> lock(_clientMutex);
    // Replacing a record destroys the old one, including its prescaleMutex, under the table lock.
    // That works because prescaleMutex is held only by code that also holds the table lock.
    _clients[clientId] = std::move(client);
    return true;
}

bool CoreRadioDeviceFftBase::RemoveClient(unsigned long clientId) {
    // Declared outside the locked block so that the record is freed after the unlock. An unknown
    // id is no error and also returns true.
    std::unique_ptr<Client> removed;
    {
        std::lock_guard<std::mutex> lock(_clientMutex);
        auto it = _clients.find(clientId);
        if (it != _clients.end()) {
            removed = std::move(it->second);
            _clients.erase(it);
        }
    }
    return true;
}

// The caller must hold _clientMutex and drop the pointer before unlocking, since AddClient and
// RemoveClient destroy records. A setting sent before AddClient is lost: the setter finds no
// record, and the later one starts from the defaults.
CoreRadioDeviceFftBase::Client* CoreRadioDeviceFftBase::FindOrEnter(unsigned long clientId) {
    // An unknown id is entered without a record: it makes no rows until AddClient fills it.
    return _clients[clientId].get();
}

void CoreRadioDeviceFftBase::SetClientTopLevel(unsigned long clientId, int levelDb) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    if (Client* client = FindOrEnter(clientId)) {
        client->topLevel = levelDb;
    }
}

void CoreRadioDeviceFftBase::SetClientBottomLevel(unsigned long clientId, int levelDb) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    if (Client* client = FindOrEnter(clientId)) {
        client->bottomLevel = levelDb;
    }
}

void CoreRadioDeviceFftBase::SetClientOutputWidth(unsigned long clientId, unsigned int width) {
    if (width > kMaxOutputWidth) {
        return;
    }
    std::lock_guard<std::mutex> lock(_clientMutex);
    if (Client* client = FindOrEnter(clientId)) {
        client->outputWidth = width;
    }
}

void CoreRadioDeviceFftBase::SetClientScale(unsigned long clientId, float scale) {
    if (!IsValidScale(scale)) {
        return;
    }
    std::lock_guard<std::mutex> lock(_clientMutex);
    if (Client* client = FindOrEnter(clientId)) {
        client->scale = scale;
    }
}

void CoreRadioDeviceFftBase::SetClientOffset(unsigned long clientId, long offsetHz) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    if (Client* client = FindOrEnter(clientId)) {
        client->offset = offsetHz;
    }
}

double CoreRadioDeviceFftBase::SetClientPreScaleEnable(unsigned long clientId, long offsetHz,
                                                       double bandwidthHz) {
    // Read once, so the check and the division below use the same rate and size even if a setter
    // runs meanwhile.
    const double rate = _inputSampleRate;
    const uint32_t size = _fftSize;
    std::lock_guard<std::mutex> lock(_clientMutex);
    auto it = _clients.find(clientId);
    if (it == _clients.end() || !it->second) {
        return rate;
    }
    Client& client = *it->second;
    std::lock_guard<std::mutex> prescaleLock(client.prescaleMutex);
    // After a refused bandwidth, an earlier prescale stays active and the result describes that
    // one.
    if (std::isfinite(bandwidthHz) && bandwidthHz > 0.0) {
        client.prescaleOffset = offsetHz;
        client.prescaleBandwidth = bandwidthHz;
        client.prescaleEnabled = true;
    }
    if (!client.prescaleEnabled || !IsValidInputSampleRate(rate)) {
        return rate;
    }
    const Span span = CalculatePrescaleSpan(rate, size, client.prescaleOffset, client.prescaleBandwidth);
    // At 2,048,000 Hz and 1024 bins a bin is 2000 Hz; 101,000 Hz at offset 0 is 50.5 bins, rounded
    // to 51, so 102,000 is returned.
    return span.count * (rate / size);
}

void CoreRadioDeviceFftBase::SetClientPreScaleDisable(unsigned long clientId) {
    std::lock_guard<std::mutex> lock(_clientMutex);
    // Uses find, not FindOrEnter, so an unknown id is not added to the table.
    auto it = _clients.find(clientId);
    if (it == _clients.end() || !it->second) {
        return;
    }
    std::lock_guard<std::mutex> prescaleLock(it->second->prescaleMutex);
    it->second->prescaleEnabled = false;
    it->second->prescaleOffset = 0;
    it->second->prescaleBandwidth = 0.0;
}

// ---- mapping ----

CoreRadioDeviceFftBase::Span CoreRadioDeviceFftBase::CalculatePrescaleSpan(double rate, uint32_t fftSize,
                                                                           int64_t offsetHz,
                                                                           double bandwidthHz) {
    // The whole row is the answer when no bin width can be worked out.
    Span span{0, fftSize};
    if (fftSize == 0 || !IsValidInputSampleRate(rate)) {
        return span;
    }
    const double binHz = rate / fftSize;
    // The row begins at minus half the rate, hence the shift. With 2000 Hz bins at 2,048,000 Hz,
    // offset -256,000 gives 768,000 / 2000 = bin 384.
    const int64_t start = SaturateToInt64(std::round((static_cast<double>(offsetHz) + rate * 0.5) / binHz));
    span.start = static_cast<uint32_t>(std::clamp<int64_t>(start, 0, fftSize - 1));
    // A request of 500 Hz with 2000 Hz bins rounds to 0 and is raised to 1; 50 bins from bin 1000
    // of 1024 are cut to 24.
    const int64_t count = SaturateToInt64(std::round(bandwidthHz / binHz));
    // At least one bin, and never past the end of the row.
    span.count = static_cast<uint32_t>(std::clamp<int64_t>(count, 1, fftSize - span.start));
    return span;
}

// Scales linearly and truncates: with the range -136 to -24, level -80 gives 56 * 255 / 112 =
// 127.5, so 127.
unsigned char CoreRadioDeviceFftBase::LevelToByte(float level, int bottomDb, int topDb) {
    // Subtracting in 64 bits avoids int overflow when the two levels are far apart.
    const auto range = static_cast<float>(static_cast<int64_t>(topDb) - bottomDb);
    const auto bottom = static_cast<float>(bottomDb);
    const auto top = static_cast<float>(topDb);
    if (range == 0.0f) {
        // No range: everything above the level is full scale.
        return level > top ? 255 : 0;
    }
    const float r = 1.0f / range;
    float value;
    if (level < bottom) {
        return 0;
    } else if (level > top) {
        const float scaled = range * 255.0f;
        value = scaled * r;
    } else {
        const float scaled = (level - bottom) * 255.0f;
        value = scaled * r;
    }
    if (!(value > 0.0f)) {
        return 0;  // also NaN levels
    }
    // Bounded before the cast, because converting a float too large for unsigned char is
    // undefined.
    return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

void CoreRadioDeviceFftBase::MapLevels(const float* levels, uint32_t count, double rate, float zoom,
                                       int64_t offsetHz, int bottomDb, int topDb, unsigned char* row,
                                       uint32_t width) {
    if (width == 0 || row == nullptr) {
        return;
    }
    if (count == 0 || levels == nullptr || !IsValidScale(zoom)) {
        // Clears the row so that it does not keep showing the bytes of an earlier pass.
        std::memset(row, 0, width);
        return;
    }
    const auto m = static_cast<float>(count);
    const uint32_t last = count - 1;
    // The visible part, count / zoom bins, is centred; the pan moves it by offset / rate * count.
    int64_t a = 0;
    // With 1024 bins, zoom 2 and no pan, 512 bins are visible and a is 256. A pan of 256,000 Hz at
    // 2,048,000 Hz adds 0.125 * 1024 = 128, giving 384.
    if (!(zoom == 1.0f && offsetHz == 0)) {
        const double pan = rate > 0.0 ? static_cast<double>(offsetHz) / rate : 0.0;
        const int64_t visible = SaturateToInt64(std::trunc(m / zoom));
        const auto margin = static_cast<float>(static_cast<int64_t>(count) - visible);
        a = SaturateToInt64(std::trunc(static_cast<float>(pan) * m + margin * 0.5f));
    }
    // Bins per byte: 1024 bins at zoom 2 on 128 bytes give 4. It falls below 1 at high zoom.
    const float step = (m / zoom) / static_cast<float>(width);
    // Negative indexes also give the last bin, not bin 0, which matches the branch for narrow
    // rows.
    auto clampIndex = [last](int64_t j) -> uint32_t {
        return (j < 0 || j > static_cast<int64_t>(last)) ? last : static_cast<uint32_t>(j);
    };

    if (width < count) {
        // Several bins per byte: the byte shows the highest of them.
        const float span = step < 8388608.0f ? std::ceil(step) : step;
        // Centres the window on x. With step 4 and a = 256, byte 10 has x = 40, so j0 = 38 + 256 =
        // 294 and bins 294 to 297 are compared.
        const float half = span * 0.5f;
        const int64_t spanBins = SaturateToInt64(span);
        for (uint32_t i = 0; i < width; ++i) {
            const float x = static_cast<float>(i) * step;
            const int64_t j0 = SaturateToInt64(std::trunc(std::round(x - half))) + a;
            const int64_t j1 = j0 + spanBins;  // one past the last bin
            // Starting from the bottom level means that NaN levels, which std::max passes over
            // here, cannot displace a real one.
            auto v = static_cast<float>(bottomDb);
            if (j1 > j0) {
                // Bins outside the row read the last bin; only the part inside is walked.
                if (j0 < 0 || j1 > static_cast<int64_t>(count)) {
                    v = std::max(v, levels[last]);
                }
                const int64_t lo = std::max<int64_t>(j0, 0);
                // Cutting the walk to the row bounds it by count, however many bins a tiny zoom
                // spreads under one byte.
                const int64_t hi = std::min<int64_t>(j1, count);
                for (int64_t j = lo; j < hi; ++j) {
                    v = std::max(v, levels[j]);
                }
            }
            row[i] = LevelToByte(v, bottomDb, topDb);
        }
    } else {
        // More bytes than bins: each byte shows the nearest bin.
        const auto start = static_cast<float>(a);
        // With 64 bins on 128 bytes the step is 0.5: byte 3 rounds 1.5 to bin 2, and byte 127
        // rounds 63.5 to 64, which clampIndex turns into 63.
        for (uint32_t i = 0; i < width; ++i) {
            const float x = static_cast<float>(i) * step;
            const int64_t j = SaturateToInt64(std::trunc(std::round(x + start)));
            row[i] = LevelToByte(levels[clampIndex(j)], bottomDb, topDb);
        }
    }
}

// ---- rows ----

void CoreRadioDeviceFftBase::Process(float* levels, uint32_t count) {
    if (_multipleClients) {
        ProcessMultiple(levels, count);
    } else {
        ProcessSingle(levels, count);
    }
}

void CoreRadioDeviceFftBase::ProcessSingle(float* levels, uint32_t count) {
    // One read of the width serves the buffer, the mapping and the callback, so a concurrent
    // SetOutputWidth cannot make them disagree.
    const unsigned int width = _outputWidth;
    const int top = _topLevel;
    const int bottom = _bottomLevel;
    if (_row.size() != width) {
        _row.assign(width, 0);
    }
    MapLevels(levels, count, _inputSampleRate, _scale, _offset, bottom, top, _row.data(), width);
    // The shared pointer keeps the callable alive if SetCallback replaces it during the call. The
    // callback gets a pointer into _row, which the next pass overwrites, so it must copy what it
    // wants to keep.
    std::shared_ptr<const RowCallback> callback;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        callback = _callback;
    }
    if (callback) {
        (*callback)(_row.data(), width);
    }
}

void CoreRadioDeviceFftBase::ProcessMultiple(float* levels, uint32_t count) {
    std::shared_ptr<const ClientRowCallback> callback;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        callback = _clientCallback;
    }
    const double rate = _inputSampleRate;
    // Rows are made under the client lock and handed out after it is released: a client callback
    // may add or remove clients (or wait for a thread that does) without deadlocking.
    size_t rows = 0;
    std::unique_lock<std::mutex> lock(_clientMutex);
    for (auto& [id, record] : _clients) {
        // Ids entered by a setter without AddClient have a null record.
        if (!record) {
            continue;
        }
        Client& client = *record;
        const unsigned int width = client.outputWidth;
        const float* source = levels;
        uint32_t sourceCount = count;
        double sourceRate = rate;
        Span span;
        bool prescale = false;
        {
            std::lock_guard<std::mutex> prescaleLock(client.prescaleMutex);
            if (client.prescaleEnabled && IsValidInputSampleRate(rate) && count > 0) {
                // Uses the length of the row in hand, not _fftSize, which may have changed since;
                // the span therefore ends within levels and the copy below stays inside it.
                span = CalculatePrescaleSpan(rate, count, client.prescaleOffset, client.prescaleBandwidth);
                prescale = true;
            }
        }
        if (prescale) {
            if (client.extract.size() != span.count) {
                client.extract.resize(span.count);
            }
            std::memcpy(client.extract.data(), levels + span.start, span.count * sizeof(float));
            source = client.extract.data();
            sourceCount = span.count;
            // MapLevels takes the pan as a fraction of the bandwidth it is given, so the extract
            // needs its own: 51 bins of 2000 Hz make 102,000.
            sourceRate = span.count * (rate / count);
        }
        if (client.row.size() != width) {
            client.row.assign(width, 0);
        }
        MapLevels(source, sourceCount, sourceRate, client.scale, client.offset, client.bottomLevel,
                  client.topLevel, client.row.data(), width);
        // Without a callback nothing is queued and rows stays 0, so the loop at the end never
        // calls through a null pointer.
        if (callback) {
            // The list grows but does not shrink, so later passes reuse its buffers; rows, not its
            // size, tells how many entries belong to this pass.
            if (_pendingRows.size() <= rows) {
                _pendingRows.emplace_back();
            }
            _pendingRows[rows].first = id;
            // Copied because the client's own row may be destroyed once the lock is released.
            _pendingRows[rows].second.assign(client.row.begin(), client.row.end());
            ++rows;
        }
    }
    lock.unlock();
    // Rows go out in ascending id order, the order of the map. A client removed after the unlock
    // may still get this last row.
    for (size_t k = 0; k < rows; ++k) {
        auto& [id, row] = _pendingRows[k];
        (*callback)(id, row.data(), static_cast<unsigned int>(row.size()));
    }
}

#include "iqfile/CoreRadioWavRecordingReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "threading/CoreRadioBuffer.h"

namespace {

constexpr uint32_t kFmtBytes = 16;
constexpr uint32_t kDs64Bytes = 28;
constexpr uint32_t kAuxiBytes = 164;
constexpr uint32_t kAuxiCenterFrequencyOffset = 32;
constexpr uint32_t kMaxSampleRate = 64'000'000;
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

// 1/32767.5 and 1/255 as the recorder's counterpart scales them.
const float kScaleS16 = std::bit_cast<float>(0x38000080u);
const float kScaleU8 = std::bit_cast<float>(0x3B808081u);

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Le64(const uint8_t* p) {
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

bool IdIs(const char* id, const char (&expected)[5]) {
    return std::memcmp(id, expected, 4) == 0;
}

// Chunk identifiers are four printable ASCII characters.
bool LooksLikeChunkId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E) {
            return false;
        }
    }
    return true;
}

void ConvertS16(const uint8_t* in, complex_t* out, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        int16_t i;
        int16_t q;
        std::memcpy(&i, in + 4 * k, 2);
        std::memcpy(&q, in + 4 * k + 2, 2);
        out[k].re = static_cast<float>(i) * kScaleS16;
        out[k].im = static_cast<float>(q) * kScaleS16;
    }
}

// Non-finite samples (a damaged or foreign recording) become 0 and absurdly large ones are held at
// the bound: one NaN in a block would otherwise spread through every filter of the receivers.
void ConvertF32(const uint8_t* in, complex_t* out, uint32_t count) {
    constexpr float bound = CoreRadioWavRecordingReader::kMaxFloatSample;
    std::memcpy(static_cast<void*>(out), in, static_cast<size_t>(count) * sizeof(complex_t));
    for (uint32_t k = 0; k < count; ++k) {
        float* v = &out[k].re;
        for (int c = 0; c < 2; ++c) {
            if (!std::isfinite(v[c])) {
                v[c] = 0.0f;
            } else if (v[c] > bound) {
                v[c] = bound;
            } else if (v[c] < -bound) {
                v[c] = -bound;
            }
        }
    }
}

void ConvertU8(const uint8_t* in, complex_t* out, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        out[k].re = static_cast<float>(static_cast<int>(in[2 * k]) - 128) * kScaleU8;
        out[k].im = static_cast<float>(static_cast<int>(in[2 * k + 1]) - 128) * kScaleU8;
    }
}

}  // namespace

CoreRadioWavRecordingReader::~CoreRadioWavRecordingReader() {
    Close();
    CoreRadioFreeBlock(_readBuffer);
}

void CoreRadioWavRecordingReader::ResetHeaderFields() {
    _dataSize = 0;
    _dataOffset = 0;
    _byteRate = 0;
    _blockAlign = 0;
    _formatTag = 0;
    _bitsPerSample = 0;
    _duration = 0;
    _centerFrequency = 0;
    _sampleFormat = kSampleFormatNone;
    _sampleRate = 0.0;
    _channels = 0;
    _bodyBytes = 0;
    _position = 0;
    _problem = kProblemNone;
    _openErrno = 0;
}

bool CoreRadioWavRecordingReader::Open(const std::string& path) {
    if (_opened) {
        return true;
    }
    _fileName = path;
    ResetHeaderFields();
    // Non-blocking so that a pipe of that name cannot hold the caller; only regular files pass.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        _problem = kProblemCannotOpen;
        _openErrno = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        _problem = kProblemCannotOpen;
        _openErrno = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        _problem = kProblemNotRegularFile;
        _openErrno = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return false;
    }
    _fd = fd;
    _fileSize = static_cast<uint64_t>(st.st_size);

    _valid = ParseHeader();
    if (!_valid && _problem == kProblemNone) {
        _problem = kProblemNotWav;
    }
    _eof = false;
    _position = 0;
    _opened = true;
    return true;
}

bool CoreRadioWavRecordingReader::Close() {
    if (_opened) {
        ::close(_fd);
        _fd = -1;
        _opened = false;
        _valid = false;
    }
    return true;
}

bool CoreRadioWavRecordingReader::SetRepeatEnable(bool enable) {
    _repeat = enable;
    return true;
}

bool CoreRadioWavRecordingReader::ReadAt(uint64_t position, void* data, size_t size) {
    if (position > _fileSize || size > _fileSize - position) {
        return false;
    }
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::pread(_fd, p, size, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        position += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CoreRadioWavRecordingReader::Refuse(Problem problem) {
    if (_problem == kProblemNone) {
        _problem = problem;
    }
    return false;
}

std::string CoreRadioWavRecordingReader::GetProblemText() const {
    switch (_problem) {
        case kProblemNone:
            return {};
        case kProblemCannotOpen:
            switch (_openErrno) {
                case EACCES:
                case EPERM:
                    return "permission denied";
                case ENOENT:
                    return "no such file";
                case ENOTDIR:
                    return "a folder on the path does not exist";
                default: {
                    std::string text = _openErrno != 0 ? std::strerror(_openErrno) : "cannot be opened";
                    if (!text.empty()) {
                        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
                    }
                    return text;
                }
            }
        case kProblemNotRegularFile:
            return _openErrno == EISDIR ? "a folder, not a file" : "not a regular file";
        case kProblemNotWav:
            return "not a WAV IQ file";
        case kProblemChannels:
            return "not a WAV IQ file (" + std::to_string(_channels) + " channel" +
                   (_channels == 1 ? "" : "s") + ", IQ needs 2)";
        case kProblemSampleFormat:
            if (_formatTag == 3) {
                return "unsupported sample format (IEEE float with " + std::to_string(_bitsPerSample) +
                       " bits per sample, block align " + std::to_string(_blockAlign) + ")";
            }
            if (_formatTag == 1) {
                return "unsupported sample format (PCM with block align " + std::to_string(_blockAlign) + ")";
            }
            return "unsupported sample format (format tag " + std::to_string(_formatTag) + ")";
        case kProblemSampleRate:
            return "unsupported sample rate (" + std::to_string(static_cast<uint64_t>(_sampleRate)) +
                   " Hz; 1 Hz to 64 MHz)";
        case kProblemTooShort:
            return "shorter than one second";
    }
    return "not a WAV IQ file";
}

bool CoreRadioWavRecordingReader::ParseHeader() {
    uint8_t raw[12];
    if (!ReadAt(0, raw, sizeof(raw))) {
        return false;
    }
    RiffChunk_t header{};
    std::memcpy(header.id, raw, 4);
    header.size = Le32(raw + 4);
    std::memcpy(header.form, raw + 8, 4);

    if (IdIs(header.id, "RIFF")) {
        return ParseRiff(header);
    }
    if (IdIs(header.id, "RF64")) {
        return ParseRf64(header);
    }
    return false;
}

bool CoreRadioWavRecordingReader::ParseRiff(const RiffChunk_t& header) {
    if (!IdIs(header.form, "WAVE")) {
        return false;
    }
    return ParseSubChunks(false);
}

bool CoreRadioWavRecordingReader::ParseRf64(const RiffChunk_t& header) {
    if (!IdIs(header.form, "WAVE") || header.size != kUnknownSize) {
        return false;
    }
    return ParseSubChunks(true);
}

bool CoreRadioWavRecordingReader::ParseSubChunks(bool rf64) {
    bool seenFmt = false;
    bool seenDs64 = false;
    bool seenAuxi = false;
    uint64_t ds64DataSize = 0;
    uint64_t auxiFrequency = 0;
    uint32_t sampleRate = 0;

    // Every chunk moves the position on by at least its 8-byte header, so the loop ends.
    uint64_t position = 12;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadAt(position, chunk, sizeof(chunk))) {
            return false;  // the file ended before the "data" chunk
        }
        char id[4];
        std::memcpy(id, chunk, 4);
        const uint64_t size = Le32(chunk + 4);
        const uint64_t body = position + 8;

        if (IdIs(id, "data")) {
            if (!seenFmt || (rf64 && !seenDs64)) {
                return false;
            }
            uint64_t stated = size;
            if (rf64 && size == kUnknownSize) {
                stated = ds64DataSize;
            }
            _dataOffset = body;
            // Only what the file holds can be played.
            _dataSize = std::min(stated, _fileSize - std::min(_fileSize, body));
            if (seenAuxi) {
                _centerFrequency = auxiFrequency;
            }
            if (_channels != 2) {
                return Refuse(kProblemChannels);
            }
            if (_formatTag == 1 && _blockAlign == 2) {
                _sampleFormat = kSampleFormatU8;
            } else if (_formatTag == 1 && _blockAlign == 4) {
                _sampleFormat = kSampleFormatS16;
            } else if (_formatTag == 3 && _blockAlign == 8 && _bitsPerSample == 32) {
                // A float header with another bit depth or block align describes samples that
                // are not 32-bit floats: read as floats they are mostly NaN.
                _sampleFormat = kSampleFormatF32;
            } else {
                return Refuse(kProblemSampleFormat);
            }
            if (sampleRate == 0 || sampleRate > kMaxSampleRate) {
                return Refuse(kProblemSampleRate);
            }
            const uint32_t pair = BytesPerPair();
            _bodyBytes = _dataSize - _dataSize % pair;
            // The byte-rate field only repeats rate x block align, and it is not trusted: a file
            // holding one sample pair could claim any duration with it, and one that leaves it 0
            // is still a recording. Length, seeking and position go by the derived rate.
            const uint64_t bytesPerSecond = BytesPerSecond();
            _byteRate = static_cast<uint32_t>(bytesPerSecond);
            _duration = _bodyBytes / bytesPerSecond;
            if (_duration < 1) {
                return Refuse(kProblemTooShort);
            }
            return true;
        }

        if (IdIs(id, "fmt ")) {
            uint8_t fmt[kFmtBytes];
            if (size < kFmtBytes || !ReadAt(body, fmt, sizeof(fmt))) {
                return false;
            }
            _formatTag = Le16(fmt);
            _channels = Le16(fmt + 2);
            sampleRate = Le32(fmt + 4);
            _sampleRate = static_cast<double>(sampleRate);
            _byteRate = Le32(fmt + 8);
            _blockAlign = Le16(fmt + 12);
            _bitsPerSample = Le16(fmt + 14);
            seenFmt = true;
        } else if (IdIs(id, "ds64")) {
            uint8_t ds64[kDs64Bytes];
            if (!rf64 || size < kDs64Bytes || !ReadAt(body, ds64, sizeof(ds64))) {
                return false;
            }
            ds64DataSize = Le64(ds64 + 8);
            seenDs64 = true;
        } else if (IdIs(id, "auxi")) {
            // The centre frequency sits at body offset 32; a shorter body carries none.
            if (size >= kAuxiCenterFrequencyOffset + 4) {
                uint8_t value[4];
                if (!ReadAt(body + kAuxiCenterFrequencyOffset, value, sizeof(value))) {
                    return false;
                }
                auxiFrequency = Le32(value);
                seenAuxi = true;
            }
        }
        // Every chunk, known or not, is stepped over by its stated body size (a "ds64" table
        // and the bytes of "fmt " and "auxi" beyond what was read included).
        position = body + size;
        if (position >= _fileSize) {
            return false;
        }
        // Writers differ on the pad byte after an odd-sized chunk: step over it only when the
        // next chunk plainly starts behind it and not right after the body.
        if (size % 2 == 1) {
            uint8_t next[5];
            if (ReadAt(position, next, sizeof(next)) && !LooksLikeChunkId(next) &&
                LooksLikeChunkId(next + 1)) {
                ++position;
            }
        }
    }
}

uint64_t CoreRadioWavRecordingReader::BytesPerSecond() const {
    return static_cast<uint64_t>(_sampleRate) * BytesPerPair();
}

uint32_t CoreRadioWavRecordingReader::BytesPerPair() const {
    switch (_sampleFormat) {
        case kSampleFormatU8:
            return 2;
        case kSampleFormatS16:
            return 4;
        case kSampleFormatF32:
            return 8;
        default:
            return 0;
    }
}

bool CoreRadioWavRecordingReader::Seek(uint32_t seconds) {
    if (!_opened || !_valid) {
        return false;
    }
    const uint32_t pair = BytesPerPair();
    uint64_t target = static_cast<uint64_t>(seconds) * _byteRate;
    target -= target % pair;
    _position = std::min(target, _bodyBytes);
    return true;
}

uint64_t CoreRadioWavRecordingReader::GetCurrentSeconds() const {
    if (_byteRate == 0) {
        return 0;
    }
    return _position / _byteRate;
}

bool CoreRadioWavRecordingReader::Rewind(bool& rewoundWithoutData) {
    if (rewoundWithoutData) {
        return false;
    }
    _position = 0;
    if (!_repeat) {
        _eof = true;
    }
    rewoundWithoutData = true;
    return true;
}

bool CoreRadioWavRecordingReader::RepeatPass(uint64_t& passStart, uint64_t& gathered, uint64_t needed) {
    if (passStart == kNoPass) {
        passStart = gathered;
        return false;
    }
    // The buffer holds one whole pass from the first pair on: the rest of the block repeats it,
    // in copies that double in size.
    const uint64_t pass = gathered - passStart;
    while (gathered < needed) {
        const uint64_t copy = std::min(gathered - passStart, needed - gathered);
        std::memcpy(_readBuffer + gathered, _readBuffer + passStart, static_cast<size_t>(copy));
        gathered += copy;
    }
    _position = (needed - passStart) % pass;
    return true;
}

uint32_t CoreRadioWavRecordingReader::Read(complex_t* out, uint32_t count) {
    if (!_opened || !_valid || out == nullptr || count == 0) {
        return 0;
    }
    const uint32_t pair = BytesPerPair();
    const uint64_t needed = static_cast<uint64_t>(count) * pair;
    if (needed > kMaxReadBytes) {
        return 0;
    }
    if (_readBufferBytes < needed) {
        uint8_t* grown = CoreRadioAllocateBlock<uint8_t>(needed);
        std::memset(grown, 0, CoreRadioBlockAllocationSize(needed, 1));
        CoreRadioFreeBlock(_readBuffer);
        _readBuffer = grown;
        _readBufferBytes = needed;
    }

    uint64_t gathered = 0;
    // Where in the buffer the first pass from the first pair began: a body much shorter than
    // the block is read from the file once, not once per pass.
    uint64_t passStart = kNoPass;
    bool rewoundWithoutData = false;
    while (gathered < needed) {
        if (_position >= _bodyBytes) {
            if (!Rewind(rewoundWithoutData)) {
                return 0;  // the data cannot be read at all: never spin
            }
            if (RepeatPass(passStart, gathered, needed)) {
                break;
            }
            continue;
        }
        const uint64_t want = std::min(needed - gathered, _bodyBytes - _position);
        ssize_t n = ::pread(_fd, _readBuffer + gathered, static_cast<size_t>(want),
                            static_cast<off_t>(_dataOffset + _position));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        if (n == 0) {
            // The file became shorter than when it was opened: drop a partial pair so that I and
            // Q stay in step, and start again at the first pair.
            const uint64_t partial = _position % pair;
            gathered -= partial;
            if (!Rewind(rewoundWithoutData)) {
                return 0;
            }
            if (RepeatPass(passStart, gathered, needed)) {
                break;
            }
            continue;
        }
        rewoundWithoutData = false;
        gathered += static_cast<uint64_t>(n);
        _position += static_cast<uint64_t>(n);
    }

    switch (_sampleFormat) {
        case kSampleFormatS16:
            ConvertS16(_readBuffer, out, count);
            break;
        case kSampleFormatF32:
            ConvertF32(_readBuffer, out, count);
            break;
        case kSampleFormatU8:
            ConvertU8(_readBuffer, out, count);
            break;
        default:
            return 0;
    }
    return count;
}

// Takes raw 16-bit PCM frames on standard input at the stream's own rate, as a sound card would,
// and writes them to a WAV file whose header always tells what has been written so far.
//
//     alsa-pacer OUT.wav RATE CHANNELS
//
// ALSA's file plugin pipes a playback stream into it ("file \"|alsa-pacer ...\""); because this
// program reads no faster than real time, the pipe fills and the player waits, so a recording
// plays at its own speed and a test can read what has played so far.
//
// The engine plays each receiver through a stream of its own. A pacer holds a lock on its file for
// as long as its stream is open; while OUT.wav is held, a further stream goes to OUT-1.wav, then
// OUT-2.wav and so on, so streams open at the same time never write into one file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

struct Header {
    unsigned char bytes[44] = {};
};

Header HeaderOf(uint32_t rate, uint16_t channels, uint32_t dataBytes) {
    Header header;
    unsigned char* h = header.bytes;
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, channels);
    Put32(h + 24, rate);
    Put32(h + 28, rate * channels * 2);
    Put16(h + 32, static_cast<uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
    return header;
}

void WriteHeader(std::FILE* out, uint32_t rate, uint16_t channels, uint32_t dataBytes) {
    const Header header = HeaderOf(rate, channels, dataBytes);
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(header.bytes, 1, sizeof header.bytes, out);
    std::fseek(out, 0, SEEK_END);
    std::fflush(out);
}

// The first of OUT.wav, OUT-1.wav, ... that no other pacer holds, locked and emptied down to an
// empty WAV's header (never shorter, so a reader always finds a whole header); null when none can
// be had.
std::FILE* OpenFreeFile(const std::string& out, uint32_t rate, uint16_t channels) {
    const size_t dot = out.rfind('.');
    const bool hasExtension = dot != std::string::npos && out.find('/', dot) == std::string::npos;
    const std::string stem = hasExtension ? out.substr(0, dot) : out;
    const std::string extension = hasExtension ? out.substr(dot) : std::string();
    for (int n = 0; n < 64; ++n) {
        const std::string path = n == 0 ? out : stem + "-" + std::to_string(n) + extension;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror("alsa-pacer");
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // An earlier stream's file is cut back to its own header first (whose data size then
        // exceeds what is there: no frames), a new file gets the whole header in one write.
        const Header empty = HeaderOf(rate, channels, 0);
        struct stat status {};
        const bool whole =
            ::fstat(fd, &status) == 0 && status.st_size >= static_cast<off_t>(sizeof empty.bytes);
        if ((whole && ::ftruncate(fd, sizeof empty.bytes) != 0) ||
            ::pwrite(fd, empty.bytes, sizeof empty.bytes, 0) != static_cast<ssize_t>(sizeof empty.bytes) ||
            ::ftruncate(fd, sizeof empty.bytes) != 0) {
            std::perror("alsa-pacer");
            ::close(fd);
            return nullptr;
        }
        std::FILE* file = ::fdopen(fd, "w+b");
        if (!file) {
            ::close(fd);
        }
        return file;
    }
    std::fprintf(stderr, "alsa-pacer: every file of %s is in use\n", out.c_str());
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: alsa-pacer OUT.wav RATE CHANNELS\n");
        return 2;
    }
    const uint32_t rate = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const uint16_t channels = static_cast<uint16_t>(std::strtoul(argv[3], nullptr, 10));
    if (rate == 0 || channels == 0) {
        std::fprintf(stderr, "alsa-pacer: bad rate or channel count\n");
        return 2;
    }
    std::FILE* out = OpenFreeFile(argv[1], rate, channels);
    if (!out) {
        return 1;
    }
    uint32_t written = 0;
    WriteHeader(out, rate, channels, written);

    const size_t frameBytes = size_t{channels} * 2;
    // Ten milliseconds per read.
    std::vector<unsigned char> block(frameBytes * (rate / 100 + 1));
    const auto start = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    size_t pending = 0;
    for (;;) {
        const size_t got = std::fread(block.data() + pending, 1, block.size() - pending, stdin);
        if (got == 0) {
            break;
        }
        pending += got;
        const size_t whole = pending - pending % frameBytes;
        std::fwrite(block.data(), 1, whole, out);
        written += static_cast<uint32_t>(whole);
        WriteHeader(out, rate, channels, written);
        frames += whole / frameBytes;
        std::memmove(block.data(), block.data() + whole, pending - whole);
        pending -= whole;
        // Take the next block no earlier than a sound card would have played this one.
        const auto due = start + std::chrono::microseconds(frames * 1000000 / rate);
        std::this_thread::sleep_until(due);
    }
    WriteHeader(out, rate, channels, written);
    std::fclose(out);
    return 0;
}

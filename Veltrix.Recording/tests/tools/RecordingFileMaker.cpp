// Writes the recording files that check_recording_files.py reads with other programs' readers:
// empty, 1000 frames, the conversion edge values, both sides of the RF64 switch, and a file whose
// writer ended past 4 GiB without closing it.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Veltrix.Recording/RiffWave.h"
#include "Veltrix.Recording/tests/HoleSink.h"

namespace {

// Returns false so that a caller can report and fail in one expression.
bool Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// `values` zeros (holes) then one frame of 0.25, -0.25.
bool WriteLarge(RiffWave& w, uint64_t values) {
    // One buffer of 16,777,216 zeros is reused for every step, so the memory needed does not grow
    // with the file.
    std::vector<float> zeros(size_t{1} << 24, 0.0f);
    // The last frame's two values are set apart, so `values` must be at least 2.
    uint64_t left = values - 2;
    while (left > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        if (!w.Write(zeros, n)) {
            return Fail(w.Error().c_str());
        }
        left -= n;
    }
    const std::vector<float> tail{0.25f, -0.25f};
    return w.Write(tail) || Fail(w.Error().c_str());
}

// `dataBytes` counts 16-bit samples, hence half as many values.
bool Large(const std::string& path, uint64_t dataBytes, bool close) {
    RiffWave w(recording_test::NewHoleFile(path), path, 2, 2000000);
    if (!w.Open() || !WriteLarge(w, dataBytes / 2)) {
        return Fail("large file");
    }
    if (!close) {
        // _exit runs no destructors and flushes no streams: the writer is never closed, and
        // pending messages have to be flushed by hand.
        std::fflush(nullptr);
        _exit(0);
    }
    return w.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: recording-file-maker <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    {
        RiffWave w(dir + "/empty.wav", 2, 48000);
        if (!w.Open() || !w.Close()) {
            return 1;
        }
    }
    {
        RiffWave w(dir + "/thousand.wav", 2, 48000);
        // 2000 values are 1000 frames of two channels.
        std::vector<float> v(2000);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01) * 0.5);
        }
        if (!w.Open() || !w.Write(v) || !w.Close()) {
            return 1;
        }
    }
    {
        RiffWave w(dir + "/values.wav", 2, 48000);
        const std::vector<float> v{0.5f, -0.5f, 0.99999f, -1.0f, 1.0f, 1.5f, NAN, -1.5f};
        if (!w.Open() || !w.Write(v) || !w.Close()) {
            return 1;
        }
    }
    // The RIFF length is the data plus 72 bytes of header. 0xFFFFFFB4 gives 0xFFFFFFFC, which
    // still fits in 32 bits; one frame more gives 0x100000000, which does not and needs RF64.
    if (!Large(dir + "/riff_limit.wav", 0xFFFFFFB4ull, true) ||
        !Large(dir + "/rf64.wav", 0xFFFFFFB8ull, true)) {
        return 1;
    }
    // The unclosed file is made in a child, since _exit would end this program too.
    const pid_t child = fork();
    if (child == 0) {
        Large(dir + "/crashed.wav", 0x100000000ull + 4000, false);
        // Reached only if Large returned, that is, if writing failed before its own _exit(0).
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// IQ recordings: the whole input is the recording file, opened, read, sought and read to its
// end through the reader's public entries with the blocks the "FILE" source asks for.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "iqfile/CoreRadioWavRecordingReader.h"

namespace {

// An in-memory regular file, reachable by a path as a recording on disk is.
int MakeFile(const uint8_t* data, size_t size) {
    int fd = ::memfd_create("recording", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = MakeFile(data, size);
    if (fd < 0) {
        return 0;
    }
    {
        CoreRadioWavRecordingReader reader;
        if (reader.Open("/proc/self/fd/" + std::to_string(fd)) && reader.IsValid()) {
            const uint32_t block = CoreRadioWavRecordingFileSource::GetBlockSize(reader.GetSampleRate());
            std::vector<complex_t> samples(block);
            for (int i = 0; i < 2; ++i) {
                reader.Read(samples.data(), block);
            }
            reader.Seek(1);
            reader.Read(samples.data(), block);
            reader.Seek(0xFFFFFFFFu);
            reader.Read(samples.data(), block);
            reader.SetRepeatEnable(false);
            for (int i = 0; i < 4 && !reader.IsEof(); ++i) {
                reader.Read(samples.data(), block);
            }
            reader.GetCurrentSeconds();
        }
        reader.Close();
    }
    ::close(fd);
    return 0;
}

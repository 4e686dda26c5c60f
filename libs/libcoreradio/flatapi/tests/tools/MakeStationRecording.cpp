// Writes the recording that the C host of the device entries plays (tools/StationLayout.h): an AM,
// an NFM, a USB and a WFM stereo station with RDS, as a 16-bit IQ WAV file whose "auxi" chunk
// carries the centre frequency.
//
//   flatapi_make_station_recording <output.wav>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "flatapi/tests/tools/StationLayout.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/WavFiles.h"
#include "testing/WfmStereoGenerator.h"

using namespace veltrix::testing;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    try {
        const double rate = STATIONS_SAMPLE_RATE;
        SignalGenerator generator(rate);
        generator.AddAm(STATION_AM_OFFSET_HZ, 0.1, STATION_AM_TONE_HZ, 0.8);
        generator.AddNfm(STATION_NFM_OFFSET_HZ, 0.1, STATION_NFM_TONE_HZ, STATION_NFM_DEVIATION_HZ);
        generator.AddUsb(STATION_USB_OFFSET_HZ, 0.1, STATION_USB_TONE_HZ);

        RdsStation station;
        station.pi = STATION_RDS_PI;
        station.ps = STATION_RDS_PS;
        station.radioText = STATION_RDS_RT;
        RdsEncoder rds(station);
        rds.ConfigureMpx(rate, 0.0, 0.04);
        WfmStereoStation& wfm = AddWfmStereo(generator, STATION_WFM_OFFSET_HZ, 0.3, STATION_WFM_LEFT_TONE_HZ,
                                             STATION_WFM_RIGHT_TONE_HZ, {}, 0.5);
        wfm.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
        generator.AddNoise(-75.0);

        IqWavOptions options;
        options.sampleRate = STATIONS_SAMPLE_RATE;
        options.format = WavSampleFormat::S16;
        options.centreFrequencyHz = static_cast<uint32_t>(STATIONS_CENTRE_HZ);
        IqWavWriter writer(argv[1], options);
        std::vector<complex_t> block(STATIONS_SAMPLE_RATE / 10);
        for (int i = 0; i < STATIONS_SECONDS * 10; ++i) {
            generator.Generate(block.data(), block.size());
            writer.Write(std::span<const complex_t>(block));
        }
        writer.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}

// The timed recordings' tests: offscreen with the software scene graph, set before the application.
// With --write-sample-events=<path> the program writes a file of events in every written form and
// ends, for the check that another program reads the file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"
#include "testing/QuickTestMain.h"

namespace {

constexpr const char* kWriteOption = "--write-sample-events=";

int WriteSample(const char* path) {
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int64_t fraction, DateTimeKind kind) {
        return *DateTime::FromParts(y, mo, d, h, mi, s, fraction, kind);
    };
    JsonEventModel document;
    document.Version = 3;
    document.StoredEvents.push_back(std::make_shared<ScheduledEventModel>(
        std::string("Morning \"news\" & more"), at(2025, 3, 1, 14, 35, 7, 1234567, DateTimeKind::Local),
        at(2025, 3, 1, 14, 40, 7, 1234567, DateTimeKind::Local), TimeSpan::FromMinutes(5), 0, TimeSpan(), 0,
        StartEventTypes::RecordingAudio, EndEventTypes::RecordingEnd, std::string("None"),
        std::string("Primary SP"), false, false));
    document.StoredEvents.push_back(std::make_shared<ScheduledEventModel>(
        std::string("Z\u00FCrich"), at(2025, 3, 1, 14, 40, 0, 0, DateTimeKind::Unspecified),
        at(2025, 3, 2, 16, 40, 0, 0, DateTimeKind::Utc), TimeSpan::FromMinutes(26 * 60), 0, TimeSpan(), 0,
        StartEventTypes::RecordingIQ, EndEventTypes::CloseApplication, std::nullopt, std::nullopt, false,
        false));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << JsonEventModel::ToJson(document);
    return out.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWriteOption, std::strlen(kWriteOption)) == 0) {
            return WriteSample(argv[i] + std::strlen(kWriteOption));
        }
    }
    return veltrix::testing::RunQuickTests(argc, argv);
}

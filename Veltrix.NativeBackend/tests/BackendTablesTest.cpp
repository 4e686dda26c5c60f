/*
 * Checks the numbers and texts that the backend shares with the engine. Failure messages and
 * enumeration conversions are compared directly in this process. The calls into the engine library
 * are checked from outside: a child program runs against a library that prints each entry call,
 * and its output is split into named results, written with an equals sign, and calls, which are
 * compared as text.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "CoreRadioNativeBackendImpl.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using veltrix::ICoreRadioBackend;
using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::test_support::RunProgram;

// Numbers next to a known one, such as 108 and 110, show that a value without its own text falls
// back to "Result" and the number. The number is printed as unsigned, so UINT32_MAX gives
// 4294967295 and not -1.
TEST(BackendTables, OpenResultAndDisconnectTexts) {
    const struct {
        uint32_t value;
        const char* text;
    } openResults[] = {
        {0, "Result 0"},
        {1, "Result 1"},
        {2, "Full IQ mode is disabled by remote device"},
        {107, "File format is invalid"},
        {108, "Result 108"},
        {109, "Incorrect user name or password"},
        {110, "Result 110"},
        {111, "The server is not trusted: it could not prove who it is"},
        {UINT32_MAX, "Result 4294967295"},
    };
    for (const auto& row : openResults) {
        EXPECT_EQ(
            ICoreRadioBackend::GetOpenFailureMessage(static_cast<ICoreRadioBackend::OpenResult>(row.value)),
            row.text)
            << row.value;
    }
    // The fallback here is a fixed sentence without the number, so 0, 4 and UINT32_MAX read the
    // same.
    const struct {
        uint32_t reason;
        const char* text;
    } reasons[] = {
        {0, "Device was disconnected"},
        {1, "Actively disconnected due to inactivity"},
        {3, "Actively disconnected due to insufficient bandwidth"},
        {4, "Device was disconnected"},
        {5, "The server is not trusted: it could not prove who it is"},
        {UINT32_MAX, "Device was disconnected"},
    };
    for (const auto& row : reasons) {
        EXPECT_EQ(ICoreRadioBackend::GetDisconnectReasonMessage(row.reason), row.text) << row.reason;
    }
}

TEST(BackendTables, EnumerationsCrossByNumber) {
    using Backend = ICoreRadioBackend;
    EXPECT_EQ(static_cast<int>(CoreRadioNativeBackendImpl::Convert<veltrix::native::CoreRadioDeviceType>(
                  Backend::DeviceType::NetworkChannelIqDevice)),
              4);
    EXPECT_EQ(CoreRadioNativeBackendImpl::Convert<Backend::Demodulator>(int32_t{8}),
              Backend::Demodulator::RAW);
    // The conversion keeps the number as it is, with no range check: 42 comes out as 42.
    EXPECT_EQ(static_cast<int>(CoreRadioNativeBackendImpl::Convert<Backend::Demodulator>(int32_t{42})), 42);
}

// Against a library that records every entry call: which entry each operation reaches, with what.
TEST(BackendTables, OperationsReachTheirEntriesWithTheirArguments) {
    // The loader reads LD_LIBRARY_PATH when a program starts, so the recording library can be put
    // in place only for a new process, and this one is left as it was.
    const auto result =
        RunProgram(NATIVEBACKEND_PROBE, {"echo-routes"}, {{"LD_LIBRARY_PATH", NATIVEBACKEND_ECHO_DIR}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.Values("invalid"), ElementsAre("Invalid callback type", "Invalid callback type"));
    EXPECT_THAT(result.Values("demodulator"), ElementsAre("8"));

    std::vector<std::string> calls;
    std::string line;
    // A line is handled when its newline arrives, so text after the last newline is not looked at.
    for (char c : result.output) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // Drops the named results and the lookups of devices and receivers, which would otherwise
        // stand between the operations. A call whose own text held an equals sign would be dropped
        // too.
        if (line.find('=') == std::string::npos && line.find("GetDevice(") == std::string::npos &&
            line.find("GetReceiver(") == std::string::npos) {
            calls.push_back(line);
        }
        line.clear();
    }
    // A refused token touched nothing.
    EXPECT_THAT(calls, Not(Contains(::testing::HasSubstr("SetIqCallback"))));
    // Each of these must appear somewhere among the calls; their order and any extra calls do not
    // matter, unlike in the server's list below.
    for (const char* expected : {
             "ICoreRadioDevice_SetReceiverAgcThreshold(ptr, 2, 30)",
             "ICoreRadioDevice_SetMainDisplayFftPerSecond(ptr, 25)",
             "ICoreRadioDevice_SetMainDisplayFftWindow(ptr, 4)",
             "ICoreRadioDevice_SetReceiverAudioWfmDeemphasisIndex(ptr, 2, 75)",
             "ICoreRadioReceiver_SetAgcMaxGain(ptr, 1.5)",
             "ICoreRadioDevice_SetReceiverTuneOffset(ptr, 2, -12345)",
             "ICoreRadioDevice_SetReceiverIsRbdsStandard(ptr, 2, 1)",
             "ICoreRadioDevice_GetDeviceHdrModeEnabled(ptr)",
             "ICoreRadioReceiver_GetDemodulator(ptr)",
         }) {
        EXPECT_THAT(calls, Contains(expected));
    }
    // The server's command line: every argument in order, the switch first, then the run.
    std::vector<std::string> server;
    for (const auto& call : calls) {
        // rfind from position 0 can match only at the very start, which makes this a test for a
        // prefix.
        if (call.rfind("CoreRadioStringList_push_back", 0) == 0 ||
            call.rfind("CoreRadioServerManager_", 0) == 0) {
            server.push_back(call);
        }
    }
    EXPECT_THAT(server, ElementsAre("CoreRadioStringList_push_back(ptr, \"--server\")",
                                    "CoreRadioStringList_push_back(ptr, \"--port\")",
                                    "CoreRadioStringList_push_back(ptr, \"50001\")",
                                    "CoreRadioStringList_push_back(ptr, \"Ünï\")",
                                    "CoreRadioServerManager_Execute(ptr, ptr)"));
}

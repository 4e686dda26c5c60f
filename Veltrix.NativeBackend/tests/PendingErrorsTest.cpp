/*
 * Tests how an error noted inside the engine is kept in a pending slot for the calling thread and
 * raised by the bridge as a C++ exception. The slot is reached both through ordinary proxy calls
 * and directly through SWIGPendingException and a bare entry. Count shows whether errors are still
 * waiting, so the tests that park one must also drain it before they end. A settings round trip
 * covers text encoding and the refusal of a null text.
 */
#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreRadio.h"
#include "CoreRadioDeviceList.h"
#include "CoreRadioStringList.h"
#include "SWIGPendingException.h"
#include "coreradiobackend.h"
#include "testing/TempHome.h"

using namespace veltrix::native;
using veltrix::testing::TempHomeTest;

namespace {

// What python3's json module reads at the path, as the Python expression prints it.
std::string PythonReads(const std::filesystem::path& file, const std::string& expression) {
    // The expression becomes part of a single-quoted shell argument, so it may contain double
    // quotes but no single quote.
    const std::string command =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
        "sys.stdout.write(" +
        expression + ")' '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // The failure is returned as text, so the caller's comparison fails and shows it.
        return "<popen failed>";
    }
    std::string output;
    char buffer[1024];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

}  // namespace

using SettingsText = TempHomeTest;

// The settings go in as compact JSON and come back laid out with line breaks and three spaces of
// indent, so the expected text differs from the one passed in. Python then confirms that the
// non-ASCII folder name is also right in the file.
TEST_F(SettingsText, NonAsciiSettingsRoundTripAndANullTextRaisesWithoutParameterName) {
    Home().RouteAlsaToNull();
    CoreRadio root;
    const std::string folder = "Ünï 音/Aufnahmen";

    ASSERT_TRUE(root.SetGlobalSettingsConfig(R"({"RecordingFolder":")" + folder + R"("})"));
    EXPECT_EQ(root.GetGlobalSettingsConfig(), "{\n   \"RecordingFolder\": \"" + folder + "\"\n}");
    EXPECT_EQ(PythonReads(Home().File(".veltrix/config.json"), "d[\"global_settings\"][\"RecordingFolder\"]"),
              folder);

    try {
        root.SetGlobalSettingsConfig(nullptr);
        ADD_FAILURE() << "a null text was accepted";
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.Message(), "null string");
        // A parameter name that is absent and one that is empty are both accepted.
        EXPECT_FALSE(error.ParameterName().has_value() && !error.ParameterName()->empty());
        EXPECT_EQ(error.Inner(), nullptr);
    }
    EXPECT_EQ(SWIGPendingException::Count(), 0);
    EXPECT_FALSE(SWIGPendingException::Pending());
    // The refused write changed nothing.
    EXPECT_EQ(root.GetGlobalSettingsConfig(), "{\n   \"RecordingFolder\": \"" + folder + "\"\n}");
}

// Eight threads each make 10000 calls, a null text on even turns and a present text on odd ones,
// so each must raise exactly 5000 errors. An error that reached the wrong thread would show up as
// a failed valid call or as a null call that raised nothing.
TEST(PendingErrors, EachThreadRaisesOnlyItsOwnErrors) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 10000;
    std::barrier start(kThreads);
    // Each thread writes only to its own slot and the slots are read after the joins, so no lock
    // is needed.
    std::array<std::string, kThreads> faults;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CoreRadioStringList list;
            list.AddLast("entry " + std::to_string(t));
            const std::string present = "entry " + std::to_string(t);
            // The lists are filled before the barrier, so that the loops start together and really
            // overlap.
            start.arrive_and_wait();
            int raised = 0;
            for (int i = 0; i < kCalls && faults[t].empty(); ++i) {
                try {
                    const bool found = (i % 2 == 0) ? list.Contains(nullptr) : list.Contains(present);
                    if (i % 2 == 0) {
                        // Reached only if Contains returned normally, which it must not do for a
                        // null text.
                        faults[t] = "call " + std::to_string(i) + ": a null text raised nothing";
                    } else if (!found) {
                        faults[t] = "call " + std::to_string(i) + ": the text was not found";
                    }
                } catch (const ArgumentNullError& error) {
                    ++raised;
                    if (i % 2 != 0) {
                        faults[t] = "call " + std::to_string(i) + ": a valid call raised " + error.FullText();
                    } else if (error.Message() != "null string" || error.Inner()) {
                        faults[t] = "call " + std::to_string(i) + ": raised " + error.FullText();
                    }
                }
            }
            // The loop stops at the first fault, so the number raised means something only when
            // there was none.
            if (faults[t].empty() && raised != kCalls / 2) {
                faults[t] = std::to_string(raised) + " errors raised";
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(faults[t], "") << "thread " << t;
    }
    EXPECT_EQ(SWIGPendingException::Count(), 0);
}

// Shows what becomes of an error that nobody collected: the next ArgumentNullError on the thread
// carries its message after "Inner Exception:", and that one throw clears both.
TEST(PendingErrors, AnErrorLeftPendingIsFoldedIntoTheNextArgumentNullError) {
    CoreRadioStringList texts;
    // The bare entry runs no pending test, so its error stays parked on this thread.
    coreradiobackend::CoreRadioStringList_Contains(CoreRadioStringList::getCPtr(&texts), nullptr);
    EXPECT_TRUE(SWIGPendingException::Pending());
    EXPECT_EQ(SWIGPendingException::Count(), 1);

    // Invisible to another thread, whose Retrieve leaves the count alone.
    std::thread([] {
        EXPECT_FALSE(SWIGPendingException::Pending());
        EXPECT_EQ(SWIGPendingException::Retrieve(), nullptr);
    }).join();
    EXPECT_EQ(SWIGPendingException::Count(), 1);

    CoreRadioDeviceList devices;
    try {
        devices.AddLast(nullptr);
        ADD_FAILURE() << "a missing record was accepted";
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.Message(), "coreradio_device_t const & is null Inner Exception: null string");
    }
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_EQ(SWIGPendingException::Count(), 0);
}

// The slot holds one error. A second Set throws an ApplicationError that names the first in its
// message and carries the second as Inner, while the first stays where it was.
TEST(PendingErrors, SettingASecondErrorIsRefusedAndKeepsTheFirst) {
    SWIGPendingException::Set(std::make_shared<IOError>("first"));
    try {
        SWIGPendingException::Set(std::make_shared<ArgumentError>("second", "p"));
        ADD_FAILURE() << "the second error was accepted";
    } catch (const ApplicationError& error) {
        EXPECT_EQ(error.Message(),
                  "FATAL: An earlier pending exception from unmanaged code was missed and thus not thrown "
                  "(IOError: first)");
        ASSERT_NE(error.Inner(), nullptr);
        EXPECT_EQ(error.Inner()->Message(), "second");
    }
    EXPECT_EQ(SWIGPendingException::Count(), 1);
    // Retrieve hands over the error and empties the slot, so asking again gives null. Without this
    // the error would still be waiting when another test runs on this thread.
    auto kept = SWIGPendingException::Retrieve();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Kind(), EngineErrorKind::IO);
    EXPECT_EQ(SWIGPendingException::Retrieve(), nullptr);
    EXPECT_EQ(SWIGPendingException::Count(), 0);
}

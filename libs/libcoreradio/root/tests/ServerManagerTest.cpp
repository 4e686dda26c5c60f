/*
 * Runs the command-line server manager inside the test process and compares its exit status,
 * output text and error text with what each argument list should give. RunServer makes a manager
 * over the caller's engine root and collects both streams, so that a test can still ask the root
 * afterwards whether a server is left. A run that starts listening would block, so tests either
 * hold a PendingStop around it, let the address, port or recording fail, or disconnect the source
 * from a second thread. The fixture gives each test a temporary home with discarded sound and uses
 * it as the working folder, which is why logins are not required here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "root/CoreRadio.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioNetworkServer.h"
#include "server/CoreRadioServerManager.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FreePort.h"
#include "testing/SyntheticIqSource.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using veltrix::testing::TempHomeTest;

struct Outcome {
    // Starts at a value that matches neither 0 nor 1, the two statuses the tests expect.
    int status = -1;
    std::string out;
    std::string err;
};

using veltrix::testing::FreePort;

// SIGTERM made pending for this thread before the run: a server that starts stops at once, as
// after a SIGTERM from outside, so that the run returns with everything it printed.
class PendingStop {
public:
    // SIGTERM is blocked before it is raised, because an unblocked one would end the whole test
    // process by its default action. It is aimed at this thread and not at the process, where
    // another thread without the block could receive it. The thread that makes this object must
    // therefore be the one that calls the run. Threads started during the run inherit the blocked
    // mask.
    PendingStop() {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, &_previous);
        pthread_kill(pthread_self(), SIGTERM);
    }
    ~PendingStop() {
        // A signal the run did not take is taken here, before the mask opens again.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        // A zero timeout makes the wait a poll: if the run has already taken the signal, the call
        // returns at once instead of blocking the test.
        const timespec none{0, 0};
        sigtimedwait(&signals, nullptr, &none);
        // Comes after the poll, since a SIGTERM still pending would be delivered as soon as the
        // mask lets it through. The whole earlier mask is put back, so a caller that had SIGTERM
        // blocked keeps it blocked.
        pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
    }

private:
    // The thread's mask from before the constructor blocked SIGTERM.
    sigset_t _previous;
};

// Blocks until the manager's run returns. The manager goes with this call while the root stays
// with the caller, so a server the run left behind would still show up in root.GetServer(1).
Outcome RunServer(CoreRadio& root, const std::vector<std::string>& arguments) {
    CoreRadioServerManager manager(root);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = manager.Run({arguments.begin(), arguments.end()}, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Labels a failed check with its arguments. The brackets keep blanks and borders visible:
// "--server" and "--session-limit= " become "[--server][--session-limit= ]".
std::string Shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) {
        text += "[" + a + "]";
    }
    return text;
}

// The lines between the listening lines and the empty line that ends the settings.
std::string SettingsBlock(const std::string& out) {
    const size_t start = out.find("Sample Rate: ");
    // If the first heading is missing, start is npos and a search from there finds nothing either,
    // so both failures end in the empty return below.
    const size_t end = out.find("\n\n", start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    // The extra one keeps the newline that ends the last setting and drops the empty line after
    // it. Expected blocks therefore end in a single newline.
    return out.substr(start, end + 1 - start);
}

// The working folder belongs to the whole process, so a test that needs another folder must give
// it back as TearDown does here.
class ServerManager : public TempHomeTest {
protected:
    // The base class goes first because the steps after it use Home().
    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        // The accounts file is looked for in the working folder: here there is none.
        _previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(Home().Path());
    }
    void TearDown() override {
        // Leaves the temporary home before the base class tears down, the reverse of the order in
        // SetUp.
        std::filesystem::current_path(_previousFolder);
        TempHomeTest::TearDown();
    }

    // A recording of the three AM test stations, just over the one second a recording must last.
    std::string Recording(uint32_t centreHz = 100'000'000) {
        // The name is fixed, so a second call in the same test writes over the first recording.
        std::string path = (Home().Path() / "stations.wav").string();
        veltrix::testing::IqWavOptions options;
        // This rate appears in the settings as "0.25 MSPS", whatever --samplerate asks for.
        options.sampleRate = 250000;
        options.format = veltrix::testing::WavSampleFormat::F32;
        options.centreFrequencyHz = centreHz;
        auto generator = veltrix::devicetest::ThreeAmStations(250000.0);
        // 300000 samples at 250000 per second last 1.2 seconds.
        veltrix::testing::WriteIqWav(path, options, generator.GenerateComplexT(300000));
        EXPECT_TRUE(std::filesystem::exists(path)) << path;

        return path;
    }

private:
    std::filesystem::path _previousFolder;
};

TEST_F(ServerManager, CommandLinesThatDoNotFitEndWithTheParsersLineAndStatusOne) {
    // The wording depends on the form of the argument. An unknown name without "=" is "not a
    // recognised flag or option", while one with "=" is "not a recognised option", and so is a
    // flag that was given a value, such as --exclusive=1. "--port=" lacks a value, but a final
    // "--port" lacks an argument. -2147483649 is one below the smallest 32-bit integer.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--server", "--bogus"}, "Error: --bogus is not a recognised flag or option.\n"},
        {{"--server", "-x"}, "Error: -x is not a recognised flag or option.\n"},
        {{"--server", "--exclusive=1"}, "Error: --exclusive is not a recognised option.\n"},
        {{"--server", "--help=1"}, "Error: --help is not a recognised option.\n"},
        {{"--server", "--bogus=1"}, "Error: --bogus is not a recognised option.\n"},
        {{"--server", "--port="}, "Error: missing value for --port.\n"},
        {{"--server", "--port"}, "Error: missing argument for --port.\n"},
        // The first bad argument is the one reported, even after help.
        {{"--server", "--help", "--bogus"}, "Error: --bogus is not a recognised flag or option.\n"},
        // Values that are no numbers, read before any branch: help does not save them.
        {{"--server", "--help", "--port=abc"}, "Error: invalid value for --port.\n"},
        {{"--server", "--ifgr=99999999999"}, "Error: invalid value for --ifgr.\n"},
        {{"--server", "--setpoint=-2147483649"}, "Error: invalid value for --setpoint.\n"},
        {{"--server", "--samplerate=fast"}, "Error: invalid value for --samplerate.\n"},
        {{"--server", "--samplerate=1e99"}, "Error: invalid value for --samplerate.\n"},
        {{"--server", "--ppm=x"}, "Error: invalid value for --ppm.\n"},
        {{"--server", "--idle-timeout", "soon"}, "Error: invalid value for --idle-timeout.\n"},
        {{"--server", "--session-limit= "}, "Error: invalid value for --session-limit.\n"},
        // An option followed by another option takes that text as its value.
        {{"--server", "--port", "--ip"}, "Error: invalid value for --port.\n"},
        // Two bad values: the first in reading order (port before ifgr) is named.
        {{"--server", "--ifgr=x", "--port=y"}, "Error: invalid value for --port.\n"},
    };
    // One root serves all rows, because none of them should get as far as opening anything; the
    // check after the loop confirms it.
    CoreRadio root;
    for (const auto& [arguments, error] : cases) {
        const Outcome outcome = RunServer(root, arguments);
        EXPECT_EQ(outcome.status, 1) << Shown(arguments);
        EXPECT_EQ(outcome.out, "") << Shown(arguments);
        EXPECT_EQ(outcome.err, error) << Shown(arguments);
    }
    // Nothing was opened on the way.
    EXPECT_EQ(root.GetServer(1), nullptr);
}

TEST_F(ServerManager, HelpComesByteForByteAndWinsOverVersionAndTheDeviceList) {
    CoreRadio root;
    // The run ends the text with one more newline, which belongs to the byte-for-byte comparison.
    const std::string help = CoreRadioServerManager::GetHelpText() + "\n";
    EXPECT_THAT(help, StartsWith("\nUsage: Veltrix --server [--help] [--version] [--listdevices]\n"));
    EXPECT_THAT(help, ::testing::EndsWith("<correction>       PPM correction value\n\n\n"));
    EXPECT_THAT(help, HasSubstr("\n  [--session-limit=<sessionTime>] [--idle-timeout=<idleTimeout]\n"));
    // Every description line has its text from the 20th character on.
    std::istringstream lines(CoreRadioServerManager::GetHelpText());
    std::string line;
    int described = 0;
    while (std::getline(lines, line)) {
        // Description lines begin with the option or the placeholder itself. The usage lines, such
        // as the one with --session-limit, begin with blanks and are passed over.
        if (!line.empty() && (line[0] == '-' || line[0] == '<')) {
            // Must be an ASSERT, as the next two checks read the characters at 18 and 19 and a
            // shorter line does not have them.
            ASSERT_GE(line.size(), 20u) << line;
            EXPECT_EQ(line[18], ' ') << line;
            EXPECT_NE(line[19], ' ') << line;
            ++described;
        }
    }
    // Catches a description line that was added, lost or indented by mistake. It also proves that
    // the loop had lines to check.
    EXPECT_EQ(described, 29);

    const std::string version = "\nVersion: " + CoreRadioServerManager::GetVersionText() + "\n";
    EXPECT_FALSE(CoreRadioServerManager::GetVersionText().empty());
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--server", "--help"}, help},
        {{"--server", "--listdevices", "--help"}, help},
        {{"--server", "--version", "--help"}, help},
        {{"--help"}, help},
        {{"--server", "--version"}, version},
        {{"--server", "--listdevices", "--version"}, version},
        // Plain words are not options and are ignored.
        {{"--server", "loose", "-", "-5", "--version"}, version},
        // The spellings the help text uses are taken.
        {{"--server", "--nofulliq", "--nocompact", "--no-audiomode", "--help"}, help},
    };
    for (const auto& [arguments, expected] : cases) {
        // The rows give the options in different orders, so what is tested is a fixed ranking:
        // help before version, and version before the device list.
        const Outcome outcome = RunServer(root, arguments);
        EXPECT_EQ(outcome.status, 0) << Shown(arguments);
        if (!expected.empty()) {
            EXPECT_EQ(outcome.out, expected) << Shown(arguments);
        }
        EXPECT_EQ(outcome.err, "") << Shown(arguments);
    }
    // Nothing after "--" is read: a run with no front end to serve, which fails.
    const Outcome rest = RunServer(root, {"--server", "--", "--bogus", "--version"});
    // Each argument after "--" would show if it were read: --version would end with status 0, and
    // --bogus would stop the run with nothing on the output.
    EXPECT_EQ(rest.status, 1);
    EXPECT_THAT(rest.out, HasSubstr("No streamable source found"));
}

TEST_F(ServerManager, TheDeviceListNamesEachEntryAndARunWithoutAFrontEndFindsNothingToServe) {
    CoreRadio root;
    const Outcome list = RunServer(root, {"--server", "--listdevices"});
    EXPECT_EQ(list.status, 0);
    // Here only the recording entry: no front end, no stored server.
    EXPECT_THAT(list.out, StartsWith("Found 1 device\n\n0: "));
    EXPECT_THAT(list.out, ::testing::EndsWith(")\n"));

    // The banner is printed before the search for a source, so a run that finds nothing still
    // shows it.
    const std::string banner =
        "Veltrix Network Server (" + CoreRadioServerManager::GetVersionText() + ")\n\n";
    // An empty argument list behaves like "--server" alone, and the last row adds options that do
    // not change the outcome.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--server"}, {}, {"--hwser=1234", "--port=60000"}}) {
        const Outcome run = RunServer(root, arguments);
        EXPECT_EQ(run.status, 1) << Shown(arguments);
        EXPECT_EQ(run.out, banner + "No streamable source found\n") << Shown(arguments);
        EXPECT_EQ(run.err, "") << Shown(arguments);
    }
}

// What is shown is what the server runs with: a value outside its range falls back to the default
// with one line naming both, a client limit of 0 shows the eight it means, and a recording shows
// its own rate and centre.
TEST_F(ServerManager, SettingsAreShownAsAppliedWithRangesFallingBackWithOneLineEach) {
    const std::string recording = Recording();
    // The block for IFAGC switched on with its default values. When it is off, the single line
    // "IFAGC Mode: Disabled" takes the place of all six.
    const std::string agcOn =
        "IFAGC Mode: Enabled\n"
        "IFAGC SetPoint: -30 dBFS\n"
        "IFAGC Attack: 500 ms\n"
        "IFAGC Decay: 500 ms\n"
        "IFAGC Decay Delay: 200 ms\n"
        "IFAGC Decay Threshold: 5 dB\n";
    // Everything after the IFAGC lines with no options given. The last line is a marker that
    // block() replaces, so this text does not match any output as it stands. Rows cut it at words
    // such as "PPM" or "Hardware", so renaming a line here can break the rows that search for it.
    const std::string tail =
        "Bias-T Disabled\n"
        "Antenna: 0\n"
        "RF Notch Disabled\n"
        "DAB Notch Disabled\n"
        "Hardware Control: 1st Client can control the hardware\n"
        "Maximum number of clients: 8\n"
        "Maximum number of clients per address: 4\n"
        "PPM Correction: 0\n"
        "Full IQ: Allowed\n"
        "Audio mode: Allowed\n"
        "Virtual Receivers (VRXs): Allowed\n"
        "Login: required?\n";
    // Joins the three parts and turns the login marker into "Login: not required", the state
    // without an accounts file. Rows that write their own ending must carry the same marker or the
    // final line itself.
    auto block = [&](const std::string& head, const std::string& agc, const std::string& rest) {
        std::string text = head + agc + rest;
        const size_t mark = text.find("Login: required?\n");
        if (mark != std::string::npos) {
            text.replace(mark, std::string("Login: required?\n").size(), "Login: not required\n");
        }
        return text;
    };
    // The recording's own rate, whatever was asked for.
    const std::string head =
        "Sample Rate: 0.25 MSPS\n"
        "Center Frequency: 100 MHz\n"
        "IF Gain Reduction: 40 dB\n"
        "LNA State: 0\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
        // Rows without a warning leave this out. The comparison is then with the empty string, so
        // an unexpected warning fails the row.
        std::string err = {};
    };
    // Swaps the two "Maximum" lines of the default tail for others. It keeps the text up to the
    // first "Maximum" and goes on from "PPM", so the lines passed in must cover both limits.
    const auto limits = [&](const std::string& lines) {
        return block(head, agcOn,
                     tail.substr(0, tail.find("Maximum")) + lines + tail.substr(tail.find("PPM")));
    };
    // Without a valid --max-clients-per-address, one address gets half the client limit rounded
    // down: 8 gives 4, 6 gives 3 and 3 gives 1. A valid value is cut to the client limit, so 6
    // with two clients becomes 2. Warnings come in the manager's own order and not that of the
    // command line: --lnastate is named before --ifgr although it is given after it. The idle and
    // session lines appear when their options are given, even with 0.
    const std::vector<Case> cases{
        {{}, block(head, agcOn, tail)},
        {{"--ifagc=0"}, block(head, "IFAGC Mode: Disabled\n", tail)},
        // Only 1 switches on.
        {{"--ifagc=2", "--biast=2", "--rfnotch=1", "--dabnotch=1"},
         block(head, "IFAGC Mode: Disabled\n",
               "Bias-T Disabled\nAntenna: 0\nRF Notch Enabled\nDAB Notch Enabled\n" +
                   tail.substr(tail.find("Hardware")))},
        // A recording keeps the centre it was made at, whatever was asked for.
        {{"--samplerate=2048000", "--centerfrequency=0x5F5E100", "--ifgr=60", "--lnastate=-1"},
         block("Sample Rate: 0.25 MSPS\nCenter Frequency: 100 MHz\nIF Gain Reduction: 40 dB\nLNA State: 0\n",
               agcOn, tail),
         "Warning: --lnastate=-1 is outside 0 to 2147483647; using 0\n"
         "Warning: --ifgr=60 is outside 20 to 59; using 40\n"},
        {{"--centerfrequency=0144", "--ifgr=20", "--lnastate=7", "--setpoint=-19"},
         block("Sample Rate: 0.25 MSPS\nCenter Frequency: 100 MHz\nIF Gain Reduction: 20 dB\nLNA State: 7\n",
               agcOn, tail),
         "Warning: --setpoint=-19 is outside -72 to -20; using -30\n"},
        {{"--centerfrequency=tune", "--ifgr=59", "--setpoint=-72", "--agc-attack=1001", "--agc-decay=0",
          "--agc-decay-delay=1000", "--agc-decay-threshold=21"},
         block("Sample Rate: 0.25 MSPS\nCenter Frequency: 100 MHz\nIF Gain Reduction: 59 dB\nLNA State: 0\n",
               "IFAGC Mode: Enabled\nIFAGC SetPoint: -72 dBFS\nIFAGC Attack: 500 ms\nIFAGC Decay: 0 ms\n"
               "IFAGC Decay Delay: 1000 ms\nIFAGC Decay Threshold: 5 dB\n",
               tail),
         "Warning: --agc-attack=1001 is outside 0 to 1000; using 500\n"
         "Warning: --agc-decay-threshold=21 is outside 0 to 20; using 5\n"},
        {{"--antenna=3", "--max-clients=9", "--exclusive", "--no-fulliq", "--no-compact", "--no-vrxs",
          "--ppm=1.5", "--idle-timeout=0", "--session-limit=-1"},
         block(head, agcOn,
               "Bias-T Disabled\nAntenna: 0\nRF Notch Disabled\nDAB Notch Disabled\n"
               "Hardware Control: Server has exclusive control over hardware\n"
               "Maximum number of clients: 8\nMaximum number of clients per address: 4\nPPM Correction: "
               "1.5\nFull IQ: Not allowed\nAudio mode: Not allowed\n"
               "Virtual Receivers (VRXs): Not allowed\nIdle Timeout: 0 minute(s)\n"
               "Session Time Limit 4294967295 minutes(s)\nLogin: required?\n"),
         "Warning: --antenna=3 is outside 0 to 2; using 0\n"
         "Warning: --max-clients=9 is outside 0 to 8; using 8\n"},
        // The spellings the help text uses.
        {{"--nofulliq", "--nocompact"},
         block(head, agcOn,
               tail.substr(0, tail.find("Full IQ")) + "Full IQ: Not allowed\nAudio mode: Not allowed\n" +
                   tail.substr(tail.find("Virtual")))},
        {{"--no-audiomode"},
         block(head, agcOn,
               tail.substr(0, tail.find("Audio mode")) + "Audio mode: Not allowed\n" +
                   tail.substr(tail.find("Virtual")))},
        // Given twice: the last counts; 0 clients is no limit, which is the eight the server takes.
        {{"--antenna=1", "--antenna=2", "--max-clients=0"},
         block(head, agcOn,
               "Bias-T Disabled\nAntenna: 2\nRF Notch Disabled\nDAB Notch Disabled\n"
               "Hardware Control: 1st Client can control the hardware\nMaximum number of clients: 8\n"
               "Maximum number of clients per address: 4\n" +
                   tail.substr(tail.find("PPM")))},
        {{"--max-clients=-1"},
         block(head, agcOn, tail),
         "Warning: --max-clients=-1 is outside 0 to 8; using 8\n"},
        {{"--max-clients=3"},
         limits("Maximum number of clients: 3\nMaximum number of clients per address: 1\n")},
        {{"--max-clients-per-address=6"},
         limits("Maximum number of clients: 8\nMaximum number of clients per address: 6\n")},
        // One address never holds more than the server takes.
        {{"--max-clients=2", "--max-clients-per-address=6"},
         limits("Maximum number of clients: 2\nMaximum number of clients per address: 2\n")},
        {{"--max-clients=6", "--max-clients-per-address=9"},
         limits("Maximum number of clients: 6\nMaximum number of clients per address: 3\n"),
         "Warning: --max-clients-per-address=9 is outside 1 to 8; using 3\n"},
        {{"--max-clients-per-address", "0"},
         block(head, agcOn, tail),
         "Warning: --max-clients-per-address=0 is outside 1 to 8; using 4\n"},
    };
    for (const Case& c : cases) {
        // A new free port for each run keeps one case from depending on how soon the last one's
        // port can be used again.
        std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                           "--port=" + std::to_string(FreePort())};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CoreRadio root;
        Outcome outcome;
        {
            // The scope holds the run alone, so the signal is cleared and the mask restored before
            // the checks and before the next case raises its own SIGTERM.
            PendingStop stop;
            outcome = RunServer(root, arguments);
        }
        // A stop by SIGTERM counts as a normal end, unlike the lost device further down, which
        // gives status 1.
        EXPECT_EQ(outcome.status, 0) << Shown(arguments);
        EXPECT_EQ(outcome.err, c.err) << Shown(arguments);
        EXPECT_EQ(SettingsBlock(outcome.out), c.expected) << Shown(arguments);
        EXPECT_THAT(outcome.out, HasSubstr("Listening on IP address: 127.0.0.1\n")) << Shown(arguments);
        // The recording stands in for a front end: no streamable-source check.
        EXPECT_THAT(outcome.out, Not(HasSubstr("No streamable source found")));
        // SIGTERM is no Ctrl-C: it stops the server without that line.
        EXPECT_THAT(outcome.out, Not(HasSubstr("CTRL-C pressed")));
        EXPECT_EQ(root.GetServer(1), nullptr) << "the server is destroyed before the run returns";
    }
}

TEST_F(ServerManager, ARecordingShowsTheCentreItWasMadeAt) {
    // The recording's centre differs from the one asked for below. In the settings test above both
    // are 100 MHz where a number is given (0x5F5E100 is 100000000), so that test alone could not
    // tell which of the two is shown.
    const std::string recording = Recording(7'000'000);
    CoreRadio root;
    Outcome outcome;
    {
        PendingStop stop;
        outcome = RunServer(root, {"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                   "--port=" + std::to_string(FreePort()), "--centerfrequency=100000000"});
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(SettingsBlock(outcome.out), StartsWith("Sample Rate: 0.25 MSPS\nCenter Frequency: 7 MHz\n"));
}

TEST_F(ServerManager, PortsOutsideTheirRangeListenOnTheDefaultSayingSoAndTheAnyAddressIsNamed) {
    const std::string recording = Recording();
    // 1023 and 65536 lie directly outside the accepted range of 1024 to 65535. They are numbers,
    // so they bring a warning and the default port, not the parser's error that --port=abc gets.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"--port=1023", "Listening on Port: 50000\n"},  {"--port=80", "Listening on Port: 50000\n"},
        {"--port=65536", "Listening on Port: 50000\n"}, {"--port=70000", "Listening on Port: 50000\n"},
        {"--port=0", "Listening on Port: 50000\n"},
    };
    for (const auto& [port, expected] : cases) {
        CoreRadio root;
        // An address that cannot be listened on keeps the default port free for others.
        const Outcome outcome =
            RunServer(root, {"--server", "--iqfile=" + recording, "--ip=0.0.0.0.0", port});
        // The listening lines are printed before the socket is opened, so they appear even though
        // this address then fails. That failure also ends the run by itself, which is why no
        // PendingStop is needed here.
        EXPECT_THAT(outcome.out, HasSubstr("Listening on IP address: 0.0.0.0.0\n" + expected + "\n")) << port;
        // Not a loopback address, and no accounts: the operator is told that anyone may tune.
        EXPECT_EQ(
            outcome.err,
            "Warning: " + port +
                " is outside 1024 to 65535; using 50000\n"
                "Warning: anyone who reaches 0.0.0.0.0 can tune, switch the bias-T and stream; add an "
                "account "
                "to users.cfg to require a login\nFailed to start server: cannot listen on port 50000 of "
                "0.0.0.0.0 (in use, or an address this machine does not have)\n")
            << port;
        EXPECT_EQ(outcome.status, 1) << port;
        EXPECT_THAT(outcome.out, Not(HasSubstr("Server started")));
        EXPECT_EQ(root.GetServer(1), nullptr);
    }
    CoreRadio root;
    const Outcome any =
        RunServer(root, {"--server", "--iqfile=" + recording, "--ip=0.0.0.0", "--port", "--ip"});
    // --port takes the following "--ip" as its value. That is no number, so the run fails however
    // usable the address is.
    EXPECT_EQ(any.status, 1);
    // An option's value may look like an option.
    const Outcome odd =
        RunServer(root, {"--server", "--iqfile=" + recording, "--ip", "--port", "--port=1024"});
    // --ip takes "--port" as its address, and the separate --port=1024 is still read as an option.
    // 1024 is the lowest port accepted, so it is used without falling back to 50000.
    EXPECT_THAT(odd.out, HasSubstr("Listening on IP address: --port\nListening on Port: 1024\n"));
    // Compares the end alone; the newline in front requires that other lines come before it.
    EXPECT_THAT(odd.err,
                ::testing::EndsWith("\nFailed to start server: cannot listen on port 1024 of --port (in "
                                    "use, or an address this machine does not have)\n"));
    EXPECT_EQ(odd.status, 1);
}

TEST_F(ServerManager, APortInUseFailsToStartAndTheServerIsClosedAndDestroyed) {
    const std::string recording = Recording();
    // Holds a loopback port for the whole of the first run, so that the server's own attempt to
    // listen there must fail.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero, which lets the system choose a free port; getsockname below
    // reads back which one it was.
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof(address);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    CoreRadio root;
    const Outcome outcome =
        RunServer(root, {"--server", "--iqfile=" + recording, "--ip=127.0.0.1", "--port=" + port});
    // Closed only after the run has returned, since an earlier close would free the port and let
    // the server start and block.
    close(holder);
    EXPECT_EQ(outcome.status, 1) << outcome.out;
    // The whole error text is compared, so this also shows that a loopback address brings no
    // warning about anyone being able to tune.
    EXPECT_EQ(outcome.err, "Failed to start server: cannot listen on port " + port +
                               " of 127.0.0.1 (in use, or an address this machine does not have)\n");
    EXPECT_THAT(outcome.out, Not(HasSubstr("Server started")));
    EXPECT_THAT(outcome.out, Not(HasSubstr("Press CTRL-C")));
    EXPECT_EQ(root.GetServer(1), nullptr);

    // The port is free again by now, but the missing recording ends the run before the settings
    // are shown or anything listens.
    const Outcome missing =
        RunServer(root, {"--server", "--iqfile=" + (Home().Path() / "none.wav").string(), "--port=" + port});
    EXPECT_EQ(missing.err,
              "Cannot serve recording " + (Home().Path() / "none.wav").string() + ": no such file\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(SettingsBlock(missing.out), "");
    EXPECT_EQ(root.GetServer(1), nullptr);
}

TEST_F(ServerManager, ARecordingThatCannotBeServedIsNamedWithItsReasonBeforeAnythingListens) {
    namespace fs = std::filesystem;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        fs::path path = Home().Path() / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // A float header over 16-bit pairs, and half a second of good pairs.
    const auto header = [](uint16_t tag, uint16_t align, uint16_t bits, uint32_t dataBytes,
                           uint16_t channels = 2) {
        std::string b = "RIFF";
        // Appends the lowest `bytes` bytes of v, least significant first, as RIFF files store
        // numbers. For example, 250000 is 0x3D090 and is written as 90 D0 03 00.
        const auto put = [&b](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
            }
        };
        // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the format
        // chunk and 8 of the data chunk's head make 36, and the samples come on top.
        put(36 + dataBytes, 4);
        b += "WAVEfmt ";
        put(16, 4);
        put(tag, 2);
        put(channels, 2);
        put(250000, 4);
        // Bytes per second: 250000 frames of 4 bytes give 1000000.
        put(250000ull * align, 4);
        put(align, 2);
        put(bits, 2);
        b += "data";
        put(dataBytes, 4);
        b.append(dataBytes, '\0');
        return b;
    };
    const fs::path loop = Home().Path() / "loop.wav";
    // The link's target is its own name, so following it ends in the system's limit on symbolic
    // links and not in a missing file.
    fs::create_symlink(loop.filename(), loop);
    fs::create_directories(Home().Path() / "folder.wav");
    struct Row {
        fs::path path;
        std::string reason;
    };
    // Each file is meant to fail for one reason alone. At 4 bytes a pair and 250000 pairs a
    // second, short.wav holds 125000 pairs, half a second. float16.wav and nochannels.wav declare
    // data for a full second, so their length is not what is reported.
    std::vector<Row> rows = {
        {Home().Path() / "missing.wav", "no such file"},
        {loop, "too many levels of symbolic links"},
        {Home().Path() / "folder.wav", "a folder, not a file"},
        {write("notes.wav", "just some text\n"), "not a WAV IQ file"},
        {write("short.wav", header(1, 4, 16, 4 * 125000)), "shorter than one second"},
        {write("float16.wav", header(3, 4, 16, 4 * 250000)),
         "unsupported sample format (IEEE float with 16 bits per sample, block align 4)"},
        {write("nochannels.wav", header(1, 4, 16, 4 * 250000, 0)),
         "not a WAV IQ file (0 channels, IQ needs 2)"},
    };
    // Root reads a file of any mode: that row needs an ordinary account.
    if (::geteuid() != 0) {
        // A valid recording of 1.2 seconds, so that the file mode is the one thing in the way. The
        // mode is taken away after writing, as the file could not be opened for writing
        // afterwards.
        const fs::path locked = write("locked.wav", header(1, 4, 16, 4 * 300000));
        fs::permissions(locked, fs::perms::none);
        rows.push_back({locked, "permission denied"});
    }
    for (const Row& row : rows) {
        CoreRadio root;
        const Outcome outcome = RunServer(root, {"--server", "--iqfile=" + row.path.string(),
                                                 "--ip=127.0.0.1", "--port=" + std::to_string(FreePort())});
        EXPECT_EQ(outcome.status, 1) << row.path;
        EXPECT_EQ(outcome.err, "Cannot serve recording " + row.path.string() + ": " + row.reason + "\n");
        // The reason must come before the listening lines, so an operator does not read an address
        // that was never opened.
        EXPECT_THAT(outcome.out, Not(HasSubstr("Listening"))) << row.path;
        EXPECT_THAT(outcome.out, Not(HasSubstr("Server started"))) << row.path;
        EXPECT_EQ(root.GetServer(1), nullptr) << row.path;
    }
}

// A root whose recordings are synthetic sources, one at a time, that the test can disconnect.
class DisconnectingRoot : public CoreRadio {
public:
    // Written by the thread that runs the server and read by the test's second thread, hence
    // atomic.
    std::atomic<veltrix::testing::SyntheticIqSource*> source{nullptr};

protected:
    // Replaces the recording source alone; other kinds still come from the engine. It is also why
    // the test can pass "unplugged", a name for which it makes no file.
    ICoreRadioSource* CreateSource(const std::string& kind, uint32_t option) override {
        if (kind != "FILE") {
            return CoreRadio::CreateSource(kind, option);
        }
        veltrix::testing::SyntheticIqSource::Config config;
        config.sampleRate = 250000.0;
        config.realTime = true;
        auto* made = new veltrix::testing::SyntheticIqSource(config, [](complex_t* samples, uint32_t count) {
            // A constant level is enough, since the test looks at how the server stops and not at
            // what it streams.
            std::fill(samples, samples + count, complex_t{0.01f, 0.0f});
        });
        // Published before the source is handed over, so the pointer is set by the time a server
        // using it reports that it has started.
        source = made;
        return made;
    }
};

TEST_F(ServerManager, ALostDeviceStopsTheServerInOrderAndEndsWithStatusOne) {
    DisconnectingRoot root;
    std::atomic<bool> done{false};
    // RunServer blocks this thread until the server stops, so the disconnect has to come from
    // another one.
    std::thread unplug([&] {
        // Once the server runs, the device goes away.
        veltrix::testing::WaitUntil(
            [&] {
                // Ends the wait early when the run has already returned, for example because the
                // start failed. Without it the join below could take the full 60 seconds.
                if (done) {
                    return true;
                }
                // Null until the server has been created, and a cast of null stays null, so
                // polling may begin before the run has made anything.
                auto* server = dynamic_cast<CoreRadioNetworkServer*>(root.GetServer(1));
                return server != nullptr && server->IsStarted();
            },
            std::chrono::seconds(60));
        // Skipped when the run is already over or no source was made. After a wait that timed out
        // it still disconnects, which gives a stuck run a reason to end.
        if (!done && root.source.load() != nullptr) {
            root.source.load()->RaiseDisconnect(1);
        }
    });
    const Outcome outcome = RunServer(
        root, {"--server", "--iqfile=unplugged", "--ip=127.0.0.1", "--port=" + std::to_string(FreePort())});
    done = true;
    // Joined before the checks and before root is destroyed: the thread uses root by reference,
    // and destroying a joinable std::thread ends the program.
    unplug.join();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.out, HasSubstr("Server started\nPress CTRL-C to stop the server\n"));
    EXPECT_THAT(outcome.err, HasSubstr("The device was lost"));
    EXPECT_EQ(root.GetServer(1), nullptr);
}

// The receiver cap: by default what the usable cores keep in real time, else the option's value,
// with the share kept for each client shown; a value out of range is named with the one used.
TEST_F(ServerManager, TheReceiverCapFitsTheCoresUnlessTheOptionSetsItAndAValueOutOfRangeIsNamed) {
    const std::string recording = Recording();
    // The expected numbers are worked out from this machine's core count, so the test does not
    // depend on where it runs.
    const uint32_t cores = ClientSessionLimits::UsableCores();
    // Four receivers for each core, up to 256: 2 cores give 8, and from 64 cores on the limit
    // holds.
    const uint32_t fitted = std::min(256u, 4 * cores);
    // The share for each client is the cap divided by the default eight clients, kept within 1 to
    // 16. One core gives 4 / 8 = 0, raised to 1; 64 cores give 256 / 8 = 32, lowered to 16.
    const std::string byDefault = "Maximum number of receivers: " + std::to_string(fitted) +
                                  " (4 for each of " + std::to_string(cores) + " usable core(s)), " +
                                  std::to_string(std::clamp(fitted / 8, 1u, 16u)) + " kept for each client\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    // With the option set, the text about cores disappears and the share follows the given client
    // limit: 12 receivers for 3 clients keep 4 each, while 256 for one client stop at 16. 0 and
    // 257 lie directly outside the range and bring back the default line unchanged.
    const std::vector<Case> cases{
        {{}, byDefault, ""},
        {{"--max-receivers=12", "--max-clients=3"},
         "Maximum number of receivers: 12, 4 kept for each client\n",
         ""},
        {{"--max-receivers=256", "--max-clients=1"},
         "Maximum number of receivers: 256, 16 kept for each client\n",
         ""},
        {{"--max-receivers=0"},
         byDefault,
         "Warning: --max-receivers=0 is outside 1 to 256; using " + std::to_string(fitted) +
             ", the default for " + std::to_string(cores) + " usable core(s)\n"},
        {{"--max-receivers=257"},
         byDefault,
         "Warning: --max-receivers=257 is outside 1 to 256; using " + std::to_string(fitted) +
             ", the default for " + std::to_string(cores) + " usable core(s)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                           "--port=" + std::to_string(FreePort())};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CoreRadio root;
        Outcome outcome;
        {
            PendingStop stop;
            outcome = RunServer(root, arguments);
        }
        EXPECT_EQ(outcome.status, 0) << Shown(arguments);
        // Joining the two texts also checks the order: the receiver line stands directly before
        // "Server started".
        EXPECT_THAT(outcome.out, HasSubstr(c.out + "Server started\n")) << Shown(arguments);
        EXPECT_EQ(outcome.err, c.err) << Shown(arguments);
    }
    CoreRadio root;
    // A value that is no number stops the run with the parser's error, whereas a number out of
    // range falls back to the default. No address or port is given, because the run ends before it
    // would need them.
    const Outcome invalid = RunServer(root, {"--server", "--iqfile=" + recording, "--max-receivers=many"});
    EXPECT_EQ(invalid.status, 1);
    EXPECT_EQ(invalid.err, "Error: invalid value for --max-receivers.\n");
}

}  // namespace

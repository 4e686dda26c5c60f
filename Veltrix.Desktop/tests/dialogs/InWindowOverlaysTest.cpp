// The in-window message and login boxes on the real main window over the real engine: each box is
// raised, read and answered, and the pane takes the pointer again afterwards. Then the program
// against this project's own server on 127.0.0.1: the login through the box and through the
// stored credentials, refused logins, a server lost while listening, and a server not trusted.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QQuickItem>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "DialogsEngineSupport.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"
#include "testing/FreePort.h"
#include "testing/LoopbackTestSocket.h"
#include "testing/ProtocolTestClient.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

extern char** environ;

namespace overlays_test {

using namespace dialogs_test;
namespace fs = std::filesystem;

constexpr int kServerWaitMs = 120000;
constexpr double kToneHz = 1000.0;

RadioDeviceController& PathOf(App& app) {
    return *dynamic_cast<RadioDeviceController*>(app.MainPane()->RadioDeviceController());
}

bool OverlayShown(App& app) {
    auto* overlay = Item(app.Window(), "Overlay");
    return overlay && overlay->isVisible();
}

// The message as the user reads it: the text before the link, the link, the text after.
QString MessageText(App& app) {
    return Text(app.Window(), "MessageBoxTextBeforeUrl") + Text(app.Window(), "MessageBoxLink") +
           Text(app.Window(), "MessageBoxTextAfterUrl");
}

// The program opens maximized on a first start, which on the offscreen platform is a screen so
// narrow that the device list moves into the tool bar's overflow menu; these checks click it in
// the bar.
bool ShowWide(App& app) {
    const QSize wide(1280, 800);
    app.Window()->showNormal();
    app.Window()->resize(wide);
    return QTest::qWaitFor([&] { return app.Window()->size() == wide && Item(app.Window(), "DeviceList"); },
                           kWaitMs);
}

bool WaitForMessage(App& app, const QString& title) {
    return QTest::qWaitFor(
        [&] { return OverlayShown(app) && Text(app.Window(), "MessageBoxTitle") == title; }, kServerWaitMs);
}

// A click on the pane's device list opens the list: the pane has the pointer again.
void ExpectThePaneTakesAClick(App& app) {
    auto* list = Item(app.Window(), "DeviceList");
    ASSERT_NE(list, nullptr);
    auto* popup = list->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    Click(app.Window(), "DeviceList");
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("visible").toBool(); }, kWaitMs));
    QTest::keyClick(app.Window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs));
}

int DeviceIndex(RadioDeviceController& path, const std::string& name) {
    const auto devices = path.Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].DisplayName().value_or("") == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Refreshes the list and chooses the entry of that name in the pane, as the user does.
void Choose(App& app, const std::string& name) {
    auto& path = PathOf(app);
    path.RefreshDeviceList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kServerWaitMs));
    const int index = DeviceIndex(path, name);
    ASSERT_GE(index, 0) << name;
    app.MainPane()->SetSelectedDeviceIndex(index);
    ASSERT_EQ(app.MainPane()->SelectedDeviceIndex(), index);
}

// How far the tone stands above the rest of the audio in the last second played.
double LastSecondToneMarginDb(const veltrix::testing::TempHome& home) {
    const auto wav = home.ReadAlsaWav();
    constexpr size_t kSecond = 48000;
    if (wav.frames < 2 * kSecond) {
        return -std::numeric_limits<double>::infinity();
    }
    const auto channel = wav.Channel(0);
    const std::span<const float> audio(channel.data() + wav.frames - kSecond, kSecond);
    const double tone = veltrix::testing::ToneLevelDb(audio, 48000.0, kToneHz);
    double margin = std::numeric_limits<double>::infinity();
    for (const double other : {300.0, 600.0, 1500.0, 2000.0, 2500.0, 3000.0}) {
        margin = std::min(margin, tone - veltrix::testing::ToneLevelDb(audio, 48000.0, other));
    }
    return margin;
}

// Listens in AM, as the station is sent, and waits until its tone plays clearly; gives the
// margin heard last.
double WaitForTheTone(RadioDeviceController& path, const veltrix::testing::TempHome& home) {
    path.SetDemodulator(Demodulator::AM);
    double margin = -std::numeric_limits<double>::infinity();
    // A time-out leaves the last margin for the caller to report.
    [[maybe_unused]] const bool heard = QTest::qWaitFor(
        [&] {
            margin = LastSecondToneMarginDb(home);
            return margin >= 30.0;
        },
        kServerWaitMs);
    return margin;
}

// An AM station with a 1 kHz tone at the centre of a recording the server plays on repeat.
fs::path WriteStation(const fs::path& path) {
    constexpr double kRate = 512000;
    veltrix::testing::SignalGenerator generator(kRate);
    generator.AddAm(0.0, 0.3, kToneHz, 0.6);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    options.centreFrequencyHz = 100'000'000;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(static_cast<size_t>(kRate / 10));
    for (int i = 0; i < 20; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

// Veltrix.Desktop --server on 127.0.0.1, started in its folder (which holds users.cfg) with a
// HOME of its own, where it keeps its key. Output goes to a file that the test reads.
class ServerRun {
public:
    ServerRun(const fs::path& folder, const fs::path& home, const fs::path& recording, uint16_t port,
              std::vector<std::string> extra = {})
        : folder_(folder), home_(home), recording_(recording), port_(port), extra_(std::move(extra)) {}
    ~ServerRun() { Kill(); }

    // False when it did not come up.
    bool Start() {
        Kill();
        const std::string log = (folder_ / "server.log").string();
        std::vector<std::string> arguments{VELTRIX_DESKTOP, "--server", "--iqfile=" + recording_.string(),
                                           "--ip=127.0.0.1", "--port=" + std::to_string(port_)};
        arguments.insert(arguments.end(), extra_.begin(), extra_.end());
        std::vector<std::string> environment{"HOME=" + home_.string(), "ASAN_OPTIONS=detect_leaks=0"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0 &&
                entry.rfind("DISPLAY=", 0) != 0) {
                environment.push_back(entry);
            }
        }
        std::vector<char*> argv;
        for (auto& a : arguments) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) {
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out, 1);
            dup2(out, 2);
            if (chdir(folder_.c_str()) != 0) {
                _exit(127);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out);
        return pid_ > 0 && QTest::qWaitFor([&] { return Output().find("Press CTRL-C") != std::string::npos; },
                                           kServerWaitMs);
    }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    std::string Output() const {
        std::ifstream in(folder_ / "server.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Count(const std::string& what) const {
        const std::string text = Output();
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    }
    // Whether every client the server took has gone, as its log says.
    bool Idle() const { return Count("Client connected") == Count("Client disconnected"); }
    fs::path PublicKey() const { return home_ / ".veltrix" / "server-key.pub.pem"; }
    // The fingerprint the server printed at start ("Server key: SHA256:...").
    std::string Fingerprint() const {
        const std::string out = Output();
        const size_t at = out.find("Server key: ");
        return at == std::string::npos ? std::string{}
                                       : out.substr(at + 12, out.find(' ', at + 12) - at - 12);
    }

private:
    fs::path folder_;
    fs::path home_;
    fs::path recording_;
    uint16_t port_;
    std::vector<std::string> extra_;
    pid_t pid_ = -1;
};

// Whether a new listener gets a place: the server greets one it takes and closes on one it has
// no place for.
bool ServerTakesAnotherListener(uint16_t port) {
    veltrix::testing::TestSocket probe(port);
    return probe.connected && !probe.ReceiveSome().empty();
}

// One account, "alice", in the server's folder.
void WriteAccount(const fs::path& folder, const std::string& password) {
    const fs::path path = folder / "users.cfg";
    std::ofstream(path, std::ios::binary) << R"({"users":[{"user":"alice","password":")" << password
                                          << R"(","session_limit":0,"idle_limit":0,"id":1}]})";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// The server as a stored entry of the Remote Devices editor; with a login for it when given.
void StoreServer(veltrix::ICoreRadioBackend& backend, uint16_t port, const QString& user = {},
                 const QString& password = {}) {
    ServerListEditorViewModel editor(backend);
    if (editor.Servers().empty()) {
        editor.AddServer();
        editor.SetDisplayName(QStringLiteral("Local"));
        editor.IPHostnameTextChanged(QStringLiteral("127.0.0.1"));
        editor.PortTextChanged(QString::number(port));
    }
    editor.SetSelectedServerIndex(0);
    if (!user.isEmpty()) {
        editor.SetTolvanN(true);
        editor.SetUserName(user);
        editor.SetPassword(password);
    }
    ASSERT_TRUE(editor.SaveConfigFile());
}

// Types the login into the box and presses its Ok.
void LogIn(App& app, const QString& user, const QString& password) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* ok = Item(app.Window(), "LoginOk");
            return OverlayShown(app) && ok && ok->isVisible();
        },
        kServerWaitMs));
    Type(app.Window(), "LoginUsername", user);
    Type(app.Window(), "LoginPassword", password);
    Click(app.Window(), "LoginOk");
}

}  // namespace overlays_test

using namespace overlays_test;

TEST(InWindowOverlays, EachBoxIsShownReadAndAnsweredAndThePaneTakesTheNextClick) {
    auto& engine = Engine::Instance();
    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));
    const int file = DeviceIndex(path, "IQ File");
    ASSERT_GE(file, 0);
    const fs::path corrupt = engine.Home().File("corrupt.wav");
    std::ofstream(corrupt, std::ios::binary) << "RIFF\x24\0\0\0WAVEnot a recording at all";
    // A recording nobody can open: the tests may run as root, who reads a file of any mode, so the
    // name is a link that leads to itself. And a folder that carries a recording's name.
    const fs::path unreadable = engine.Home().File("unreadable.wav");
    fs::remove(unreadable);
    fs::create_symlink(unreadable.filename(), unreadable);
    const fs::path folder = engine.Home().File("folder.wav");
    fs::create_directories(folder);
    // Half a second of 16-bit pairs: a recording must last a second.
    const fs::path shortRecording = engine.Home().File("short.wav");
    {
        veltrix::testing::IqWavOptions options;
        options.sampleRate = 250000;
        veltrix::testing::WriteIqWav(shortRecording.string(), options,
                                     std::vector<complex_t>(125000, complex_t{0.1f, 0.0f}));
    }
    // A path longer than the window is wide.
    fs::path deepMissing = engine.Home().Path();
    for (int i = 0; i < 12; ++i) {
        deepMissing /= "recordings-of-the-long-winter-" + std::to_string(i);
    }
    deepMissing /= "missing.wav";
    // What the window and standard error must say of a refused recording: its name and why.
    const auto named = [](const fs::path& recording, const char* reason) {
        return QString::fromStdString(recording.string() + ": " + reason);
    };
    const QString trustedFolder =
        QString::fromStdString((fs::path(engine.Backend().GetSettingsPath()) / "trusted-servers").string());

    struct Row {
        const char* name;
        std::function<void()> raise;
        QString title;
        QStringList says;
        // Refused recordings: the line standard error must carry.
        QString error = {};
    };
    const auto open = [&](const fs::path& recording) {
        return [&path, file, recording] {
            path.SetIQFilename(recording.string());
            path.Start(file);
        };
    };
    const std::vector<Row> rows{
        {"open failure",
         open(corrupt),
         "Open Failed",
         {"File format is invalid", named(corrupt, "not a WAV IQ file")},
         "Cannot open recording " + named(corrupt, "not a WAV IQ file")},
        {"unreadable recording",
         open(unreadable),
         "Open Failed",
         {"File I/O error", named(unreadable, "too many levels of symbolic links")},
         "Cannot open recording " + named(unreadable, "too many levels of symbolic links")},
        {"folder named as a recording",
         open(folder),
         "Open Failed",
         {"File I/O error", named(folder, "a folder, not a file")},
         "Cannot open recording " + named(folder, "a folder, not a file")},
        {"recording deep in folders",
         open(deepMissing),
         "Open Failed",
         {"File I/O error", "missing.wav:\nno such file"},
         "Cannot open recording " + named(deepMissing, "no such file")},
        {"recording shorter than a second",
         open(shortRecording),
         "Open Failed",
         {"File format is invalid", named(shortRecording, "shorter than one second")},
         "Cannot open recording " + named(shortRecording, "shorter than one second")},
        {"disconnect", [&] { path.OnDeviceDisconnectedReady(0); }, "Disconnect", {"Device was disconnected"}},
        {"untrusted server",
         [&] { path.OnDeviceDisconnectedReady(veltrix::ICoreRadioBackend::kDisconnectServerNotTrusted); },
         "Disconnect",
         {"The server is not trusted", "server-key.pub.pem", trustedFolder}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::testing::internal::CaptureStderr();
        row.raise();
        const bool shown = WaitForMessage(app, row.title);
        const std::string error = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shown) << Text(app.Window(), "MessageBoxTitle").toStdString();
        if (!row.error.isEmpty()) {
            EXPECT_NE(error.find(row.error.toStdString() + "\n"), std::string::npos) << error;
        }
        // However long the text, the box stays inside the window.
        if (auto* panel = Item(app.Window(), "MessageBoxPanel")) {
            const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            EXPECT_GE(box.left(), 0.0);
            EXPECT_LE(box.right(), app.Window()->width()) << box.width();
        }
        std::cout << "[ message  ] " << row.name << ": " << MessageText(app).toStdString() << "\n";
        for (const QString& part : row.says) {
            EXPECT_TRUE(MessageText(app).contains(part)) << MessageText(app).toStdString();
        }
        EXPECT_EQ(Text(app.Window(), "MessageBoxOk"), QStringLiteral("Dismiss"));
        // While the box shows, the pane behind it takes neither clicks nor keys.
        auto* list = Item(app.Window(), "DeviceList");
        const QPointF listCentre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        const int selected = app.MainPane()->SelectedDeviceIndex();
        QTest::mouseClick(app.Window(), Qt::LeftButton, Qt::NoModifier, listCentre.toPoint());
        QTest::keyClick(app.Window(), Qt::Key_Space);
        QTest::keyClick(app.Window(), Qt::Key_Down);
        EXPECT_FALSE(list->property("popup").value<QObject*>()->property("visible").toBool());
        EXPECT_EQ(app.MainPane()->SelectedDeviceIndex(), selected);
        EXPECT_TRUE(OverlayShown(app)) << "a key answered the box";
        Click(app.Window(), "MessageBoxOk");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
        EXPECT_FALSE(path.Started());
        ExpectThePaneTakesAClick(app);
    }

    // After the refused files, a good recording plays with no restart of the program.
    path.SetIQFilename(WriteStation(engine.Home().File("good.wav")).string());
    path.Start(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kWaitMs)) << MessageText(app).toStdString();
    EXPECT_FALSE(OverlayShown(app));
    path.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));

    // The login box after a refused login: Ok with empty fields keeps it, Cancel closes it.
    path.OnAuthenticationRequired().Raise(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OverlayShown(app) && Item(app.Window(), "LoginOk"); }, kWaitMs));
    auto* failure = Item(app.Window(), "LoginFailure");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->property("text").toString(), QStringLiteral("Username or password incorrect."));
    Click(app.Window(), "LoginOk");
    QTest::qWait(50);
    EXPECT_TRUE(OverlayShown(app)) << "Ok without a user name or password does nothing";
    Type(app.Window(), "LoginUsername", QStringLiteral("alice"));
    EXPECT_EQ(Text(app.Window(), "LoginUsername"), QStringLiteral("alice"));
    Click(app.Window(), "LoginCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
    EXPECT_FALSE(path.Started());
    ExpectThePaneTakesAClick(app);
}

TEST(InWindowOverlays, StopOnARemoteDeviceGivesTheServersPlaceBackAndStartLogsInAgainUnasked) {
    Engine::PlayToWavFile();
    auto& engine = Engine::Instance();
    veltrix::testing::TempDir serverFolder("veltrix-server");
    veltrix::testing::TempDir serverHome("veltrix-server-home");
    const std::string password = "correct horse battery";
    WriteAccount(serverFolder.Path(), password);
    const uint16_t port = veltrix::testing::FreePort();
    // One place only: the stopped listener is the only one who could hold it.
    ServerRun server(serverFolder.Path(), serverHome.Path(), WriteStation(serverFolder.File("station.wav")),
                     port, {"--max-clients=1"});
    ASSERT_TRUE(server.Start()) << server.Output();
    const fs::path trusted = fs::path(engine.Backend().GetSettingsPath()) / "trusted-servers";
    fs::create_directories(trusted);
    fs::copy_file(server.PublicKey(), trusted / "local.pem", fs::copy_options::overwrite_existing);

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));
    StoreServer(engine.Backend(), port);
    Choose(app, "Local (Compact)");
    Click(app.Window(), "StartStopButton");
    LogIn(app, QStringLiteral("alice"), QString::fromStdString(password));
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << server.Output();
    EXPECT_FALSE(ServerTakesAnotherListener(port)) << "the one place is taken while listening";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Click(app.Window(), "StartStopButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));
        EXPECT_FALSE(path.Opened()) << "Stop ends the session";
        EXPECT_TRUE(QTest::qWaitFor([&] { return ServerTakesAnotherListener(port); }, kServerWaitMs))
            << server.Output();
        // The probe's place is free again only once the server has seen it close, which a loaded
        // machine makes late: a Start before then would find the server full.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Idle(); }, kServerWaitMs)) << server.Output();
        // Start again: the login given for this run is used without a box.
        Click(app.Window(), "StartStopButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << server.Output();
        EXPECT_FALSE(OverlayShown(app));
        const double margin = WaitForTheTone(path, engine.Home());
        EXPECT_GE(margin, 30.0);
        std::cout << "[ figures  ] tone margin after Stop and Start " << round << ": " << margin << " dB\n";
    }
    std::cout << "[ figures  ] server log: " << server.Count("Connection rejected") << " rejected, "
              << server.Count("Login failed") << " failed logins\n";
    EXPECT_EQ(server.Count("Login failed"), 0u);
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));
}

TEST(InWindowOverlays, AServerWithAnAccountIsHeardThroughTheBoxAndTheStoredLoginAndComesBackAfterItWasLost) {
    Engine::PlayToWavFile();
    auto& engine = Engine::Instance();
    ASSERT_EQ(engine.Home().Route(), veltrix::testing::AlsaRoute::PacedWavFile);
    veltrix::testing::TempDir serverFolder("veltrix-server");
    veltrix::testing::TempDir serverHome("veltrix-server-home");
    const std::string password = "correct horse battery";
    WriteAccount(serverFolder.Path(), password);
    const uint16_t port = veltrix::testing::FreePort();
    ServerRun server(serverFolder.Path(), serverHome.Path(), WriteStation(serverFolder.File("station.wav")),
                     port);
    ASSERT_TRUE(server.Start()) << server.Output();
    ASSERT_NE(server.Output().find("Login: required (1 users)"), std::string::npos) << server.Output();
    // As the README asks: the server's public key in the client's trusted-servers folder.
    const fs::path trusted = fs::path(engine.Backend().GetSettingsPath()) / "trusted-servers";
    fs::create_directories(trusted);
    fs::copy_file(server.PublicKey(), trusted / "local.pem", fs::copy_options::overwrite_existing);

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));

    // Through the box: the server asks, the right password plays.
    StoreServer(engine.Backend(), port);
    Choose(app, "Local (Compact)");
    Click(app.Window(), "StartStopButton");
    LogIn(app, QStringLiteral("alice"), QString::fromStdString(password));
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << server.Output();
    EXPECT_FALSE(OverlayShown(app));
    const double throughTheBox = WaitForTheTone(path, engine.Home());
    EXPECT_GE(throughTheBox, 30.0);
    std::cout << "[ figures  ] tone margin after the login box: " << throughTheBox << " dB\n";
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));
    path.Close();

    // Through the stored login: no box at all.
    StoreServer(engine.Backend(), port, QStringLiteral("alice"), QString::fromStdString(password));
    Choose(app, "Local (Compact)");
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << server.Output();
    EXPECT_FALSE(OverlayShown(app));
    const double throughTheStore = WaitForTheTone(path, engine.Home());
    EXPECT_GE(throughTheStore, 30.0);
    std::cout << "[ figures  ] tone margin with the stored login: " << throughTheStore << " dB\n";

    // Lost while listening: the pane stops and says so; Start plays again once the server is back.
    server.Kill();
    ASSERT_TRUE(WaitForMessage(app, QStringLiteral("Disconnect")));
    EXPECT_TRUE(MessageText(app).contains(QStringLiteral("disconnected"))) << MessageText(app).toStdString();
    EXPECT_FALSE(path.Started());
    EXPECT_FALSE(path.Opened());
    Click(app.Window(), "MessageBoxOk");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
    ASSERT_TRUE(server.Start()) << server.Output();
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << server.Output();
    const double afterTheReturn = WaitForTheTone(path, engine.Home());
    EXPECT_GE(afterTheReturn, 30.0);
    std::cout << "[ figures  ] tone margin after the server came back: " << afterTheReturn << " dB\n";
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));
    path.Close();

    // A wrong password, three times: the box says so each time and the connection ends.
    StoreServer(engine.Backend(), port, QStringLiteral("alice"), QStringLiteral("not the password"));
    Choose(app, "Local (Compact)");
    const size_t failedBefore = server.Count("Login failed");
    Click(app.Window(), "StartStopButton");
    QObject* box = nullptr;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* failed = Item(app.Window(), "LoginFailure");
                return OverlayShown(app) && failed && failed->isVisible() &&
                       app.ViewModel()->OverlayViewModel() != box;
            },
            kServerWaitMs))
            << server.Output();
        box = app.ViewModel()->OverlayViewModel();
        EXPECT_EQ(server.Count("Login failed"), failedBefore + size_t(attempt));
        EXPECT_FALSE(path.Opened());
        if (attempt < 3) {
            LogIn(app, QStringLiteral("alice"), QStringLiteral("still wrong"));
        }
    }
    Click(app.Window(), "LoginCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
    EXPECT_FALSE(path.Started());
    ExpectThePaneTakesAClick(app);
}

TEST(InWindowOverlays, AServerWhoseKeyIsNotTrustedIsNamedAtOnceAndTheDeviceStops) {
    auto& engine = Engine::Instance();
    veltrix::testing::TempDir serverFolder("veltrix-server");
    veltrix::testing::TempDir serverHome("veltrix-server-home");
    const uint16_t port = veltrix::testing::FreePort();
    ServerRun server(serverFolder.Path(), serverHome.Path(), WriteStation(serverFolder.File("station.wav")),
                     port);
    const QString trustedFolder =
        QString::fromStdString((fs::path(engine.Backend().GetSettingsPath()) / "trusted-servers").string());

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));
    StoreServer(engine.Backend(), port);

    // Without accounts the session opens; the failed proof ends it as soon as it is known.
    // With an account the proof comes before the login: no box asks for a password.
    struct Row {
        const char* name;
        bool accounts;
        QString title;
    };
    for (const Row& row :
         {Row{"open server", false, "Disconnect"}, Row{"server with accounts", true, "Open Failed"}}) {
        SCOPED_TRACE(row.name);
        if (row.accounts) {
            WriteAccount(serverFolder.Path(), "secret");
        }
        ASSERT_TRUE(server.Start()) << server.Output();
        Choose(app, "Local (Compact)");
        Click(app.Window(), "StartStopButton");
        ASSERT_TRUE(WaitForMessage(app, row.title)) << Text(app.Window(), "MessageBoxTitle").toStdString();
        std::cout << "[ message  ] " << row.name << ": " << MessageText(app).toStdString() << "\n";
        EXPECT_TRUE(MessageText(app).contains(QStringLiteral("is not trusted yet")));
        EXPECT_FALSE(MessageText(app).contains(QStringLiteral("CHANGED")));
        EXPECT_TRUE(MessageText(app).contains(QString::fromStdString(server.Fingerprint())))
            << "the fingerprint the server printed, " << server.Fingerprint();
        EXPECT_TRUE(MessageText(app).contains(trustedFolder)) << MessageText(app).toStdString();
        EXPECT_FALSE(path.Started());
        EXPECT_FALSE(path.Opened());
        EXPECT_EQ(server.Count("Login failed"), 0u);
        Click(app.Window(), "MessageBoxOk");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
        ExpectThePaneTakesAClick(app);
    }
}

// A server once trusted that comes back with another key is named as such, with the key it proved
// itself with before and the one it presents now, and the device does not open.
TEST(InWindowOverlays, AServerWhoseKeyChangedIsToldApartFromOneNeverTrustedAndShowsBothFingerprints) {
    auto& engine = Engine::Instance();
    veltrix::testing::TempDir serverFolder("veltrix-server");
    veltrix::testing::TempDir firstHome("veltrix-server-home");
    veltrix::testing::TempDir secondHome("veltrix-server-home");
    WriteAccount(serverFolder.Path(), "secret");
    const fs::path station = WriteStation(serverFolder.File("station.wav"));
    const uint16_t port = veltrix::testing::FreePort();
    ServerRun first(serverFolder.Path(), firstHome.Path(), station, port);
    ASSERT_TRUE(first.Start()) << first.Output();
    // Both write the same log: the first's key is read while it is its own.
    const std::string firstKey = first.Fingerprint();
    const fs::path trusted = fs::path(engine.Backend().GetSettingsPath()) / "trusted-servers";
    fs::create_directories(trusted);
    fs::copy_file(first.PublicKey(), trusted / "changing.pem", fs::copy_options::overwrite_existing);

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));
    StoreServer(engine.Backend(), port, QStringLiteral("alice"), QStringLiteral("secret"));
    Choose(app, "Local (Compact)");
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.Started(); }, kServerWaitMs)) << first.Output();
    Click(app.Window(), "StartStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.Started(); }, kWaitMs));
    path.Close();
    first.Kill();

    ServerRun second(serverFolder.Path(), secondHome.Path(), station, port);
    ASSERT_TRUE(second.Start()) << second.Output();
    ASSERT_NE(second.Fingerprint(), firstKey);
    Choose(app, "Local (Compact)");
    ::testing::internal::CaptureStderr();
    Click(app.Window(), "StartStopButton");
    const bool shown = WaitForMessage(app, QStringLiteral("Open Failed"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shown) << Text(app.Window(), "MessageBoxTitle").toStdString();
    const std::string text = MessageText(app).toStdString();
    // Standard error says the same, for whoever runs the program from a terminal.
    EXPECT_NE(err.find("has CHANGED"), std::string::npos) << err;
    EXPECT_NE(err.find(second.Fingerprint()), std::string::npos) << err;
    std::cout << "[ message  ] key changed: " << text << "\n";
    EXPECT_NE(text.find("has CHANGED"), std::string::npos) << text;
    EXPECT_NE(text.find(firstKey), std::string::npos) << "the key it proved itself with: " << text;
    EXPECT_NE(text.find(second.Fingerprint()), std::string::npos) << "the key it presents: " << text;
    EXPECT_NE(text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
    EXPECT_EQ(text.find("not trusted yet"), std::string::npos) << text;
    EXPECT_FALSE(path.Opened());
    EXPECT_EQ(second.Count("Login failed"), 0u) << "no password went to it";
    Click(app.Window(), "MessageBoxOk");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
    ExpectThePaneTakesAClick(app);
}

// A full server closes a new connection before it says anything: the desktop says that the server
// closed it and may be full (not that it does not respond); with no server at all the refused
// connection names the address and port tried.
TEST(InWindowOverlays, AFullServerSaysItMayBeFullAndARefusedConnectionNamesTheAddressTried) {
    auto& engine = Engine::Instance();
    veltrix::testing::TempDir serverFolder("veltrix-server");
    veltrix::testing::TempDir serverHome("veltrix-server-home");
    const uint16_t port = veltrix::testing::FreePort();
    ServerRun server(serverFolder.Path(), serverHome.Path(), WriteStation(serverFolder.File("station.wav")),
                     port, {"--max-clients=2", "--max-clients-per-address=2"});
    ASSERT_TRUE(server.Start()) << server.Output();

    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    ASSERT_TRUE(ShowWide(app));
    auto& path = PathOf(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.RefreshDevicesComplete(); }, kWaitMs));
    StoreServer(engine.Backend(), port);
    // Two sessions hold the places: checked the server and asked for a receiver, so that they are
    // neither silent nor idle.
    std::vector<std::unique_ptr<veltrix::testing::RawClient>> holders;
    for (int k = 0; k < 2; ++k) {
        holders.push_back(std::make_unique<veltrix::testing::RawClient>(port));
        auto& holder = *holders.back();
        ASSERT_EQ(holder.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        ASSERT_TRUE(holder.Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 1)));
        ASSERT_NE(holder.NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
        ASSERT_TRUE(holder.Send(NetworkServerCommand::AddReceiver, {0, 0, 0, 1}));
    }
    const std::string where = "127.0.0.1:" + std::to_string(port);
    struct Row {
        const char* name;
        std::function<void()> before;
        std::vector<std::string> says;
    };
    const std::vector<Row> rows{
        {"full server", [] {}, {"closed the connection", "may be full", where}},
        {"no server", [&] { server.Kill(); }, {"refused", where}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        Choose(app, "Local (Compact)");
        Click(app.Window(), "StartStopButton");
        ASSERT_TRUE(WaitForMessage(app, QStringLiteral("Open Failed")))
            << Text(app.Window(), "MessageBoxTitle").toStdString();
        const std::string text = MessageText(app).toStdString();
        std::cout << "[ message  ] " << row.name << ": " << text << "\n";
        for (const std::string& part : row.says) {
            EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
        }
        EXPECT_EQ(text.find("not responding"), std::string::npos) << text;
        EXPECT_FALSE(path.Opened());
        Click(app.Window(), "MessageBoxOk");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !OverlayShown(app); }, kWaitMs));
    }
    ExpectThePaneTakesAClick(app);
}

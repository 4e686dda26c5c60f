/*
 * Drives CoreRadioNetworkServer through its life cycle and checks which calls each state accepts:
 * Open, Initialise, Start, Stop, Close. The fixture gives each case a temporary home, where the
 * server's key is kept, and a synthetic source that the server uses but does not own. Servers open
 * with port 0, so that the system picks a free one, and GetBoundPort tells which. The failure
 * cases show at which step a fault comes out: a device that does not open at Open, a broken key at
 * Initialise, a bad address or a taken port at Start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ServerTestSupport.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "server/CoreRadioNetworkServer.h"
#include "testing/LoopbackTestSocket.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WaitUntil.h"

namespace {

using namespace veltrix::servertest;
using veltrix::testing::SyntheticIqSource;
using veltrix::testing::TestSocket;
using veltrix::testing::WaitUntil;
namespace fs = std::filesystem;

// A socket that holds a loopback port, so that a server cannot take it.
class PortHolder {
public:
    PortHolder() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind lets the system choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Listening matters as well as binding: on Linux a port that is listened on cannot be
        // taken by another socket even with SO_REUSEADDR.
        EXPECT_EQ(listen(_fd, 4), 0);
        socklen_t length = sizeof(address);
        // The chosen port is known only after bind, so it is read back here, in network byte
        // order.
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~PortHolder() { close(_fd); }
    uint16_t port = 0;

private:
    int _fd = -1;
};

// The probe's socket lasts only for this call, so a successful probe does not leave a client
// behind.
bool Connects(uint16_t port) {
    TestSocket socket(port);
    return socket.connected;
}

class NetworkServerObject : public veltrix::testing::TempHomeTest {
protected:
    void SetUp() override {
        // The base class has to come first: it sets up the home that the next line works on.
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        SyntheticIqSource::Config config;
        config.sampleRate = 250000.0;
        config.centerFrequency = 7'000'000;
        config.blockLength = 4096;
        config.realTime = true;
        // A constant weak signal is enough, as these cases look at states and settings and never
        // at the samples.
        source = std::make_unique<SyntheticIqSource>(config, [](complex_t* samples, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) {
                samples[i] = complex_t{0.01f, 0.0f};
            }
        });
    }
    void TearDown() override {
        // The server holds a plain pointer to the source, so it has to go first; the other way
        // round it would shut down on a destroyed source.
        server.reset();
        source.reset();
        TempHomeTest::TearDown();
    }

    std::unique_ptr<SyntheticIqSource> source;
    std::unique_ptr<CoreRadioNetworkServer> server;
};

TEST_F(NetworkServerObject, RunsThroughItsStatesAndRefusesWhatDoesNotFitTheState) {
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    // On a server that is not opened the three steps are refused, while Close succeeds because
    // there is nothing to close.
    EXPECT_FALSE(server->Initialise());
    EXPECT_FALSE(server->Start());
    EXPECT_FALSE(server->Stop());
    EXPECT_TRUE(server->Close());
    const ServerRemoteInformation none = server->GetServerRemoteInformation();
    EXPECT_EQ(none.connectedClients + none.word1 + none.word2 + none.word3, 0u);

    // Before Open a setting is only stored, and the device stays untouched.
    EXPECT_TRUE(server->SetMaxClients(3));
    // False says that the device did not take the value, not that it was lost: Open applies it
    // further down.
    EXPECT_FALSE(server->SetCenterFrequency(9'000'000));
    EXPECT_EQ(source->GetDeviceCenterFrequency(), 7'000'000u);

    ASSERT_TRUE(server->Open("", 0, 0, "127.0.0.1"));
    EXPECT_TRUE(server->Open("", 0, 1, "elsewhere"));  // opened already: nothing changes
    EXPECT_EQ(server->GetParameters().ipAddress, "127.0.0.1");
    EXPECT_EQ(server->GetParameters().maxClients, 3u);
    // Open applied the record's device fields, the centre frequency set before it included.
    EXPECT_EQ(source->GetDeviceCenterFrequency(), 9'000'000u);
    EXPECT_TRUE(server->SetCenterFrequency(10'000'000));
    EXPECT_EQ(source->GetDeviceCenterFrequency(), 10'000'000u);

    ASSERT_TRUE(server->Initialise());
    ASSERT_TRUE(server->Start());
    // Starting twice is no error, unlike stopping twice, which is refused below.
    EXPECT_TRUE(server->Start());
    const uint16_t port = server->GetBoundPort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(Connects(port));
    // Close does not stop a running server by itself. Stop has to come first, and the refused call
    // leaves the server open.
    EXPECT_FALSE(server->Close());  // refused while it runs
    EXPECT_TRUE(server->IsOpened());

    ServerRemoteInformation information;
    information.word1 = 7;
    information.word3 = 9;
    server->SetServerRemoteInformation(information);
    EXPECT_EQ(server->GetServerRemoteInformation().word1, 7u);
    EXPECT_EQ(server->GetServerRemoteInformation().word3, 9u);

    EXPECT_TRUE(server->Stop());
    EXPECT_FALSE(server->Stop());
    // The port was read while the server ran; a refused connection shows that the listener went
    // with Stop.
    EXPECT_FALSE(Connects(port));
    EXPECT_TRUE(server->Close());
    EXPECT_FALSE(server->IsOpened());
    EXPECT_TRUE(server->Close());
}

TEST_F(NetworkServerObject, StartOnAPortInUseIsAFailureAndNothingListens) {
    // Lives to the end of the case, so the port is still taken when Start asks for it.
    PortHolder holder;
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    ASSERT_TRUE(server->Open("", 0, holder.port, "127.0.0.1"));
    // Succeeds although the port is taken: the port is not claimed before Start.
    ASSERT_TRUE(server->Initialise());
    EXPECT_FALSE(server->Start());
    EXPECT_FALSE(server->IsStarted());
    EXPECT_EQ(server->GetBoundPort(), 0);
    // Not started, so it closes at once.
    EXPECT_TRUE(server->Close());
}

TEST_F(NetworkServerObject, AnAddressThatIsNoAddressIsAFailureToStart) {
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    // Open and Initialise accept the text as it is; the address is put to use in Start.
    ASSERT_TRUE(server->Open("", 0, 0, "not-an-address"));
    ASSERT_TRUE(server->Initialise());
    EXPECT_FALSE(server->Start());
}

TEST_F(NetworkServerObject, ADeviceThatDoesNotOpenLeavesTheServerClosed) {
    CoreRadioWavRecordingFileSource recording;
    server = std::make_unique<CoreRadioNetworkServer>(&recording);
    // The path lies in the temporary home, where no such recording exists, so the device fails to
    // open and the server stays in its closed state.
    EXPECT_FALSE(server->Open((Home().Path() / "missing.wav").string(), 0, 0, "127.0.0.1"));
    EXPECT_FALSE(server->IsOpened());
    EXPECT_FALSE(server->Initialise());
    EXPECT_TRUE(server->Close());
}

TEST_F(NetworkServerObject, WithoutAUsableKeyTheServerDoesNotInitialise) {
    const fs::path settings = Home().Path() / ".veltrix";
    fs::create_directories(settings);
    // The stream is a temporary and is closed at the end of the statement, so the text is on disk
    // before the server looks for its key.
    std::ofstream(settings / NetworkServerClientKeys::kPrivateKeyFile) << "not a key\n";
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    ASSERT_TRUE(server->Open("", 0, 0, "127.0.0.1"));
    EXPECT_FALSE(server->Initialise());
    // The broken key is the operator's to mend: it is not replaced.
    std::ifstream in(settings / NetworkServerClientKeys::kPrivateKeyFile);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a key");
}

TEST_F(NetworkServerObject, TheKeyMadeAtFirstStartHasAFingerprintThatNamesItsPublicHalf) {
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    ASSERT_TRUE(server->Open("", 0, 0, "127.0.0.1"));
    ASSERT_TRUE(server->Initialise());
    // Made after Initialise in the same home, so it finds the key that the server has just
    // created.
    NetworkServerClientKeys keys;
    const std::string fingerprint = NetworkServerClientKeys::Fingerprint(keys.RecoverPu());
    EXPECT_THAT(fingerprint, ::testing::MatchesRegex("SHA256:[0-9a-f]{64}"));
    // Text that only begins like a PEM key gives an empty fingerprint, as does no text at all.
    EXPECT_EQ(NetworkServerClientKeys::Fingerprint("-----BEGIN PUBLIC KEY-----\nxx\n"), "");
    EXPECT_EQ(NetworkServerClientKeys::Fingerprint(""), "");
}

TEST_F(NetworkServerObject, ALostDeviceRaisesTheStopRequestAndTheServerStillStopsAndCloses) {
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    // A zero time-out makes this a plain query: it tells whether a request is pending without
    // waiting for one.
    EXPECT_FALSE(server->WaitForStopRequest(std::chrono::milliseconds(0)));
    ASSERT_TRUE(server->Open("", 0, 0, "127.0.0.1"));
    ASSERT_TRUE(server->Initialise());
    ASSERT_TRUE(server->Start());
    EXPECT_FALSE(server->WaitForStopRequest(std::chrono::milliseconds(0)));
    source->RaiseDisconnect(1);
    // Losing the device only raises the request. The server stays started until its owner calls
    // Stop, which is why Stop still returns true here.
    EXPECT_TRUE(server->WaitForStopRequest(kTimeout));
    EXPECT_TRUE(server->Stop());
    EXPECT_TRUE(server->Close());
}

TEST_F(NetworkServerObject, DestroyingARunningServerStopsItAndLeavesTheSourceToItsOwner) {
    server = std::make_unique<CoreRadioNetworkServer>(source.get());
    ASSERT_TRUE(server->Open("", 0, 0, "127.0.0.1"));
    ASSERT_TRUE(server->Initialise());
    ASSERT_TRUE(server->Start());
    // Has to be read before the server is destroyed, for the probe at the end.
    const uint16_t port = server->GetBoundPort();
    TestSocket client(port);
    ASSERT_TRUE(client.connected);
    server.reset();
    // Whatever the session was sent before, the connection then ends.
    std::string received;
    // Drains the Hello and anything else already on its way. An empty result means that nothing
    // more came, so the end of the connection can be checked after it.
    for (std::string bytes = client.ReceiveSome(); !bytes.empty(); bytes = client.ReceiveSome()) {
        received += bytes;
    }
    EXPECT_TRUE(client.SeesEndOfFile());
    EXPECT_FALSE(Connects(port));
    // The source is still there and can be opened again.
    EXPECT_EQ(source->Open("", 0), 0u);
    source->Close();
}

}  // namespace

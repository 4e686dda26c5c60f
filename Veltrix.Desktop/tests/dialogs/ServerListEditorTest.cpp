// The Remote Devices editor over the real engine's stored list, driven by keys and clicks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include "DialogsEngineSupport.h"
#include "Veltrix/Shell/CryptoSha256.h"
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"
#include "Veltrix/Views/ApplicationDialogs.h"
#include "Veltrix/Views/MessageBoxWindowPresenter.h"

using namespace dialogs_test;
using Server = veltrix::ICoreRadioBackend::Server;

namespace {

const std::string kStoredDigest = CryptoSha256::Sha256("stored secret");

class ServerListEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBox::SetPresenter(&presenter_);
        owner_.resize(800, 700);
        owner_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_, kWaitMs));
    }
    void TearDown() override {
        for (auto* name : {"MessageBox", "ServerListEditorView"}) {
            if (auto* window = FindWindow(QString::fromLatin1(name))) {
                window->close();
            }
            WaitGone(QString::fromLatin1(name));
        }
        MessageBox::SetPresenter(nullptr);
    }

    void Store(const std::vector<Server>& servers) { Backend().SetConfigServerList(servers); }
    veltrix::ICoreRadioBackend& Backend() { return Engine::Instance().Backend(); }

    // Opens the editor over the stored list.
    void Open() {
        dialog_ = ApplicationDialogs::OpenServerListDialog(Backend(), &owner_);
        window_ = dialog_.window;
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, kWaitMs));
        vm_ = qobject_cast<ServerListEditorViewModel*>(window_->property("viewModel").value<QObject*>());
        ASSERT_NE(vm_, nullptr);
        EXPECT_EQ(window_->modality(), Qt::WindowModal);
        EXPECT_EQ(window_->width(), 550);
    }
    // Takes the focus out of the port box, as a click elsewhere does.
    void LeavePortBox() { Item(window_, "DisplayNameTextBox")->forceActiveFocus(); }

    // Answers the message box that must be showing with its title, by a click on the button.
    void Answer(const char* title, const char* button) {
        auto* box = WaitForWindow(QStringLiteral("MessageBox"));
        ASSERT_NE(box, nullptr) << title;
        EXPECT_EQ(Text(box, "Title"), QString::fromLatin1(title));
        Click(box, (std::string("MessageBoxButton_") + button).c_str());
        ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    }

    QJsonArray StoredServers() {
        return Engine::Instance().ReadSection("networkserver_sources")[0].toArray();
    }

    MessageBoxWindowPresenter presenter_;
    QQuickWindow owner_;
    DialogService::Dialog dialog_;
    QPointer<QQuickWindow> window_;
    QPointer<ServerListEditorViewModel> vm_;
};

}  // namespace

TEST_F(ServerListEditorTest, TheAddressBoxSortsAddressesFromHostNames) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}});
    Open();
    struct Row {
        const char* typed;
        const char* ip;
        const char* host;
    };
    const Row rows[] = {
        {"192.168.1.20", "192.168.1.20", ""},
        {"receiver-1", "", "receiver-1"},
        // The pattern is not anchored: an address anywhere in the text makes it one.
        {"host10.1.2.3x", "host10.1.2.3x", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(window_, "IPHostnameTextBox", QString::fromLatin1(row.typed));
        EXPECT_EQ(vm_->IpAddress(), QString::fromLatin1(row.ip));
        EXPECT_EQ(vm_->HostName(), QString::fromLatin1(row.host));
        EXPECT_TRUE(vm_->Modified());
    }
}

TEST_F(ServerListEditorTest, ThePortIsClampedWhenTheBoxIsLeftAndBeforeSaving) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}});
    Open();
    struct Row {
        const char* typed;
        int port;
    };
    const Row rows[] = {{"80", 1024}, {"70000", 65535}, {"-5", 1024}, {"5000", 5000}, {"letters", 5000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(window_, "PortTextBox", QString::fromLatin1(row.typed));
        LeavePortBox();
        EXPECT_EQ(vm_->Port(), row.port);
        // Text that makes no number stays in the box; a number shows as it was clamped.
        EXPECT_EQ(Text(window_, "PortTextBox"), row.port == 5000 && row.typed[0] == 'l'
                                                    ? QStringLiteral("letters")
                                                    : QString::number(row.port));
    }

    // While the box still holds 80 the test cannot start.
    Type(window_, "PortTextBox", QStringLiteral("80"));
    EXPECT_FALSE(Item(window_, "TestServerButton")->isEnabled());

    // Saved while the box still holds 70000 (no focus change, as from the keyboard): stored as
    // the clamp gives it, not as 70000 cut to 16 bits (4464).
    Type(window_, "PortTextBox", QStringLiteral("70000"));
    ASSERT_EQ(vm_->Port(), 70000);
    QMetaObject::invokeMethod(vm_, "SaveButton");
    EXPECT_FALSE(vm_->Modified());
    EXPECT_EQ(StoredServers()[0].toObject().value("port").toInt(), 65535);
    EXPECT_EQ(vm_->Port(), 65535);

    Type(window_, "PortTextBox", QStringLiteral("-5"));
    QMetaObject::invokeMethod(vm_, "SaveButton");
    EXPECT_EQ(StoredServers()[0].toObject().value("port").toInt(), 1024);
}

TEST_F(ServerListEditorTest, ANewEntryMustBeCompleteBeforeItIsSaved) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}});
    Open();
    Click(window_, "AddServerButton");
    EXPECT_EQ(vm_->AvailableServers(), (QStringList{"Lab", "Unnamed Server"}));
    EXPECT_EQ(vm_->SelectedServerIndex(), 1);
    EXPECT_EQ(Text(window_, "PortTextBox"), QStringLiteral("50000"));
    // The name box has the focus for the new entry's name.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Item(window_, "DisplayNameTextBox")->hasActiveFocus(); }, kWaitMs));

    Click(window_, "SaveButton");
    Answer("Empty Server Fields", "Ok");
    EXPECT_EQ(StoredServers().size(), 1) << "nothing is stored";

    Type(window_, "DisplayNameTextBox", QStringLiteral("Attic"));
    Type(window_, "IPHostnameTextBox", QStringLiteral("attic.local"));
    EXPECT_EQ(vm_->AvailableServers(), (QStringList{"Lab", "Attic"}));
    Click(window_, "SaveButton");
    const auto stored = StoredServers();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].toObject().value("display_name").toString(), QStringLiteral("Attic"));
    EXPECT_EQ(stored[1].toObject().value("host_name").toString(), QStringLiteral("attic.local"));
    EXPECT_EQ(stored[1].toObject().value("port").toInt(), 50000);

    // The settings file holds digests: its owner alone may read it.
    struct stat info {};
    ASSERT_EQ(::stat(Engine::Instance().ConfigFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ServerListEditorTest, PasswordsAreStoredAsDigestsAndAStoredOneIsNeverShown) {
    Store({{50000, "10.0.0.1", "", "Untouched", "user", kStoredDigest, true},
           {50001, "10.0.0.2", "", "Edited", "user", kStoredDigest, true},
           {50002, "10.0.0.3", "", "Emptied", "user", kStoredDigest, true}});
    Open();
    // A stored digest shows as a stand-in of eleven masked characters.
    EXPECT_EQ(vm_->Password(), QStringLiteral("placeholder"));
    EXPECT_NE(Text(window_, "PasswordTextBox").toStdString(), kStoredDigest);

    vm_->SetSelectedServerIndex(1);
    Type(window_, "PasswordTextBox", QStringLiteral("n3w pässword"));
    vm_->SetSelectedServerIndex(2);
    Type(window_, "PasswordTextBox", QString());
    Click(window_, "SaveButton");

    const auto stored = StoredServers();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].toObject().value("password").toString().toStdString(), kStoredDigest);
    EXPECT_EQ(stored[1].toObject().value("password").toString().toStdString(),
              CryptoSha256::Sha256("n3w pässword"));
    EXPECT_EQ(stored[2].toObject().value("password").toString(), QString());
    // Saving again stores the same digests.
    vm_->SetSelectedServerIndex(0);
    Type(window_, "DisplayNameTextBox", QStringLiteral("Untouched 2"));
    Click(window_, "SaveButton");
    EXPECT_EQ(StoredServers()[1].toObject().value("password").toString().toStdString(),
              CryptoSha256::Sha256("n3w pässword"));
}

TEST_F(ServerListEditorTest, TheConnectionTestReportsWhetherAConnectionCouldBeMade) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int32_t closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // The editor tests only ports it could store, so both ports are made to fit its range.
    if (listener.serverPort() < 1024 || closedPort < 1024) {
        GTEST_SKIP() << "the system gave a port below 1024";
    }
    Store({{listener.serverPort(), "127.0.0.1", "", "Listening", "", "", false},
           {static_cast<uint16_t>(closedPort), "127.0.0.1", "", "Closed", "", "", false}});
    Open();
    Click(window_, "TestServerButton");
    Answer("Test Server Connection", "Ok");
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, kWaitMs));

    vm_->SetSelectedServerIndex(1);
    Click(window_, "TestServerButton");
    Answer("Could Not Connect To Server", "Ok");
    EXPECT_FALSE(vm_->TestingServer());
}

TEST_F(ServerListEditorTest, ClosingWithChangesAsksFirst) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}});
    Open();
    // Right after opening the editor closes without a question.
    Click(window_, "CloseButton");
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_.closed.isFinished(); }, kWaitMs));

    Open();
    Type(window_, "DisplayNameTextBox", QStringLiteral("Changed"));
    Click(window_, "CloseButton");
    Answer("Unsaved Changes", "No");
    EXPECT_TRUE(window_ && window_->isVisible());
    EXPECT_EQ(vm_->DisplayName(), QStringLiteral("Changed"));

    Click(window_, "CloseButton");
    Answer("Unsaved Changes", "Yes");
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
    EXPECT_EQ(StoredServers()[0].toObject().value("display_name").toString(), QStringLiteral("Lab"));
}

TEST_F(ServerListEditorTest, DeletingSelectsTheEntryBeforeAndTheLastOneHidesTheFields) {
    Store({{50000, "10.0.0.1", "", "One", "", "", false},
           {50001, "10.0.0.2", "", "Two", "", "", false},
           {50002, "10.0.0.3", "", "Three", "", "", false}});
    Open();
    vm_->SetSelectedServerIndex(2);
    Click(window_, "DeleteServerButton");
    EXPECT_EQ(vm_->AvailableServers(), (QStringList{"One", "Two"}));
    EXPECT_EQ(vm_->SelectedServerIndex(), 1);
    EXPECT_EQ(Text(window_, "DisplayNameTextBox"), QStringLiteral("Two"));

    vm_->SetSelectedServerIndex(0);
    Click(window_, "DeleteServerButton");
    EXPECT_EQ(vm_->SelectedServerIndex(), 0) << "the first entry stays selected";
    EXPECT_EQ(vm_->DisplayName(), QStringLiteral("Two"));

    Click(window_, "DeleteServerButton");
    EXPECT_TRUE(vm_->AvailableServers().isEmpty());
    EXPECT_FALSE(Item(window_, "FieldGrid")->isVisible());
    EXPECT_FALSE(Item(window_, "DeleteServerButton")->isEnabled());
    EXPECT_TRUE(vm_->Modified());
}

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
#include "testing/ThemeProbes.h"

using namespace dialogs_test;
using Server = veltrix::ICoreRadioBackend::Server;

namespace {

// Drives the server list editor with simulated typing and clicks, then compares what the window
// shows, what its view model reports and what the engine has stored. The tests work on one shared
// engine, so each puts its own list in place with Store before it calls Open, which fills window_
// and vm_ for the other helpers. Message boxes are met through Answer, which also waits until the
// box has gone. Saved results are read back with StoredServers rather than from the view model, so
// a value that never left the editor is noticed.
const std::string kStoredDigest = CryptoSha256::Sha256("stored secret");

class ServerListEditorTest : public ::testing::Test {
protected:
    // The presenter has to be in place before the editor can raise a message box, and the owner
    // window must be on screen because the editor opens over it as a window-modal dialog.
    void SetUp() override {
        MessageBox::SetPresenter(&presenter_);
        owner_.resize(800, 700);
        owner_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_, kWaitMs));
    }
    void TearDown() override {
        // A test may end with either window still open, for instance after a failed assertion. The
        // message box is closed before the editor, and both must be gone before the next test
        // looks windows up by the same names.
        for (auto* name : {"MessageBox", "ServerListEditorView"}) {
            if (auto* window = FindWindow(QString::fromLatin1(name))) {
                window->close();
            }
            WaitGone(QString::fromLatin1(name));
        }
        // The presenter is a member of this fixture and dies with it, so the pointer handed over
        // in SetUp is taken back here.
        MessageBox::SetPresenter(nullptr);
    }

    // Writes through the same backend that Open hands to the editor, so call it before Open. In
    // the braces the tests use, the first value is the port, the second the IP address, the fourth
    // the display name and the sixth the password digest.
    void Store(const std::vector<Server>& servers) { Backend().SetConfigServerList(servers); }
    veltrix::ICoreRadioBackend& Backend() { return Engine::Instance().Backend(); }

    // Opens the editor over the stored list.
    void Open() {
        // The returned value is kept because it carries the closed future as well as the window. A
        // second Open in one test replaces dialog_, window_ and vm_ together.
        dialog_ = ApplicationDialogs::OpenServerListDialog(Backend(), &owner_);
        window_ = dialog_.window;
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, kWaitMs));
        // The window exposes its view model as a plain QObject property. The cast gives null if
        // the object is of another class, which the next assertion catches.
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
        // Button object names are a fixed prefix plus the caption, so "Ok" clicks
        // "MessageBoxButton_Ok".
        Click(box, (std::string("MessageBoxButton_") + button).c_str());
        // Without this wait, a second Answer in the same test could find the old box instead of
        // the new one.
        ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    }

    // The section's first element is itself the array of servers, in list order, so index 1 of the
    // result is the second server.
    QJsonArray StoredServers() {
        return Engine::Instance().ReadSection("networkserver_sources")[0].toArray();
    }

    // Declared first, so it is destroyed last and outlives the windows below it.
    MessageBoxWindowPresenter presenter_;
    QQuickWindow owner_;
    DialogService::Dialog dialog_;
    // A QPointer turns null when its object is deleted, so a test can ask whether the editor still
    // exists after a click that might have closed it.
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
        // Only a whole dotted address is one: this is a host name holding an address-like run.
        {"host10.1.2.3x", "", "host10.1.2.3x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(window_, "IPHostnameTextBox", QString::fromLatin1(row.typed));
        EXPECT_EQ(vm_->IpAddress(), QString::fromLatin1(row.ip));
        EXPECT_EQ(vm_->HostName(), QString::fromLatin1(row.host));
        // Nothing is saved in between, so the flag stays set from the first row on.
        EXPECT_TRUE(vm_->Modified());
    }
}

// Each row goes through the same round: save a valid entry, type the row's text, check the error
// text and the buttons, save again and look at the stored entry. The accepted ports run from 1 to
// 65535, so 0 and 65536 are the nearest refused values on each side.
TEST_F(ServerListEditorTest, FieldsAreCheckedAsTypedAndRefusedTextIsNeverSaved) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}});
    Open();
    struct Row {
        const char* box;
        const char* typed;
        bool accepted;
    };
    // Some refusals sit close to valid input: " 80" would be a port if the blank were trimmed, and
    // "host name" fails on its inner blank.
    const Row rows[] = {
        {"PortTextBox", "0", false},
        {"PortTextBox", "1", true},
        {"PortTextBox", "65535", true},
        {"PortTextBox", "65536", false},
        {"PortTextBox", "99999x", false},
        {"PortTextBox", "", false},
        {"PortTextBox", "-5", false},
        {"PortTextBox", " 80", false},
        {"IPHostnameTextBox", "no such host!!", false},
        {"IPHostnameTextBox", "host name", false},
        {"IPHostnameTextBox", "-lead.example", false},
        {"IPHostnameTextBox", "::1", true},
        {"IPHostnameTextBox", "a.b", true},
        {"IPHostnameTextBox", "192.168.1.20", true},
        {"IPHostnameTextBox", "receiver-1", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " \"" + row.typed + "\"");
        const bool port = std::string(row.box) == "PortTextBox";
        // Each row starts from a stored, valid entry.
        Type(window_, "PortTextBox", QStringLiteral("50000"));
        Type(window_, "IPHostnameTextBox", QStringLiteral("10.0.0.1"));
        QMetaObject::invokeMethod(vm_, "SaveButton");
        // Confirms that the reset was saved. If it were not, the stored values checked below could
        // come from an earlier row.
        ASSERT_FALSE(vm_->Modified());

        Type(window_, row.box, QString::fromLatin1(row.typed));
        // Leaving the box must not correct or restore its text, so the checks below run after the
        // focus has moved.
        LeavePortBox();
        const char* errorItem = port ? "PortErrorText" : "AddressErrorText";
        // The box keeps what was typed; a refusal says why beside it.
        EXPECT_EQ(Text(window_, row.box), QString::fromLatin1(row.typed));
        EXPECT_EQ(Item(window_, errorItem)->isVisible(), !row.accepted);
        EXPECT_EQ(Item(window_, "SaveButton")->isEnabled(), row.accepted);
        EXPECT_EQ(Item(window_, "TestServerButton")->isEnabled(), row.accepted);

        // Called on the view model because the button is disabled for a refused row and a click
        // would do nothing. This way the check inside the save itself is exercised too.
        QMetaObject::invokeMethod(vm_, "SaveButton");
        const auto stored = StoredServers()[0].toObject();
        if (!row.accepted) {
            Answer("Invalid Server Fields", "Ok");
            EXPECT_EQ(stored.value("port").toInt(), 50000) << "nothing is saved";
            EXPECT_EQ(stored.value("ip_address").toString(), QStringLiteral("10.0.0.1"));
            // An empty QString equals a null one, so this holds whether the key is stored empty or
            // absent.
            EXPECT_EQ(stored.value("host_name").toString(), QString());
        } else if (port) {
            EXPECT_EQ(stored.value("port").toInt(), QString::fromLatin1(row.typed).toInt());
        } else {
            // Of the accepted rows only the dotted address lands in ip_address. "::1" is accepted
            // as well, but is expected under host_name, like "a.b" and "receiver-1".
            const bool ip = std::string(row.typed) == "192.168.1.20";
            EXPECT_EQ(stored.value(ip ? "ip_address" : "host_name").toString(),
                      QString::fromLatin1(row.typed));
        }
    }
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

    // Neither a name nor an address has been typed yet, so this save must be refused as a whole,
    // although the port is filled in.
    Click(window_, "SaveButton");
    Answer("Empty Server Fields", "Ok");
    EXPECT_EQ(StoredServers().size(), 1) << "nothing is stored";

    Type(window_, "DisplayNameTextBox", QStringLiteral("Attic"));
    Type(window_, "IPHostnameTextBox", QStringLiteral("attic.local"));
    // The list follows the name box while typing, before anything is saved.
    EXPECT_EQ(vm_->AvailableServers(), (QStringList{"Lab", "Attic"}));
    Click(window_, "SaveButton");
    const auto stored = StoredServers();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].toObject().value("display_name").toString(), QStringLiteral("Attic"));
    EXPECT_EQ(stored[1].toObject().value("host_name").toString(), QStringLiteral("attic.local"));
    // The port was never typed, so this is the preset value reaching the store.
    EXPECT_EQ(stored[1].toObject().value("port").toInt(), 50000);

    // The settings file holds digests: its owner alone may read it.
    struct stat info {};
    ASSERT_EQ(::stat(Engine::Instance().ConfigFile().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions. 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Three entries start with the same digest and each takes a different path through one save: the
// first is left alone, the second gets a new password and the third is emptied.
TEST_F(ServerListEditorTest, PasswordsAreStoredAsDigestsAndAStoredOneIsNeverShown) {
    Store({{50000, "10.0.0.1", "", "Untouched", "user", kStoredDigest, true},
           {50001, "10.0.0.2", "", "Edited", "user", kStoredDigest, true},
           {50002, "10.0.0.3", "", "Emptied", "user", kStoredDigest, true}});
    Open();
    // A stored digest shows as a stand-in of eleven masked characters.
    EXPECT_EQ(vm_->Password(), QStringLiteral("placeholder"));
    EXPECT_NE(Text(window_, "PasswordTextBox").toStdString(), kStoredDigest);

    // Both edits are made before the single save, so a change to one entry has to survive moving
    // the selection to another.
    vm_->SetSelectedServerIndex(1);
    // The "ä" takes two bytes in UTF-8, so the digest compared below matches only if the editor
    // hashes the UTF-8 bytes.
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
    // This entry went through the second save without new password text. Hashing its digest again
    // would give a different value.
    EXPECT_EQ(StoredServers()[1].toObject().value("password").toString().toStdString(),
              CryptoSha256::Sha256("n3w pässword"));
}

TEST_F(ServerListEditorTest, TheConnectionTestReportsWhetherAConnectionCouldBeMade) {
    QTcpServer listener;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int32_t closedPort = 0;
    {
        // The probe is destroyed at the end of this block, which frees its port again. The
        // listener is still open meanwhile, so the two ports differ.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // The editor tests only ports it could store, so both ports are made to fit its range.
    if (listener.serverPort() < 1024 || closedPort < 1024) {
        GTEST_SKIP() << "the system gave a port below 1024";
    }
    // The cast is needed because braces refuse to narrow an int32_t that is not a constant;
    // serverPort() is already 16 bits wide.
    Store({{listener.serverPort(), "127.0.0.1", "", "Listening", "", "", false},
           {static_cast<uint16_t>(closedPort), "127.0.0.1", "", "Closed", "", "", false}});
    Open();
    Click(window_, "TestServerButton");
    Answer("Test Server Connection", "Ok");
    // The test never takes the connection from the listener, so it stays pending and proves that
    // the editor really connected, beyond what the box says.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, kWaitMs));

    vm_->SetSelectedServerIndex(1);
    Click(window_, "TestServerButton");
    Answer("Could Not Connect To Server", "Ok");
    EXPECT_FALSE(vm_->TestingServer());
}

TEST_F(ServerListEditorTest, ClosingWithChangesAsksFirst) {
    Store({{50000, "10.0.0.1", "", "Lab", "", "", false}, {50001, "10.0.0.2", "", "Roof", "", "", false}});
    Open();
    // Right after opening the editor closes without a question.
    Click(window_, "CloseButton");
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
    // The window going away is not enough: code waiting on this future must be released too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog_.closed.isFinished(); }, kWaitMs));

    Open();
    vm_->SetSelectedServerIndex(1);
    Type(window_, "DisplayNameTextBox", QStringLiteral("Changed"));
    Click(window_, "CloseButton");
    Answer("Unsaved Changes", "No");
    // The null check comes first, since window_ is null if the editor was deleted after all.
    EXPECT_TRUE(window_ && window_->isVisible());
    EXPECT_EQ(vm_->DisplayName(), QStringLiteral("Changed"));
    // The edited entry is the one the list shows as selected, and the only one.
    EXPECT_EQ(vm_->SelectedServerIndex(), 1);
    auto* list = Item(window_, "listBoxControl");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    // Counts over all child items of the list's content. An item without a "highlighted" property
    // yields an invalid value, which reads as false, so items that are not rows are passed over.
    int highlighted = 0;
    auto* rows = list->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    for (QQuickItem* row : rows->childItems()) {
        if (row->property("highlighted").toBool()) {
            ++highlighted;
            EXPECT_EQ(row->property("text").toString(), QStringLiteral("Changed"));
        }
    }
    EXPECT_EQ(highlighted, 1);

    Click(window_, "CloseButton");
    Answer("Unsaved Changes", "Yes");
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
    EXPECT_EQ(StoredServers()[0].toObject().value("display_name").toString(), QStringLiteral("Lab"));
}

// Starts with One, Two, Three. Deleting index 2 selects index 1, "Two"; deleting index 0 leaves
// index 0 selected, which is now "Two"; deleting that empties the list.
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
    // None of the three deletions was saved, so the editor still counts as changed.
    EXPECT_TRUE(vm_->Modified());
}

// More servers than the list shows: its scroll bar says so, and its thumb is drawn over the list's
// fill. The dialog draws its own title bar: the caption buttons at the top right, the close
// glyph drawn, and a click on close closes the dialog. The spinner wears the program's style.
TEST_F(ServerListEditorTest, ALongListShowsItsScrollBarAndTheCaptionCloseButtonClosesTheDialog) {
    std::vector<Server> servers;
    for (int i = 0; i < 30; ++i) {
        servers.push_back(
            {50000, "10.0.0." + std::to_string(i + 1), "", "Server " + std::to_string(i + 1), "", "", false});
    }
    Store(servers);
    Open();
    EXPECT_TRUE(window_->flags().testFlag(Qt::FramelessWindowHint));

    auto* list = Item(window_, "listBoxControl");
    auto* bar = Item(window_, "ListBoxScrollBar");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    // The bar's size is the visible share of the content, so below 0.5 means fewer than 15 of the
    // 30 rows fit. The wait gives the list time to lay itself out.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bar->isVisible() && bar->property("size").toDouble() < 0.5; }, kWaitMs))
        << "size " << bar->property("size").toDouble();
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(thumb, nullptr);
    // Grabs a new frame on each call, so the polling below sees the thumb as soon as it is drawn.
    // Both items are mapped to scene coordinates because the grabbed image covers the whole
    // window.
    const auto thumbLit = [&] {
        const QImage grab = window_->grabWindow();
        const QRectF inScene = thumb->mapRectToScene(QRectF(0, 0, thumb->width(), thumb->height()));
        // The slim thumb at rest keeps to the bar's outer edge: probe the bar's outer third.
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // Takes its width from the bar and its height from the thumb. With a bar 12 wide ending at
        // x = 200, the probe covers 196 to 200. The intersection keeps it inside the image.
        const QRect box =
            QRectF(barBox.right() - bar->width() / 3, inScene.top(), bar->width() / 3, inScene.height())
                .toRect()
                .intersected(grab.rect());
        return veltrix::testing::LitPixels(grab, box, 100);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbLit() >= 20; }, kWaitMs)) << thumbLit() << " lit pixels";
    // Scrolled to the end, the last server shows.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // At the end of the list the position is 1 minus the size. The size was below 0.5 above, so
    // the end lies beyond 0.5 and 0.4 leaves some margin.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->property("position").toDouble() > 0.4; }, kWaitMs));

    auto* spinner = Item(window_, "TestingIndicator");
    ASSERT_NE(spinner, nullptr);
    auto* ring = spinner->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(ring, nullptr);
    // The object name tells the program's own ring from the content item a stock style would
    // supply.
    EXPECT_EQ(ring->objectName(), QStringLiteral("BusyRing"));

    auto* buttons = Item(window_, "CaptionButtons");
    auto* close = Item(window_, "PART_CloseButton");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(buttons->isVisible());
    const QRectF closeBox = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
    // The button must sit flush in the window's top right corner, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(closeBox.right(), window_->width(), 1);
    EXPECT_NEAR(closeBox.top(), 0, 1);
    EXPECT_EQ(close->width(), 45);
    // The close glyph: light strokes in the middle of the button, on the dark window.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return veltrix::testing::LitPixels(window_->grabWindow(), closeBox.toRect()) >= 10; },
        kWaitMs));
    // The window is not resizable: nothing to maximise.
    EXPECT_FALSE(Item(window_, "PART_RestoreButton")->isEnabled());
    EXPECT_TRUE(Item(window_, "PART_MinimizeButton")->isVisible());
    EXPECT_FALSE(Item(window_, "PART_FullScreenButton")->isVisible());

    // Nothing was edited, so no question about unsaved changes stands between the click and the
    // window closing.
    Click(window_, "PART_CloseButton");
    EXPECT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
}

/*
 * Checks that view models lead to their views and that the message and login overlays split text,
 * open links and raise signals as expected. The first test feeds objects to ViewLocator and
 * addresses to ViewLoader; the others drive MessageBoxViewModel, LoginBoxViewModel and
 * LinkLauncher directly, without a window. LinkLauncher's opener is set through a static call, so
 * OpenedLinks replaces it for one scope and collects the addresses instead of opening them. The
 * moc include at the end is needed because Q_OBJECT classes are declared in this source file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "DesktopLayoutProvider.h"
#include "LinkLauncher.h"
#include "LoginBoxViewModel.h"
#include "MessageBoxViewModel.h"
#include "ShellTestSupport.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"
#include "Veltrix/Views/ViewLocator.h"

namespace {

// A view model of the main part whose view does not exist.
class MissingThingViewModel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix")
    Q_CLASSINFO("Dockable", "true")
};

// A dialog's view model: plain, not dockable.
class PlainDialogViewModel : public QObject {
    Q_OBJECT
};

// The lambda keeps a pointer to this object, so an instance must stay where it was built and must
// not be copied. Two alive at once would take the opener from each other.
struct OpenedLinks {
    std::vector<QUrl> opened;
    OpenedLinks() {
        LinkLauncher::SetOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Without this the launcher would keep a lambda whose captured object is gone.
    ~OpenedLinks() { LinkLauncher::SetOpener({}); }
};

}  // namespace

TEST(ViewLocator, FindsViewsByTheRenamedViewModelName) {
    MemoryShellStore store;
    DesktopLayoutProvider provider;
    // The store and the provider are declared before the window, so they are destroyed after it.
    MainWindowViewModel window({store, provider});
    MessageBoxViewModel message("t", "x");
    LoginBoxViewModel login;
    MissingThingViewModel missing;
    PlainDialogViewModel dialog;
    const QString part = QStringLiteral(", Veltrix, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");

    struct Case {
        QObject* data;
        bool match;
        QString view;
        QString text;
    };
    // A name that is not found is built from the class info and the class name: Veltrix.ViewModels
    // and MissingThingViewModel give Veltrix.Views.MissingThingView, followed by the part. The
    // plain dialog and a null pointer both fail Match, and Locate still answers them with a text.
    const std::vector<Case> cases{
        {&message, true, "qrc:/qt/qml/Veltrix/Shared/MessageBoxView.qml", ""},
        {&login, true, "qrc:/qt/qml/Veltrix/Shared/LoginBoxView.qml", ""},
        // The main window is made directly; its view model still follows the naming rule.
        {&window, true, "", "Not Found: Veltrix.Views.MainWindowView" + part},
        {&missing, true, "", "Not Found: Veltrix.Views.MissingThingView" + part},
        {&dialog, false, "", "Invalid Data Type"},
        {nullptr, false, "", "Invalid Data Type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ViewLocator::Match(c.data), c.match);
        const auto located = ViewLocator::Locate(c.data);
        EXPECT_EQ(located.view.toString(), c.view);
        EXPECT_EQ(located.text, c.text);
    }
    EXPECT_EQ(
        ViewLocator::AssemblyQualifiedName(&message),
        "Veltrix.Shared.ViewModels.MessageBoxViewModel, Veltrix.Shared, Version=1.0.0.0, Culture=neutral, "
        "PublicKeyToken=null");

    // Upper and lower case in the scheme, folder and file name make no difference, while another
    // module folder or an unknown file gives an empty optional.
    EXPECT_TRUE(ViewLoader::TryLoad("QRC:/qt/qml/veltrix/MAINWINDOW.qml").has_value());
    EXPECT_FALSE(ViewLoader::TryLoad("qrc:/qt/qml/Other/MainWindow.qml").has_value());
    EXPECT_FALSE(ViewLoader::TryLoad("qrc:/qt/qml/Veltrix/Nothing.qml").has_value());
}

TEST(MessageOverlay, SplitsAtTheFirstMarkedWordAndOpensOnlyWebAddresses) {
    struct Case {
        QString text;
        QString before;
        QString word;
        QString url;
        QString after;
    };
    // The marked word lands in UrlText even when it is a file or custom address; only Url stays
    // empty then. In the Trailing case the full stop right after the closing mark keeps the text
    // from being split at all, so everything stays in front. A second marked address is left raw
    // in the text after the first.
    const std::vector<Case> cases{
        {"See <link>https://example.org/help</link>", "See ", "https://example.org/help",
         "https://example.org/help", ""},
        {"A\n\r<link>http://a.example</link> then <link>http://b.example</link>", "A\n\r", "http://a.example",
         "http://a.example", " then <link>http://b.example</link>"},
        {"Trailing <link>https://example.org</link>.", "Trailing <link>https://example.org</link>.", "", "",
         ""},
        {"Local <link>file:///etc/passwd</link> here", "Local ", "file:///etc/passwd", "", " here"},
        {"Custom <link>myapp://run?x=1</link>", "Custom ", "myapp://run?x=1", "", ""},
        {"No link at all", "No link at all", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Made anew for each case, so links opened by an earlier case do not count.
        OpenedLinks links;
        MessageBoxViewModel message("Title", c.text);
        EXPECT_EQ(message.TextBeforeUrl(), c.before);
        EXPECT_EQ(message.UrlText(), c.word);
        EXPECT_EQ(message.Url().toString(), c.url);
        EXPECT_EQ(message.TextAfterUrl(), c.after);
        message.OpenLink();
        if (c.url.isEmpty()) {
            EXPECT_TRUE(links.opened.empty());
        } else {
            // Fatal on failure, because the first entry is read next.
            ASSERT_EQ(links.opened.size(), 1u);
            EXPECT_EQ(links.opened[0].toString(), c.url);
        }
    }
    // The launcher itself refuses anything but the web, whoever asks.
    OpenedLinks links;
    EXPECT_FALSE(LinkLauncher::Open(QUrl("file:///bin/sh")));
    EXPECT_FALSE(LinkLauncher::Open(QUrl("javascript:alert(1)")));
    // QUrl turns the scheme into lower case when it parses, so this passes as https. It is the one
    // call of the three that reaches the opener.
    EXPECT_TRUE(LinkLauncher::Open(QUrl("HTTPS://example.org")));
    EXPECT_EQ(links.opened.size(), 1u);
}

TEST(MessageOverlay, SettersNotifyOnlyOnChangeAndCommandsRaiseTheirEvents) {
    MessageBoxViewModel message("T", "one <link>https://x.example</link>");
    EXPECT_EQ(message.MessageBoxOkText(), "OK");
    QSignalSpy ok(&message, &MessageBoxViewModel::MessageBoxOkTextChanged);
    QSignalSpy before(&message, &MessageBoxViewModel::TextBeforeUrlChanged);
    QSignalSpy close(&message, &MessageBoxViewModel::CloseRequested);
    // These are the values already held, so neither signal may fire.
    message.UpdateMessageBox("T", "one <link>https://x.example</link>", "OK");
    EXPECT_EQ(ok.count(), 0);
    EXPECT_EQ(before.count(), 0);
    // Empty text leaves the earlier split in place: the part before the address is still "one ".
    message.SetMessageBoxText("");
    EXPECT_EQ(message.TextBeforeUrl(), "one ");
    message.MessageBoxOkCommand();
    EXPECT_EQ(close.count(), 1);

    LoginBoxViewModel login;
    QSignalSpy loginRequested(&login, &LoginBoxViewModel::LoginRequested);
    QSignalSpy loginClose(&login, &LoginBoxViewModel::CloseRequested);
    login.LoginBoxOkCommand();
    login.LoginBoxCloseCommand();
    // Counted after both commands, so an OK that also asked to close would show up as a second
    // close request.
    EXPECT_EQ(loginRequested.count(), 1);
    EXPECT_EQ(loginClose.count(), 1);
}

#include "OverlayAndViewLocatorTest.moc"

// The message box window: buttons and their answers, icons, the link.

#include <gtest/gtest.h>

#include <vector>

#include "DialogTestSupport.h"
#include "Veltrix.Shared/ViewModels/LinkLauncher.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Views/MessageBoxWindowPresenter.h"

using namespace dialogs_test;

namespace {

// Drives message boxes through MessageBox::Show with a real presenter and checks both the window
// and the answer that arrives in the returned future. The fixture installs the presenter, ShowBox
// stores the newest future in future_ and finds the window by name, and Answer waits for that
// future. Since one future and one window name serve each box, the table-driven tests read the
// answer and wait for the window to go before showing the next row. Splitting the text around a
// link is tested without a window.
class MessageBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override { MessageBox::SetPresenter(&presenter_); }
    void TearDown() override {
        // MessageBox was given a bare pointer to a member of this fixture, so it is taken back
        // before the member is destroyed.
        MessageBox::SetPresenter(nullptr);
        // The opener a test installs may capture that test's locals by reference, and these are
        // already gone here, so it must not outlive the test.
        LinkLauncher::SetOpener({});
    }

    // Shows a box without an owner and returns its window.
    QQuickWindow* ShowBox(const QString& text, int32_t buttons, int32_t icon = 1) {
        // Overwrites the future of the previous box, whose answer can then no longer be read. The
        // integers are cast unchecked, which lets the tables pass numbers such as icon 5 or button
        // set 7.
        future_ =
            MessageBox::Show(nullptr, QStringLiteral("Title"), text, static_cast<MessageBoxButtons>(buttons),
                             static_cast<MessageBoxIcon>(icon));
        return WaitForWindow(QStringLiteral("MessageBox"));
    }
    // Waiting runs the event loop, so the box can handle its click or close. An answer that does
    // not come in time, or a future that finished without exactly one result, gives nullopt, so a
    // comparison fails instead of result() being called with nothing to read.
    std::optional<MessageBoxResult> Answer() {
        if (!QTest::qWaitFor([&] { return future_.isFinished(); }, kWaitMs) || future_.resultCount() != 1) {
            return std::nullopt;
        }
        return future_.result();
    }

    MessageBoxWindowPresenter presenter_;
    QFuture<MessageBoxResult> future_;
};

}  // namespace

// The sets with a Cancel button, 1 and 3, close as Cancel; 2, with Yes and No, closes as No; the
// others close as Ok.
TEST_F(MessageBoxWindowTest, ClosedWithoutAButtonEachSetGivesItsClosingResult) {
    const std::vector<std::pair<int32_t, MessageBoxResult>> rows = {
        {0, MessageBoxResult::Ok},     {1, MessageBoxResult::Cancel}, {2, MessageBoxResult::No},
        {3, MessageBoxResult::Cancel}, {4, MessageBoxResult::Ok},     {7, MessageBoxResult::Ok},
    };
    for (const auto& [buttons, expected] : rows) {
        SCOPED_TRACE(buttons);
        auto* window = ShowBox(QStringLiteral("Close me"), buttons);
        ASSERT_NE(window, nullptr);
        // A box without an owner floats above everything and blocks nothing.
        EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(window->modality(), Qt::NonModal);
        // Showing the box must not answer it by itself, otherwise the result below would not come
        // from the close.
        EXPECT_FALSE(future_.isFinished());
        window->close();
        EXPECT_EQ(Answer(), expected);
        // The next row looks for the same window name and could otherwise find this box while it
        // is still closing.
        ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    }
}

TEST_F(MessageBoxWindowTest, EachButtonAnswersItsOwnResult) {
    struct Row {
        int32_t buttons;
        const char* caption;
        MessageBoxResult expected;
    };
    const Row rows[] = {
        {0, "Ok", MessageBoxResult::Ok},         {1, "Ok", MessageBoxResult::Ok},
        {1, "Cancel", MessageBoxResult::Cancel}, {2, "Yes", MessageBoxResult::Yes},
        {2, "No", MessageBoxResult::No},         {3, "Yes", MessageBoxResult::Yes},
        {3, "No", MessageBoxResult::No},         {3, "Cancel", MessageBoxResult::Cancel},
        {4, "Dismiss", MessageBoxResult::Ok},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.buttons) + " " + row.caption);
        auto* window = ShowBox(QStringLiteral("Choose"), row.buttons);
        ASSERT_NE(window, nullptr);
        // Buttons are found by their caption: "Yes" gives MessageBoxButton_Yes. The joined string
        // lives until the call ends, so the pointer stays valid for Click.
        Click(window, (std::string("MessageBoxButton_") + row.caption).c_str());
        EXPECT_EQ(Answer(), row.expected);
        ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    }
}

TEST_F(MessageBoxWindowTest, IconsFollowTheTable) {
    struct Row {
        int32_t icon;
        const char* key;
        std::optional<uint32_t> colour;
        // What the window really shows, which can differ from the lookup: icon 0 has an empty key
        // in the table but appears as the xmark, while icon 5 stays empty in both.
        const char* shownKey;
    };
    const Row rows[] = {
        {0, "", std::nullopt, "fa-solid fa-xmark"},
        {1, "fa-solid fa-info", 0xFF0000FFu, "fa-solid fa-info"},
        {2, "fa-solid fa-triangle-exclamation", 0xFFFFFF00u, "fa-solid fa-triangle-exclamation"},
        {3, "fa-solid fa-xmark", 0xFFFF0000u, "fa-solid fa-xmark"},
        {5, "", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.icon);
        EXPECT_EQ(MessageBox::GetMessageIconText(row.icon), QString::fromLatin1(row.key));
        EXPECT_EQ(MessageBox::GetMessageIconColour(row.icon), row.colour);
        auto* window = ShowBox(QStringLiteral("Icon"), 0, row.icon);
        ASSERT_NE(window, nullptr);
        auto* icon = Item(window, "MessageIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("key").toString(), QString::fromLatin1(row.shownKey));
        // No key shows no glyph at all.
        EXPECT_EQ(icon->property("text").toString().isEmpty(), QString::fromLatin1(row.shownKey).isEmpty());
        window->close();
        // Which answer comes does not matter here, only that closing gives one.
        ASSERT_TRUE(Answer().has_value());
        ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    }
}

TEST(MessageBoxLink, TheFirstWwwWordBecomesTheLink) {
    struct Row {
        const char* text;
        bool hasLink;
        const char* before;
        const char* word;
        const char* after;
        bool openable;
    };
    const Row rows[] = {
        {"No address here.\nSecond line", false, "", "", "", false},
        {"www.example.com is the place", true, "", "www.example.com", "is the place", true},
        {"Visit www.example.com", true, "Visit ", "www.example.com", "", true},
        {"Visit www.example.com\n", true, "Visit ", "www.example.com", "", true},
        // The comma stays with the word; a host name cannot hold one, so the link does not open.
        {"See www.example.com, then rest", true, "See ", "www.example.com,", "then rest", false},
        {"Go WWW.example.com now", false, "", "", "", false},
        {"Tab\twww.example.com here", false, "", "", "", false},
        {"One www.a.example two www.b.example", true, "One ", "www.a.example", "two www.b.example", true},
        {"Firmware:\n\nwww.example.com/fw\nthanks", true, "Firmware:\n\n", "www.example.com/fw", "thanks",
         true},
        // A server name the user typed may make no address: it shows, but nothing opens.
        {"Delete www.[bad]?", true, "Delete ", "www.[bad]?", "", false},
        {"Name www.x@evil.example", true, "Name ", "www.x@evil.example", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parts = MessageBox::SplitLink(QString::fromUtf8(row.text));
        EXPECT_EQ(parts.hasLink, row.hasLink);
        if (!row.hasLink) {
            continue;
        }
        EXPECT_EQ(parts.textBeforeUrl, QString::fromUtf8(row.before));
        EXPECT_EQ(parts.urlText, QString::fromUtf8(row.word));
        EXPECT_EQ(parts.textAfterUrl, QString::fromUtf8(row.after));
        EXPECT_EQ(MessageBox::IsOpenableLink(parts.url), row.openable) << parts.url.toString().toStdString();
        if (row.openable) {
            EXPECT_EQ(parts.url, QUrl(QStringLiteral("https://") + QString::fromUtf8(row.word)));
        }
    }
}

TEST_F(MessageBoxWindowTest, AClickOnTheLinkOpensItAndTheBoxStaysToAnswerLater) {
    std::vector<QUrl> opened;
    // Records the address instead of starting a browser; returning true reports it as opened.
    LinkLauncher::SetOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    auto* window = ShowBox(QStringLiteral("Update at www.example.com/firmware now"), 2);
    ASSERT_NE(window, nullptr);
    // The window puts a space of its own on each side of the link: the text before already ends in
    // one, so it shows two, and "now" gains a leading one.
    EXPECT_EQ(Text(window, "TextBeforeURL"), QStringLiteral("Update at  "));
    EXPECT_EQ(Text(window, "URL"), QStringLiteral("www.example.com/firmware"));
    EXPECT_EQ(Text(window, "TextAfterURL"), QStringLiteral(" now"));
    Click(window, "URL");
    // Stops the test here if nothing was opened, because front() on an empty vector is undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://www.example.com/firmware")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(future_.isFinished());
    Click(window, "MessageBoxButton_Yes");
    EXPECT_EQ(Answer(), MessageBoxResult::Yes);

    // A word that makes no address is shown but goes nowhere.
    window = ShowBox(QStringLiteral("Delete www.[bad]?"), 2);
    ASSERT_NE(window, nullptr);
    Click(window, "URL");
    // Still the one address from the first box, so this click added nothing.
    EXPECT_EQ(opened.size(), 1u);
    window->close();
    EXPECT_EQ(Answer(), MessageBoxResult::No);
}

TEST_F(MessageBoxWindowTest, WithAnOwnerTheBoxIsModalToIt) {
    QQuickWindow owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kWaitMs));
    // Calls Show directly because ShowBox passes no owner.
    future_ = MessageBox::Show(static_cast<QWindow*>(&owner), QStringLiteral("Owned"), QStringLiteral("Text"),
                               MessageBoxButtons::OkCancel, MessageBoxIcon::Warning);
    auto* window = WaitForWindow(QStringLiteral("MessageBox"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->transientParent(), &owner);
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_FALSE(window->flags() & Qt::WindowStaysOnTopHint);
    // The owner is a local of this test, so the box is answered before the owner is destroyed.
    Click(window, "MessageBoxButton_Ok");
    EXPECT_EQ(Answer(), MessageBoxResult::Ok);
}

// Preferences through the running application (settings reach the provider at once and the file
// at Quit; Reset ends the program with the default layout next time), and the About dialog.

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include "App.h"
#include "DialogsEngineSupport.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/AboutDialogViewModel.h"
#include "Veltrix/ViewModels/GlobalSettingsViewModel.h"
#include "Veltrix/Views/ApplicationDialogs.h"
#include "testing/ThemeProbes.h"

using namespace dialogs_test;

namespace {

// Runs the command of the pane's Other Actions item with that header.
bool RunPaneMenuItem(MainRadioViewModel& pane, const QString& header) {
    for (const auto& item : pane.MainRadioMenuItems()) {
        const auto map = item.toMap();
        if (map.value(QStringLiteral("header")).toString() == header) {
            auto* command = qobject_cast<Command*>(map.value(QStringLiteral("command")).value<QObject*>());
            if (command) {
                command->execute(map.value(QStringLiteral("parameter")));
                return true;
            }
        }
    }
    return false;
}

// Moves a drop-down list to the index by keys, as the user does.
void ChooseByKeys(QQuickWindow* window, const char* name, int index) {
    auto* box = Item(window, name);
    ASSERT_NE(box, nullptr) << name;
    box->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(window, Qt::Key_Down);
    }
    EXPECT_EQ(box->property("currentIndex").toInt(), index) << name;
}

}  // namespace

TEST(Preferences, ChangesReachTheSettingsAtOnceAndAResetEndsTheProgram) {
    auto& engine = Engine::Instance();
    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    auto& provider = GlobalSettingsProviderSingleton::Instance();
    std::vector<std::string> announced;
    const auto token = provider.PropertyChanged().Subscribe(
        [&](IGlobalSettingsProvider*, const std::string& name) { announced.push_back(name); });

    // The application menu carries the main pane's list; its Preferences opens the dialog.
    auto* pane = app.MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(RunPaneMenuItem(*pane, QStringLiteral("Preferences")));
    auto* window = WaitForWindow(QStringLiteral("GlobalSettingsView"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->transientParent(), app.Window());
    EXPECT_EQ(window->modality(), Qt::WindowModal);

    ChooseByKeys(window, "IARURegion", 2);
    EXPECT_EQ(provider.IARURegion(), IARU::Region::Americas);
    ChooseByKeys(window, "RdsStandard", 1);
    EXPECT_TRUE(provider.RdsStandardIsRbds());
    // Two steps down the region list: the provider hears each one at once.
    EXPECT_EQ(announced, (std::vector<std::string>{"IARURegion", "IARURegion", "RdsStandardIsRbds"}));
    Click(window, "OkButton");
    ASSERT_TRUE(WaitGone(QStringLiteral("GlobalSettingsView")));

    // Reopened, the dialog shows what was chosen.
    const auto names = app.menuItems();
    int preferences = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].toMap().value(QStringLiteral("text")).toString() == QStringLiteral("Preferences")) {
            preferences = i;
        }
    }
    ASSERT_GE(preferences, 0);
    app.triggerMenuItem(preferences);
    window = WaitForWindow(QStringLiteral("GlobalSettingsView"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Item(window, "IARURegion")->property("currentIndex").toInt(), 2);
    EXPECT_EQ(Item(window, "IARURegion")->property("displayText").toString(), QStringLiteral("Americas"));

    // Reset quits through the closing sequence with the layout marked not to be saved.
    bool timedOut = false;
    QTimer::singleShot(0, [&] { Click(window, "ResetLayoutButton"); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(kWaitMs);
    const int code = QGuiApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(code, 0);
    provider.PropertyChanged().Unsubscribe(token);

    const auto settings = engine.ReadSection("global_settings")[0].toObject();
    EXPECT_EQ(settings.value("IARURegion").toInt(), 2);
    EXPECT_TRUE(settings.value("RdsStandardIsRbds").toBool());
    EXPECT_TRUE(engine.ReadSection("dock_window")[0].toObject().value("layout").isNull());
    EXPECT_TRUE(engine.ReadSection("application_window")[0].isNull());
}

TEST(Preferences, APickedFolderIsStoredAsItsLocalPath) {
    struct Row {
        QUrl picked;
        const char* stored;
    };
    const Row rows[] = {
        {QUrl::fromLocalFile(QStringLiteral("/home/user/My Recordings")), "/home/user/My Recordings"},
        {QUrl(QStringLiteral("\\\\server\\share")), "\\\\server\\share"},
        // A cancelled picker gives nothing: the folder stays.
        {QUrl(), "\\\\server\\share"},
    };
    models_test::InMemorySettingsStore store;
    GlobalSettingsProvider provider(store);
    GlobalSettingsViewModel viewModel(provider);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picked.toString().toStdString());
        viewModel.FolderPicked(row.picked);
        EXPECT_EQ(provider.RecordingFolder(), std::optional<std::string>(row.stored));
        EXPECT_EQ(viewModel.RecordingsFolder(), QString::fromUtf8(row.stored));
    }
}

TEST(About, ShowsTheVersionAndItsThreeTexts) {
    QQuickWindow owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kWaitMs));
    auto dialog = ApplicationDialogs::OpenAboutDialog(&owner);
    ASSERT_NE(dialog.window, nullptr);
    auto* window = dialog.window.data();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    EXPECT_EQ(window->title(), QStringLiteral("About Veltrix"));
    EXPECT_EQ(window->width(), 550);
    EXPECT_EQ(Text(window, "Version"), QStringLiteral("1.0.4"));
    for (const char* name : {"License", "AttribFonts", "AttribSoftware"}) {
        EXPECT_GT(Text(window, name).trimmed().size(), 100) << name;
        // The box wraps its text at its own width, so it scrolls up and down only: a content as
        // wide as the unwrapped text gave it a sideways scroll bar into empty space.
        QQuickItem* box = Item(window, name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_LE(box->property("contentWidth").toDouble(), box->property("availableWidth").toDouble() + 0.5)
            << name;
        EXPECT_GT(box->property("contentHeight").toDouble(), box->height()) << name << " scrolls down";
    }
    EXPECT_TRUE(Text(window, "AttribSoftware").contains(QStringLiteral("Qt 6")));
    EXPECT_TRUE(Text(window, "AttribFonts").contains(QStringLiteral("DejaVu")));
    // The licence's hard-wrapped lines are joined into paragraphs, which the box wraps by words.
    const QString shown = Text(window, "LicenseText");
    EXPECT_TRUE(shown.contains(QStringLiteral("the Kestrune engine and their documentation")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n\n"))) << "paragraphs stay apart";
    Click(window, "OkButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.closed.isFinished(); }, kWaitMs));
    EXPECT_EQ(dialog.closed.result(), QVariant(true));

    // Without an owner nothing is shown.
    EXPECT_EQ(ApplicationDialogs::OpenAboutDialog(nullptr).window, nullptr);
}

TEST(Preferences, TheFolderPickerDrivenByKeysSetsTheRecordingsFolder) {
    QTemporaryDir base;
    ASSERT_TRUE(QDir(base.path()).mkpath(QStringLiteral("Radio Recordings")));
    QQuickWindow owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kWaitMs));
    models_test::InMemorySettingsStore store;
    GlobalSettingsProvider provider(store);
    provider.SetRecordingFolder(base.path().toStdString());
    auto dialog = ApplicationDialogs::OpenGlobalSettingsDialog(provider, &owner);
    auto* window = dialog.window.data();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    EXPECT_EQ(Text(window, "RecordingsFolder"), base.path());

    // The folder button shows its drawn icon (no font has the folder emoji, which showed as a
    // missing-glyph box): light strokes on the button, none outside the icon's box.
    QQuickItem* icon = Item(window, "RecordingFolderPickerIcon");
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage grab = window->grabWindow();
            const QRect box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toRect();
            return veltrix::testing::LitPixels(grab, box) >= 10;
        },
        kWaitMs));

    // The picker opens on the current folder with its one subfolder under the keyboard focus.
    Click(window, "RecordingFolderPicker");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* focus = window->activeFocusItem();
            return focus && focus->objectName() == QStringLiteral("folderDialogDelegate0");
        },
        kWaitMs));
    // Tab to the button row, Tab to "Open", Space presses it.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem()->property("text").toString(), QStringLiteral("Open"));
    QTest::keyClick(window, Qt::Key_Space);

    const std::string picked = base.path().toStdString() + "/Radio Recordings";
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.RecordingFolder() == picked; }, kWaitMs))
        << provider.RecordingFolder().value_or("(none)");
    EXPECT_EQ(Text(window, "RecordingsFolder").toStdString(), picked);
    Click(window, "OkButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.closed.isFinished(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.window.isNull(); }, kWaitMs));
}

// The IQ playback pane's layout over its real model and a stand-in main receiver.
#include <gtest/gtest.h>
#include <QFuture>
#include <QPromise>
#include <QtQuick/QQuickItem>

#include <memory>

#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"
#include "Veltrix/ViewModels/IqFilePicker.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"

// Registration functions that Qt generates for the QML modules; the fixture takes their addresses.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_IqPlayback();

namespace iq_playback_view_test {

// Answers like a dialog closed without a choice: a finished future with an empty path.
class CancellingPicker : public IqFilePicker {
public:
    int asked = 0;
    QFuture<QString> OpenIQFileDialogAsync() override {
        ++asked;
        QPromise<QString> promise;
        promise.start();
        promise.addResult(QString());
        promise.finish();
        return promise.future();
    }
};

class IqPlaybackViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        // Taking the addresses makes the linker keep the modules' registration code, which it
        // could otherwise leave out of a static library as unreferenced; volatile stops the
        // compiler from dropping the unused array. The functions are not called here.
        static volatile Registration keep[] = {
            &qml_register_types_Veltrix, &qml_register_types_Veltrix_Shared_Controls,
            &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Controls,
            &qml_register_types_Veltrix_IqPlayback};
        (void)keep;
        // The start date is formatted with the default locale, so the texts expected below, such
        // as "15 March 2024", need it fixed before the view loads.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The controller gets its values before the hookup, and the window comes last, so the view
        // finds a filled model when it loads.
        host_.primary.SetIQFilename("/rec/my_files/Veltrix_IQ_20240315_235950_7100000HZ.wav");
        host_.primary.SetTotalTimeSeconds(60);
        host_.primary.SetCurrentTimeSeconds(15);
        model_.SetModuleController(&host_.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/IqPlayback/Views/IqPlaybackView.qml"), &model_,
            QSize(500, 400));
    }

    void Set(bool started, bool showFileControls, bool seeking) {
        host_.primary.SetStarted(started);
        host_.primary.SetShowFileControls(showFileControls);
        host_.primary.SetSupportsStreamSeeking(seeking);
        // Lets pending events run before a test looks at the items.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: first the window, then the model it shows, then the
    // host whose controllers the model points to.
    module_pane_host::Host host_;
    IqPlaybackViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

TEST_F(IqPlaybackViewTest, ControlsFollowTheSourcesStateAndTheVeilCoversANonFileSource) {
    struct Case {
        bool started, showFileControls, seeking;
    };
    // A stopped source without file controls hides the grid but raises no veil; the veil needs a
    // running source. With a running source that has file controls but cannot seek, only the
    // repeat button is disabled.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, true, false},
                          {true, true, true},    {true, false, true}, {true, false, false}};
    auto& w = *window_;
    for (const auto& c : cases) {
        Set(c.started, c.showFileControls, c.seeking);
        const std::string state =
            std::to_string(c.started) + std::to_string(c.showFileControls) + std::to_string(c.seeking);
        // Stopped, the choice is made beforehand; running, only a source that seeks repeats.
        EXPECT_EQ(w.Required("IQFileRepeatButton").isEnabled(), !c.started || c.seeking) << state;
        EXPECT_EQ(w.Required("IQFilePicker").isEnabled(), c.started) << state;
        EXPECT_EQ(w.Required("PlaybackSettingsButton").isEnabled(), c.started) << state;
        EXPECT_EQ(w.Required("PlaybackGrid").isVisible(), c.showFileControls) << state;
        const bool veiled = c.started && !c.showFileControls;
        EXPECT_EQ(w.Required("PlaybackVeil").isVisible(), veiled) << state;
        EXPECT_EQ(w.Required("PlaybackMessage").isVisible(), veiled) << state;
    }
    EXPECT_EQ(w.Text("PlaybackMessage"), "Playback controls are not supported by current source");

    // The veil takes the click meant for the repeat toggle beneath it.
    Set(true, false, true);
    host_.primary.setterCalls.clear();
    // The source seeks, so the toggle is enabled and only the veil can stop the click; the same
    // click without the veil switches repeat on.
    w.Click(w.At("IQFileRepeatButton"));
    EXPECT_FALSE(model_.RepeatEnabled());
    Set(true, true, true);
    w.Click(w.At("IQFileRepeatButton"));
    EXPECT_TRUE(model_.RepeatEnabled());
}

TEST_F(IqPlaybackViewTest, ShowsTheRecordingAndSeeksWhereTheBarIsClicked) {
    auto& w = *window_;
    Set(true, true, true);
    EXPECT_EQ(w.Text("FileText"), "Veltrix_IQ_20240315_235950_7100000HZ.wav");
    EXPECT_EQ(w.Text("StartDateText"), "15 March 2024");
    EXPECT_EQ(w.Text("StartTimeText"), "23:59:50");
    EXPECT_EQ(w.Text("CurrentTimeText"), "00:00:15");
    EXPECT_EQ(w.Text("TotalTimeText"), "00:01:00");

    // The bar's band lies in its upper half (27.5 to 7.5 above its middle).
    QQuickItem& bar = w.Required("IqFileProgress");
    (void)w.Window().grabWindow();
    // y 8 lies inside the band; the scene point is rounded to whole pixels, so 45 s may come out
    // as 44.
    w.Click(bar.mapToScene(QPointF(bar.width() * 0.75, 8)).toPoint());
    ASSERT_FALSE(host_.primary.seeks.empty());
    EXPECT_GE(host_.primary.seeks.back(), 44u) << "75 % of 60 s, in whole pixels";
    EXPECT_LE(host_.primary.seeks.back(), 45u);
    // One click can seek on press and on release, so the count is compared before and after
    // instead of with a fixed number.
    const size_t seeks = host_.primary.seeks.size();
    w.Click(w.At("CurrentTimeText"));
    EXPECT_EQ(host_.primary.seeks.size(), seeks) << "a click on the clocks seeks nowhere";

    // The recorded-start option from the settings pop-up shifts the clocks at the next position.
    w.Click(w.At("PlaybackSettingsButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The pop-up's items may not exist yet, so the null check comes first.
            return w.Item("UseRecordedStartTimeSwitch") && w.Item("UseRecordedStartTimeSwitch")->isVisible();
        },
        5000));
    w.Click(w.At("UseRecordedStartTimeSwitch"));
    EXPECT_TRUE(model_.UseRecordedStartTime());
    // The shown clock follows with the new position: 23:59:50 plus 20 seconds passes midnight and
    // reads 00:00:10.
    host_.primary.SetCurrentTimeSeconds(20);
    EXPECT_EQ(w.Text("CurrentTimeText"), "00:00:10");
}

TEST_F(IqPlaybackViewTest, CancelledPickChangesNothing) {
    auto& w = *window_;
    Set(true, true, true);
    auto picker = std::make_shared<CancellingPicker>();
    model_.SetIqFilePicker(picker);
    w.Click(w.At("IQFilePicker"));
    // Lets a queued answer arrive before the checks that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->asked, 1);
    EXPECT_TRUE(host_.primary.fileNames.empty());
    EXPECT_EQ(w.Text("FileText"), "Veltrix_IQ_20240315_235950_7100000HZ.wav");
}

}  // namespace iq_playback_view_test

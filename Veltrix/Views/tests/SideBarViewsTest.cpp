// The band selector's and the keypad's views in an offscreen window over a real device path on the
// scripted front end: clicks on the buttons and keys, what reaches the front end, and the small
// templated controls alone.

#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "Spectrum.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/ViewModels/BandControlViewModel.h"
#include "Veltrix/ViewModels/FrequencyViewModel.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/ViewModels/tests/SideBarTestSupport.h"
#include "Veltrix/Views/MainRadioView.h"

void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();

namespace {

using Names = std::vector<std::string>;

// The static QML modules' types are kept by naming their registrations.
using Registration = void (*)();
[[maybe_unused]] volatile Registration kKeep[] = {
    &qml_register_types_Veltrix, &qml_register_types_Veltrix_Shared_Controls,
    &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Controls};

// A shown window holding what the QML text makes, with `pane` handed in.
class QmlWindow {
public:
    QmlWindow(const QByteArray& qml, QObject* pane, QSize size = {360, 460}) {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Window.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        root_.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("pane"), QVariant::fromValue(pane)}})));
        EXPECT_NE(root_, nullptr) << component.errorString().toStdString();
        window_.setColor(Qt::black);
        window_.resize(size);
        if (root_) {
            root_->setParentItem(window_.contentItem());
            root_->setSize(size);
        }
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // By objectName, through the visual tree: the repeaters' items hang below their layouts there.
    QQuickItem* Item(const QString& name) const { return Find(root_.get(), name); }
    ~QmlWindow() {
        root_.reset();
        window_.hide();
        window_.releaseResources();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QmlWindow(const QmlWindow&) = delete;
    QmlWindow& operator=(const QmlWindow&) = delete;

    QQuickItem* Root() const { return root_.get(); }
    // Clicks the middle of a named item once it is laid out and shown.
    void Click(const QString& name) {
        QQuickItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->isVisible() && item->width() > 0; }, 20000))
            << name.toStdString();
        QCoreApplication::processEvents();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window_, Qt::LeftButton, {}, centre.toPoint());
    }
    QQuickWindow& Window() { return window_; }

private:
    static QQuickItem* Find(QQuickItem* item, const QString& name) {
        if (!item) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = Find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> root_;
};

const QByteArray kBandsQml = R"(
import QtQuick
import Veltrix
Item {
    property var pane: null
    BandControlView { objectName: "Bands"; anchors.fill: parent; paneViewModel: pane }
}
)";

const QByteArray kKeypadQml = R"(
import QtQuick
import Veltrix
Item {
    property var pane: null
    FrequencyView { objectName: "KeyPad"; anchors.fill: parent; paneViewModel: pane }
}
)";

// The read-out groups digits as the user's locale does: here by thousands with commas.
class SideBarViewsTest : public side_bar_test::StartedPathTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StartedPathTest::SetUp();
    }
    void TearDown() override {
        QLocale::setDefault(previousLocale_);
        // The scene graph of a closed window lets its textures go later: let them go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        StartedPathTest::TearDown();
    }

    QLocale previousLocale_;
};

TEST_F(SideBarViewsTest, AClickOnTheTwentyMetreButtonFramesTheBand) {
    globalSettings_.SetIARURegion(IARU::Region::Africa);
    QmlWindow window(kBandsQml, pane_.get());
    auto* view = window.Item("Bands");
    ASSERT_NE(view, nullptr);
    auto* bands = qobject_cast<BandControlViewModel*>(view->property("viewModel").value<QObject*>());
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->Button7Text(), "20m");
    EXPECT_EQ(window.Item("BandButton7")->property("buttonText").toString(), "20m");
    EXPECT_EQ(window.Item("BandButton7")->property("altButtonText").toString(), "USB");
    EXPECT_FALSE(window.Item("BandButton10")->isVisible());

    backend_->ClearCalls();
    window.Click("BandButton7");
    EXPECT_EQ(backend_->CallsOf({"SetDeviceCenterFrequency", "SetDeviceSampleRate",
                                 "SetReceiverMainDisplayPrescaleEnable", "SetReceiverDemodulator"}),
              (Names{"SetReceiverDemodulator(1, 7, 2)", "SetDeviceCenterFrequency(1, 14175000)",
                     "SetDeviceSampleRate(1, 1e+06)",
                     "SetReceiverMainDisplayPrescaleEnable(1, 7, -192500, 385000)"}));
    EXPECT_EQ(path_->DeviceTunedFrequency(), 14'175'000u);
    EXPECT_TRUE(path_->DisplayBandFrameEnabled());
    EXPECT_EQ(path_->DisplayBandFrameLabel(), std::string("20m"));
    EXPECT_TRUE(window.Item("BandButton7")->property("buttonChecked").toBool());

    // The group list switches the buttons; the framed band shows checked again on return.
    bands->SetSelectedBandGroupIndex(2);
    EXPECT_EQ(window.Item("BandGroupList")->property("currentIndex").toInt(), 2);
    EXPECT_EQ(window.Item("BandButton14")->property("buttonText").toString(), "FM");
    EXPECT_FALSE(window.Item("BandButton7")->property("buttonChecked").toBool());
    bands->SetSelectedBandGroupIndex(0);
    EXPECT_TRUE(window.Item("BandButton7")->property("buttonChecked").toBool());

    // A second click takes the frame down and unchecks the button.
    window.Click("BandButton7");
    EXPECT_FALSE(path_->DisplayBandFrameEnabled());
    EXPECT_FALSE(window.Item("BandButton7")->property("buttonChecked").toBool());

    // Stopped, the buttons are disabled and a click does nothing.
    path_->Stop();
    EXPECT_FALSE(window.Item("BandButton7")->isEnabled());
    backend_->ClearCalls();
    window.Click("BandButton7");
    EXPECT_TRUE(backend_->CallsOf({"SetDeviceCenterFrequency", "SetDeviceSampleRate"}).empty());
}

// The columns of a grabbed row that carry the frame's green edge.
std::vector<int> GreenColumns(const QImage& image, int y, int width) {
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.green() > 90 && c.red() < 60 && c.blue() < 60) {
            columns.push_back(x);
        }
    }
    return columns;
}

const QByteArray kPaneQml = R"(
import QtQuick
import Veltrix
Item {
    property var pane: null
    MainRadioView { objectName: "Pane"; anchors.fill: parent }
}
)";

// The band chosen on the pane's own side bar: the pane's spectrum draws the frame's edges where its
// axis puts the band's edges.
TEST_F(SideBarViewsTest, ABandChosenOnThePanesBandsTabIsFramedOnItsSpectrumAtTheBandsEdges) {
    globalSettings_.SetIARURegion(IARU::Region::Africa);
    // The view's palette answers come from here; it outlives the window.
    ColourPaletteController palettes(globalSettings_);
    pane_->SetSidebarIsVisible(true);
    pane_->setProperty("BandsExpanderOpen", true);
    QmlWindow window(kPaneQml, pane_.get(), {1400, 1300});
    auto* view = qobject_cast<MainRadioView*>(window.Item("Pane"));
    ASSERT_NE(view, nullptr);
    view->SetPalettes(&palettes);
    view->setViewModel(pane_.get());
    window.Click("BandsTabButton");
    QQuickItem* twenty = window.Item("BandButton7");
    ASSERT_NE(twenty, nullptr);
    ASSERT_EQ(twenty->property("buttonText").toString(), "20m");
    window.Click("BandButton7");
    ASSERT_TRUE(path_->DisplayBandFrameEnabled());
    ASSERT_EQ(path_->VirtualSampleRate(), 385'000.0);

    Spectrum* spectrum = view->SpectrumControl();
    ASSERT_NE(spectrum, nullptr);
    const QRectF place = spectrum->mapRectToScene(QRectF(0, 0, spectrum->width(), spectrum->height()));
    const auto x = [&](int64_t f) { return place.left() + spectrum->View().GetPlotXFromFrequency(f); };
    // A row below the overlay (meter, digits, badges): the frame's edges are its only green.
    const int y = static_cast<int>(place.top() + 0.75 * place.height());
    std::vector<int> edges;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            const QImage image = window.Window().grabWindow();
            edges.clear();
            for (int column : GreenColumns(image, y, static_cast<int>(place.right()))) {
                if (column >= place.left()) {
                    edges.push_back(column);
                }
            }
            return edges.size() >= 2 && std::abs(edges.front() - x(14'000'000)) <= 2 &&
                   std::abs(edges.back() - x(14'350'000)) <= 2;
        },
        20000))
        << "edges expected at " << x(14'000'000) << " and " << x(14'350'000) << ", green from "
        << (edges.empty() ? -1 : edges.front()) << " to " << (edges.empty() ? -1 : edges.back());
}

TEST_F(SideBarViewsTest, KeysTypedOnTheKeypadTuneThePane) {
    QmlWindow window(kKeypadQml, pane_.get());
    auto* readOut = window.Item("KeyPadReadOut");
    auto* hint = window.Item("KeyPadUnitHint");
    ASSERT_NE(readOut, nullptr);
    ASSERT_NE(hint, nullptr);
    const auto shown = [&] { return readOut->property("text").toString(); };
    const auto hinted = [&] { return hint->property("text").toString(); };
    EXPECT_EQ(shown(), "0");
    for (const char* key : {"1", "0", "0", "1", "0", "0"}) {
        window.Click(QStringLiteral("Key_") + key);
    }
    // The read-out shows what was typed; the key that ends the entry gives the unit, so no unit is
    // claimed before it, and the line under it names both.
    EXPECT_EQ(shown(), "100,100");
    EXPECT_EQ(hinted(), "100,100 kHz (Enter) or 100,100 MHz");
    window.Click("Key_Enter");
    EXPECT_EQ(path_->DeviceTunedFrequency(), 100'100'000u);
    EXPECT_EQ(shown(), "0");

    // "99.2" typed for 99.2 MHz reads neither "99.2 kHz" nor "99,200 Hz" on the way.
    const struct {
        const char* key;
        const char* shown;
    } typed[] = {{"9", "9"}, {"9", "99"}, {".", "99."}, {"2", "99.2"}, {"0", "99.20"}};
    for (const auto& step : typed) {
        window.Click(QStringLiteral("Key_") + step.key);
        EXPECT_EQ(shown(), step.shown) << step.key;
        EXPECT_FALSE(shown().contains(QStringLiteral("Hz"))) << step.key;
        EXPECT_TRUE(hinted().contains(QStringLiteral("kHz")) && hinted().contains(QStringLiteral("MHz")))
            << hinted().toStdString();
    }
    EXPECT_EQ(hinted(), "99.20 kHz (Enter) or 99.20 MHz");
    window.Click("Key_MHz");
    EXPECT_EQ(path_->DeviceTunedFrequency(), 99'200'000u);
    EXPECT_EQ(shown(), "0");
    EXPECT_FALSE(hinted().contains(QStringLiteral("99")));

    path_->Stop();
    EXPECT_FALSE(window.Item("Key_1")->isEnabled());
}

TEST_F(SideBarViewsTest, ViewsMakeTheirViewModelOnceWhenFirstShownAndDeleteItWithThem) {
    QmlWindow window(R"(
import QtQuick
import Veltrix
Item {
    property var pane: null
    BandControlView { objectName: "Bands"; visible: false; paneViewModel: pane }
}
)",
                     pane_.get());
    auto* view = window.Item("Bands");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("viewModel").value<QObject*>(), nullptr);
    view->setVisible(true);
    QPointer<QObject> made = view->property("viewModel").value<QObject*>();
    ASSERT_NE(made, nullptr);
    view->setVisible(false);
    view->setVisible(true);
    EXPECT_EQ(view->property("viewModel").value<QObject*>(), made.data());
    delete view;
    EXPECT_TRUE(made.isNull());
    // Nothing hears the region any more.
    globalSettings_.SetIARURegion(IARU::Region::Australia);
}

const QByteArray kSectionQml = R"(
import QtQuick
import Veltrix
Item {
    property var pane: null
    SideBarBandsSection { objectName: "Section"; width: 360; viewModel: pane }
}
)";

// An additional receiver's pane shows the keypad alone, selected from the start; its keys tune that
// receiver and leave the device's own tuning alone.
TEST_F(SideBarViewsTest, AnAdditionalReceiversSectionOpensOnItsKeypadWhichTunesItOnly) {
    backend_->script.supportsMultipleVrx = true;
    Restart();
    auto* vrx = path_->AddVirtualReceiver();
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    {
        MainRadioViewModel vrxPane(MainRadioViewModel::Services{nullptr, &globalSettings_, nullptr});
        vrxPane.SetRadioDeviceController(vrx);
        vrxPane.setProperty("BandsExpanderOpen", true);
        QmlWindow window(kSectionQml, &vrxPane, {360, 520});
        EXPECT_EQ(window.Item("BandsKeyPadTabs")->property("currentIndex").toInt(), 1);
        EXPECT_FALSE(window.Item("BandsTabButton")->isVisible());
        EXPECT_FALSE(window.Item("BandControlView")->isVisible());
        EXPECT_NE(window.Item("FrequencyView")->property("viewModel").value<QObject*>(), nullptr);

        const uint64_t mainTuned = path_->DeviceTunedFrequency();
        const uint64_t target = path_->DeviceCenterFrequency() + 300'000;
        for (const QChar digit : QString::number(target / 1000)) {
            window.Click(QStringLiteral("Key_") + digit);
        }
        window.Click("Key_Enter");
        EXPECT_EQ(vrx->DeviceTunedFrequency(), target);
        EXPECT_EQ(path_->DeviceTunedFrequency(), mainTuned);
    }
    path_->RemoveVirtualReceiver(vrx);
}

const QByteArray kControlsQml = R"(
import QtQuick
import Veltrix.Controls
Item {
    property var pane: null
    ButtonControl { objectName: "Unbound"; x: 0; y: 0; width: 100; height: 50 }
    ButtonControl { objectName: "NoCommand"; x: 0; y: 60; width: 100; height: 50; context: QtObject {} }
    PushButtonControl { objectName: "NoKeyCommand"; x: 0; y: 120; width: 100; height: 50 }
    LabelControl { objectName: "Label"; x: 0; y: 180 }
}
)";

TEST_F(SideBarViewsTest, TemplatedControlsWithoutBindingsShowTheirDefaultsAndClicksDoNothing) {
    QmlWindow window(kControlsQml, nullptr);
    auto* unbound = window.Item("Unbound");
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->property("buttonText").toString(), "Band X");
    EXPECT_EQ(unbound->property("altButtonText").toString(), "AM");
    EXPECT_FALSE(unbound->property("buttonChecked").toBool());
    EXPECT_EQ(window.Item("NoKeyCommand")->property("buttonText").toString(), "1");
    EXPECT_EQ(window.Item("Label")->property("labelText").toString(), "Warning");

    // A toggle by the user is written back into the checked state; no command runs anywhere.
    window.Click("NoCommand");
    EXPECT_TRUE(window.Item("NoCommand")->property("buttonChecked").toBool());
    window.Click("Unbound");
    window.Click("NoKeyCommand");
    EXPECT_TRUE(backend_->Calls().empty());
}

}  // namespace

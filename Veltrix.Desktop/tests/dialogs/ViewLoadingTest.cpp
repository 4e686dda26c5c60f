// The view loader's table, every row resolved, and what a host shows in a view's place when the
// locator finds none ("Not Found: ...", "Invalid Data Type") or the view it found cannot be made
// ("Create Instance Failed: ...").
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <memory>

#include "DialogTestSupport.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/Views/ViewLocator.h"

namespace view_loading_test {

// A view model of the main part whose view does not exist.
class MissingThingViewModel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix")
    Q_CLASSINFO("Dockable", "true")
};

// One whose view is registered but cannot be made (its component is nowhere to be read).
class BrokenThingViewModel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix")
    Q_CLASSINFO("Dockable", "true")
};

const QString kPart = QStringLiteral(", Veltrix, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");

void RegisterBrokenView() {
    ViewLocator::Register(QStringLiteral("Veltrix.Views.BrokenThingView") + kPart,
                          QUrl(QStringLiteral("qrc:/view-loading-test/Nowhere/BrokenThingView.qml")));
}

// Three panes side by side, one per view model, each in a pane host of its own; and the main
// view with one view model in its overlay.
constexpr const char* kScene = R"(
import QtQuick
import Veltrix
import Veltrix.Dock

Window {
    width: 900
    height: 300
    visible: true
    property var missing: null
    property var broken: null
    property var overlayModel: null
    Row {
        anchors.fill: parent
        Repeater {
            model: [["missing", missing], ["broken", broken], ["none", null]]
            DockHost {
                required property var modelData
                objectName: "Host_" + modelData[0]
                width: 300
                height: 150
                dock: ({ kind: "pane", dockId: modelData[0], title: modelData[0], canFloat: false,
                         canClose: false, viewModel: modelData[1] })
            }
        }
    }
    MainView {
        y: 150
        width: 900
        height: 150
        viewModel: ({ Layout: null, DockWindowsClosed: false, OverlayViewModelVisible: overlayModel !== null,
                      OverlayViewModel: overlayModel })
    }
}
)";

class ViewHosts : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterBrokenView();
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/view-loading-test/Scene.qml")));
        made_.reset(component.createWithInitialProperties(
            {{QStringLiteral("missing"), QVariant::fromValue<QObject*>(&missing_)},
             {QStringLiteral("broken"), QVariant::fromValue<QObject*>(&broken_)}}));
        ASSERT_NE(made_, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(made_.get());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QString PaneText(const char* dockId) {
        auto* pane = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockPane_") + dockId);
        auto* reason = pane ? dialogs_test::FindItem(pane, QStringLiteral("PaneReason")) : nullptr;
        return reason && reason->isVisible() ? reason->property("text").toString() : QString();
    }

    MissingThingViewModel missing_;
    BrokenThingViewModel broken_;
    QQmlEngine engine_;
    std::unique_ptr<QObject> made_;
    QQuickWindow* window = nullptr;
};

}  // namespace view_loading_test

using namespace view_loading_test;

// Every row of the loader gives its object; any mix of case finds the same row; nothing else does.
TEST(ViewLoader, EveryRowOfTheTableLoadsAndNothingElse) {
    const QStringList themeRows{"/Controls/ButtonControl",
                                "/Controls/LabelControl",
                                "/Controls/PushButtonControl",
                                "/Styles/Base",
                                "/Styles/Controls",
                                "/Styles/Dark",
                                "/Styles/Popup",
                                "/Themes/Base-Colors",
                                "/Themes/Base-Dimensions",
                                "/Themes/Base-Others",
                                "/Themes/Base-Styles",
                                "/Themes/Base",
                                "/Themes/Dark-Colors",
                                "/Themes/Dark",
                                "/Themes/Light-Colors",
                                "/Themes/Light"};
    const QStringList dictionaries{"/Themes/Base-Colors", "/Themes/Base-Dimensions", "/Themes/Base-Others",
                                   "/Themes/Dark-Colors", "/Themes/Light-Colors"};
    for (const QString& row : themeRows) {
        SCOPED_TRACE(row.toStdString());
        for (const QString& locator : {row, row.toUpper(), row.toLower()}) {
            const auto loaded = ViewLoader::TryLoad(locator);
            ASSERT_TRUE(loaded && loaded->theme);
            EXPECT_TRUE(loaded->view.isEmpty());
            const bool dictionary = dynamic_cast<ResourceDictionary*>(loaded->theme.get()) != nullptr;
            EXPECT_EQ(dictionary, dictionaries.contains(row));
            EXPECT_EQ(dynamic_cast<StyleList*>(loaded->theme.get()) != nullptr, !dictionary);
        }
    }

    // The nine views of the main part, each a component that builds without an error.
    const QStringList viewRows{"AboutDialogView",    "BandControlView",      "FrequencyView",
                               "GlobalSettingsView", "MainRadioView",        "MainView",
                               "MainWindow",         "PowerMeasurementView", "ServerListEditorView"};
    ASSERT_EQ(ViewLoader::ViewLocators().size(), std::size_t(viewRows.size()));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    for (const QString& name : viewRows) {
        SCOPED_TRACE(name.toStdString());
        const QString locator = QStringLiteral("qrc:/qt/qml/Veltrix/") + name + QStringLiteral(".qml");
        const auto loaded = ViewLoader::TryLoad(locator.toUpper());
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->theme, nullptr);
        EXPECT_EQ(loaded->view, QUrl(locator));
        QQmlComponent component(&engine, loaded->view);
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    }

    // The shared part's boxes are found by the view locator, not the loader; near misses give
    // nothing.
    for (const char* locator :
         {"qrc:/qt/qml/Veltrix/Shared/MessageBoxView.qml", "qrc:/qt/qml/Veltrix/Shared/LoginBoxView.qml",
          "qrc:/qt/qml/Veltrix/AboutDialogView", "qrc:/qt/qml/Other/AboutDialogView.qml",
          "/qt/qml/Veltrix/AboutDialogView.qml", "/Themes/Dark/", "/Application", "/Standard", ""}) {
        EXPECT_FALSE(ViewLoader::TryLoad(QLatin1String(locator)).has_value()) << locator;
    }
}

// A pane shows the locator's reason, or the class it could not make, where its view would be.
TEST_F(ViewHosts, APaneShowsWhyItHasNoView) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return PaneText("missing") == "Not Found: Veltrix.Views.MissingThingView" + kPart; },
        dialogs_test::kWaitMs))
        << PaneText("missing").toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return PaneText("broken") ==
                   QStringLiteral("Create Instance Failed: Veltrix.Views.BrokenThingView");
        },
        dialogs_test::kWaitMs))
        << PaneText("broken").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return PaneText("none") == QStringLiteral("Invalid Data Type"); },
                                dialogs_test::kWaitMs))
        << PaneText("none").toStdString();

    // Every host holds the application's one view-recycling cache, empty.
    auto* first = dialogs_test::FindItem(window->contentItem(), QStringLiteral("Host_missing"));
    auto* second = dialogs_test::FindItem(window->contentItem(), QStringLiteral("Host_broken"));
    ASSERT_TRUE(first && second);
    auto* cache = qobject_cast<ThemeControlRecycling*>(first->property("controlRecycling").value<QObject*>());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(second->property("controlRecycling").value<QObject*>(), cache);
    EXPECT_EQ(cache->Count(), 0);
}

// The in-window overlay says the same instead of staying blank.
TEST_F(ViewHosts, TheOverlayShowsWhyItHasNoView) {
    const auto reason = [&] {
        auto* label = dialogs_test::FindItem(window->contentItem(), QStringLiteral("OverlayReason"));
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    made_->setProperty("overlayModel", QVariant::fromValue<QObject*>(&broken_));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return reason() == QStringLiteral("Create Instance Failed: Veltrix.Views.BrokenThingView"); },
        dialogs_test::kWaitMs))
        << reason().toStdString();
    made_->setProperty("overlayModel", QVariant::fromValue<QObject*>(&missing_));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reason() == "Not Found: Veltrix.Views.MissingThingView" + kPart; },
                        dialogs_test::kWaitMs))
        << reason().toStdString();
}

#include "ViewLoadingTest.moc"

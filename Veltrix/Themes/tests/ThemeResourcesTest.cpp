// The theme's resources as the program builds them: keys resolved through the applied theme in
// the application's order, deferred entries built once, live and one-time references, the light
// variant and the unapplied sheets loaded by path, and the checks on bad data.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <thread>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/Views/ViewLocator.h"

// Checks theme lookups from end to end, comparing painted colours, object identity and build
// counts. Most cases share a fixture that fills a fresh application from the compiled-in data and
// makes it the current one, so entries built by one test are not yet built in the next. The tests
// about changes first look up an object, then alter a dictionary or swap the theme, and then look
// again, because the order decides which value a one-time reference holds. Other cases load
// separate trees by path and compare them with the applied one. The two ThemeData cases need no
// application: one parses text directly, the other runs the build's checker as a process.
void qml_register_types_Veltrix_Themes();

namespace theme_resources_test {

// Takes 0xAARRGGBB and keeps the alpha byte. The QColor constructor that takes a QRgb ignores
// alpha, so with it 0x22FFFFFF would compare as opaque white.
QColor Argb(quint32 argb) {
    return QColor::fromRgba(argb);
}

// A populated application, made current for its lifetime.
class AppliedTheme : public ::testing::Test {
protected:
    // The earlier current application is remembered before this one takes its place. Trees that a
    // test loads by path end their searches in the current application, so without this step their
    // lookups would not reach application_.
    void SetUp() override {
        previous_ = ThemeApplication::Current();
        application_.Populate();
        ThemeApplication::SetCurrent(&application_);
    }
    // Runs before the fixture's members are destroyed, so the current pointer is moved off
    // application_ while that object still exists.
    void TearDown() override { ThemeApplication::SetCurrent(previous_); }

    ThemeLookup Find(const QString& key) { return application_.Find(key); }
    // Records a failure for a missing key but carries on, since a helper that returns a value
    // cannot use ASSERT. The result is null when the key holds something other than a brush, such
    // as a plain colour.
    ThemeBrush* Brush(const QString& key) {
        const ThemeLookup found = Find(key);
        EXPECT_TRUE(found.Found()) << key.toStdString();
        return found.Brush();
    }
    // Holds only while the dark theme is in place: StyleListAt gives null for a path that is not
    // applied, and the result is dereferenced here. After a swap to the light theme this helper
    // and the two below must not be used.
    StyleList& Dark() { return *application_.StyleListAt(QStringLiteral("/Themes/Dark")); }
    // Relies on the colour dictionary being the first one merged into the dark list's resources. A
    // change to the order of the includes there would make this return another dictionary.
    ResourceDictionary& DarkColours() { return *Dark().Resources().Merged().at(0); }
    // Goes from the dark list to its first child, the base list, and takes the first dictionary
    // merged there. Tests use it to reach base entries that the dark set hides from an ordinary
    // lookup.
    ResourceDictionary& BaseColours() { return *Dark().Children().at(0)->Resources().Merged().at(0); }

    ThemeApplication application_;
    ThemeApplication* previous_ = nullptr;
};

// The colour is written alpha first: 0x1EFFFFFF is white with an alpha of 30 out of 255.
struct ColourCase {
    const char* key;
    quint32 argb;
};

// Several of these keys are held by more than one layer with different values, so the colour that
// comes back tells which layer the search reached first. ColourOf accepts a plain colour and a
// brush alike, which lets both kinds share one table.
TEST_F(AppliedTheme, KeysResolveToTheDarkSetOverTheBaseAndTheStandardLayer) {
    // Colours and brushes: the brush colour as painted, opacity folded in.
    const ColourCase cases[] = {
        {"Color/Button.Background", 0xFF2D2D2D},  // dark set, not the base's white
        {"Brush/Window.Background", 0xFF202020},  // base brush, dark colour
        {"Brush/WorkingArea.Background", 0xFF101010},
        {"Brush/WorkingArea.Panel.Background", 0xFF191919},
        {"Brush/Accent", 0xFF0078D7},  // the dark set leaves the accent
        {"Brush/Icon.Active", 0xFF0078D7},
        {"Brush/KeyPad.Enter.PointerOver", 0xFFFFFFFF},  // colour only in the colour sets
        {"ExpanderForeground", 0xFFFFFFFF},              // an alias of a colour stays a colour
        {"Color/ToolTip.Background", 0xFF2D2D2D},
        {"ToolTipBackground", 0xFF2D2D2D},
        {"ExpanderDropDownBackground", 0xFF272727},
        {"TextControlBackground", 0xFF1C1C1C},
        {"TextControlBackgroundDisabled", 0xFF373737},  // not in the dark set: the button's
        {"ComboBoxDropDownBorderBrush", 0x1EFFFFFF},
        {"DefaultLabelBrush", 0xFF2D2D2D},  // the application's own resource
        {"SystemAccentColor", 0xFF0078D7},  // the standard layer
        {"Brush/Dialog.TextBlock.Border.Header1.Focused", 0xFF0078D7},
    };
    for (const auto& c : cases) {
        const ThemeLookup found = Find(QLatin1String(c.key));
        ASSERT_TRUE(found.Found()) << c.key;
        EXPECT_EQ(ThemeHub::ColourOf(found), Argb(c.argb)) << c.key;
    }
    // The table cannot tell a colour from a brush, because ColourOf reduces both to a colour. The
    // stored type is therefore checked separately: an alias yields its target's own kind and is
    // not wrapped in a brush.
    EXPECT_EQ(Find(QStringLiteral("ExpanderForeground")).value.metaType(), QMetaType::fromType<QColor>());

    // The base file's own entry under the colour sets' "ExpanderDropDownBackground": the button
    // background at half opacity, reached only from inside the base file.
    ThemeBrush* baseDropDown = BaseColours().FindOwn(QStringLiteral("ExpanderDropDownBackground")).Brush();
    ASSERT_NE(baseDropDown, nullptr);
    EXPECT_EQ(baseDropDown->Colour(), Argb(0xFF2D2D2D));
    EXPECT_DOUBLE_EQ(baseDropDown->Opacity(), 0.5);
    // One key names two entries. The application's search stops at the colour set in front, while
    // FindOwn looks only among the base dictionary's own entries, so the two calls must give
    // different objects.
    EXPECT_NE(Brush(QStringLiteral("ExpanderDropDownBackground")), baseDropDown);

    // Half the accent: the opacity stays on the brush and reaches QML in the alpha.
    ThemeBrush* focused = Brush(QStringLiteral("Brush/Dialog.TextBlock.Background.Focused"));
    EXPECT_EQ(focused->Colour(), Argb(0xFF0078D7));
    EXPECT_DOUBLE_EQ(focused->Opacity(), 0.5);
    // Half of a full alpha of 255 is 127.5, and it has to arrive as 128, rounded and not cut to
    // 127. The brush's own colour stays opaque; the opacity is folded in only on the way to QML.
    EXPECT_EQ(ThemeRegistry::ToQml(Find(QStringLiteral("Brush/Dialog.TextBlock.Background.Focused")).value)
                  .value<QColor>()
                  .alpha(),
              128);
}

// The application's own resources, each made on its first lookup and the same object after.
TEST_F(AppliedTheme, TheApplicationsOwnBrushesCacheAndFonts) {
    const ColourCase brushes[] = {
        {"DefaultButtonBrush", 0xFF2D2D2D},       {"DefaultLabelBrush", 0xFF2D2D2D},
        {"DockThemeAccentBrush", 0xFF2D2D2D},     {"DockThemeForegroundBrush", 0xFFFFFFFF},
        {"DockThemeBackgroundBrush", 0xFF2D2D2D},  // follows Color/Button.Background
        {"DockThemeBorderLowBrush", 0xFF2D2D2D},
    };
    for (const auto& c : brushes) {
        ThemeBrush* brush = Brush(QLatin1String(c.key));
        ASSERT_NE(brush, nullptr) << c.key;
        EXPECT_EQ(brush->Colour(), Argb(c.argb)) << c.key;
        EXPECT_DOUBLE_EQ(brush->Opacity(), 1) << c.key;
        // Compares pointers, not colours: a brush rebuilt at every lookup would have the right
        // colour and still fail here.
        EXPECT_EQ(Brush(QLatin1String(c.key)), brush) << c.key;
    }
    // Follows a colour that neither palette defines: clear until one does.
    ThemeBrush* control = Brush(QStringLiteral("DockThemeControlBackgroundBrush"));
    ASSERT_NE(control, nullptr);
    // A live reference to a missing key does not fail the lookup. The brush is built all the same
    // and stays fully transparent, unlike an alias, whose missing target makes the lookup fail.
    EXPECT_EQ(control->Colour().alpha(), 0);

    const ThemeLookup recycling = Find(QStringLiteral("ControlRecyclingKey"));
    ASSERT_TRUE(recycling.Found());
    auto* cache = qobject_cast<ThemeControlRecycling*>(recycling.Object());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_EQ(Find(QStringLiteral("ControlRecyclingKey")).Object(), cache);
    // The cache reaches QML as the object itself, whereas a solid brush is handed over as a
    // colour.
    EXPECT_EQ(ThemeRegistry::ToQml(recycling.value).value<QObject*>(), cache);

    // The fonts: the fetched faces when the build holds them (scripts/fetch-fonts), the DejaVu
    // stand-ins otherwise; the face a text gets is the one named.
    struct FontCase {
        const char* key;
        // A resource path with its leading colon, as QFile needs it. ThemeAssetFontFamilies below
        // takes the path without that prefix.
        const char* asset;
        // The family name the font database reports once the file is loaded. It can include the
        // weight, as in "Montserrat Medium", and so differ from the resource key.
        const char* loaded;
        const char* standIn;
    };
    const FontCase fonts[] = {
        {"SourceCodePro", ":/Veltrix/Assets/SourceCodePro-Regular.woff", "Source Code Pro",
         "DejaVu Sans Mono"},
        {"Montserrat", ":/Veltrix/Assets/Montserrat-Medium.woff", "Montserrat Medium", "DejaVu Sans"},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.key);
        const bool builtIn = QFile::exists(QLatin1String(f.asset));
        const QString family = ThemeRegistry::ToQml(Find(QLatin1String(f.key)).value).toString();
        EXPECT_EQ(family, QLatin1String(builtIn ? f.loaded : f.standIn));
        // QFont keeps whatever name it was asked for, while QFontInfo reports the face that
        // matching really chose. Comparing the two exposes a silent substitution by the platform.
        EXPECT_EQ(QFontInfo(QFont(family)).family(), family);
        // Nothing else brings the fetched faces: without the file they are not there at all.
        EXPECT_EQ(QFontDatabase::families().contains(QLatin1String(f.loaded)), builtIn);
    }
    // A font file the build does not hold gives no family: the stand-ins are used.
    EXPECT_TRUE(ThemeAssetFontFamilies(QStringLiteral("/Assets/Nothing-Regular.woff")).isEmpty());
}

TEST_F(AppliedTheme, SizesTimesAndDeferredValues) {
    // value<T>() gives a default object when the key is missing or holds another type, here four
    // zeros. Each expected thickness has a side that is not zero, so a match also proves that the
    // entry was found with the right type.
    auto thickness = [&](const char* key) { return Find(QLatin1String(key)).value.value<ThemeThickness>(); };
    // The sides are given as left, top, right, bottom: no padding on the left, 15 on the right and
    // 5 above and below.
    EXPECT_EQ(thickness("Thickness/TreeViewItem.Padding"), (ThemeThickness{0, 5, 15, 5}));
    EXPECT_EQ(thickness("Thickness/Dialog.ControlButtonsPanel.Padding"),
              (ThemeThickness{22, 15, 22, 15}));  // not the unapplied sheet's 15
    EXPECT_EQ(thickness("TextControlBorderThemeThicknessFocused"), (ThemeThickness{2, 2, 2, 2}));
    EXPECT_EQ(thickness("ComboBoxDropdownBorderThickness"), (ThemeThickness{1, 2, 1, 2}));
    EXPECT_EQ(thickness("ExpanderContentPadding"), (ThemeThickness{5, 5, 5, 5}));
    EXPECT_EQ(Find(QStringLiteral("OverlayCornerRadius")).value.value<ThemeCornerRadius>(),
              (ThemeCornerRadius{8, 8, 8, 8}));
    EXPECT_EQ(Find(QStringLiteral("TimeSpan/MainWindow.ContentPaddingTransition"))
                  .value.value<ThemeTimeSpan>()
                  .milliseconds,
              800);
    EXPECT_EQ(Find(QStringLiteral("ToggleSwitchPreContentMargin")).value.value<ThemeGridLength>().pixels,
              1.0);
    EXPECT_DOUBLE_EQ(Find(QStringLiteral("Double/ToolBar.Button.Size")).value.toDouble(), 32);
    const auto shadows = Find(QStringLiteral("BoxShadows/FullWindowTutorialPresenter.Tutorial"))
                             .value.value<QList<ThemeBoxShadow>>();
    ASSERT_EQ(shadows.size(), 1);
    EXPECT_EQ(shadows[0].blur, 10);
    EXPECT_EQ(shadows[0].colour, Argb(0x5F000000));

    auto* horizontal = qobject_cast<ThemeScaleTransform*>(
        Find(QStringLiteral("HorizontalSmallScrollThumbScaleTransform")).Object());
    auto* vertical = qobject_cast<ThemeScaleTransform*>(
        Find(QStringLiteral("VerticalSmallScrollThumbScaleTransform")).Object());
    // Both casts give null for a missing key or another type, and the fields are read straight
    // after this.
    ASSERT_TRUE(horizontal && vertical);
    // The two transforms mirror each other: the horizontal thumb shrinks to 0.3 of its height and
    // the vertical one to 0.3 of its width. Comparing pairs catches swapped axes.
    EXPECT_EQ(std::pair(horizontal->scaleX, horizontal->scaleY), std::pair(1.0, 0.3));
    EXPECT_EQ(std::pair(vertical->scaleX, vertical->scaleY), std::pair(0.3, 1.0));

    QObject* easing = Find(QStringLiteral("Easing/Animation")).Object();
    ASSERT_NE(qobject_cast<ThemeEasing*>(easing), nullptr);
    EXPECT_EQ(Find(QStringLiteral("Easing/Animation")).Object(), easing);
    // The curve is one minus the fifth power of the time left. At the halfway point that is 1 -
    // 0.5^5 = 1 - 0.03125 = 0.96875, so almost all of the movement happens in the first half.
    EXPECT_DOUBLE_EQ(qobject_cast<ThemeEasing*>(easing)->Ease(0.5), 0.96875);
    EXPECT_DOUBLE_EQ(qobject_cast<ThemeEasing*>(easing)->Ease(1.0), 1.0);

    auto* font =
        qobject_cast<ThemeFontFamily*>(Find(QStringLiteral("FontFamily/DefaultSystemFixWidth")).Object());
    ASSERT_NE(font, nullptr);
    // The list is kept as written, in order of preference, whether or not the faces are installed.
    // Resolved() makes the choice, which is checked separately below.
    EXPECT_EQ(font->Names(), (QStringList{"Consolas", "Courier New"}));
    EXPECT_EQ(font->BaseLocation(), QStringLiteral("/Themes/Base-Others"));
    // Where neither listed face is installed the family used is still one the font database has.
    EXPECT_TRUE(QFontDatabase::families().contains(font->Resolved(), Qt::CaseInsensitive))
        << font->Resolved().toStdString();
}

TEST_F(AppliedTheme, KeysOnlyTheUnappliedSheetsDefineYieldNothing) {
    for (const char* key :
         {"Brush/ControlBackgroundPointerOver", "Brush/ControlBackgroundDisabled",
          "Brush/ControlForegroundDisabled", "Brush/ControlBackgroundPressed", "Brush/ControlForeground",
          "Color/ControlForeground", "Color/RepeatButton.Background",
          "Brush/TabItem.Header.Background.Selected", "Color/Nothing.At.All"}) {
        // The status has to be NotFound and not Failed. Failed would mean that some applied
        // dictionary does hold the key but could not build its value.
        EXPECT_EQ(Find(QLatin1String(key)).status, ThemeLookup::Status::NotFound) << key;
        EXPECT_FALSE(ThemeRegistry::ToQml(Find(QLatin1String(key)).value).isValid()) << key;
    }
}

TEST_F(AppliedTheme, AnAliasIsItsTargetsObjectAndAChainBuildsOnlyItself) {
    ResourceDictionary& base = BaseColours();
    // Has to come before any lookup in this test, since each lookup may build entries and raise
    // the count. Populating the application leaves it at zero.
    EXPECT_EQ(base.BuiltCount(), 0);
    ThemeBrush* disabled = Brush(QStringLiteral("ComboBoxBorderBrushDisabled"));
    ASSERT_NE(disabled, nullptr);
    EXPECT_TRUE(disabled->IsGradient());
    // Exactly the chain: the alias, its alias target and the gradient.
    EXPECT_TRUE(base.IsBuilt(QStringLiteral("ComboBoxBorderBrushDisabled")));
    EXPECT_TRUE(base.IsBuilt(QStringLiteral("ButtonBorderBrushDisabled")));
    EXPECT_TRUE(base.IsBuilt(QStringLiteral("ButtonBorderBrush")));
    // The checks above name the three entries that must be built; the total shows that no
    // neighbour was built along with them.
    EXPECT_EQ(base.BuiltCount(), 3);

    for (const char* key : {"ButtonBorderBrush", "ButtonBorderBrushPointerOver", "ComboBoxBorderBrush",
                            "ComboBoxBorderBrushPointerOver", "ToggleButtonBorderBrushPointerOver"}) {
        EXPECT_EQ(Brush(QLatin1String(key)), disabled) << key;
    }
    ThemeBrush* pressed = Brush(QStringLiteral("ButtonBorderBrushPressed"));
    // The pressed gradient has the same two colours in reverse order, so it needs its own object
    // and cannot be an alias of the normal one.
    EXPECT_NE(pressed, disabled);
    for (const char* key :
         {"ToggleButtonBorderBrushChecked", "ToggleButtonBorderBrushCheckedDisabled",
          "ToggleButtonBorderBrushCheckedPointerOver", "ToggleButtonBorderBrushCheckedPressed"}) {
        EXPECT_EQ(Brush(QLatin1String(key)), pressed) << key;
    }
    // Light at the top, dark at the bottom; the pressed one the other way.
    EXPECT_EQ(disabled->Stops().at(0).colour, Argb(0x22FFFFFF));
    EXPECT_EQ(disabled->Stops().at(1).colour, Argb(0x11FFFFFF));
    EXPECT_EQ(pressed->Stops().at(0).colour, Argb(0x11FFFFFF));

    ThemeBrush* background = Brush(QStringLiteral("ButtonBackground"));
    EXPECT_EQ(Brush(QStringLiteral("ButtonBackground")), background);
    EXPECT_EQ(Brush(QStringLiteral("ComboBoxBackground")), background);
    EXPECT_EQ(Brush(QStringLiteral("ComboBoxBackground")), Brush(QStringLiteral("ComboBoxBackground")));
}

TEST_F(AppliedTheme, LiveReferencesFollowAChangeAndOneTimeOnesKeepTheirValue) {
    // Both brushes must be built before the colour changes. A one-time reference copies its colour
    // when it is built, so a first lookup after the change would pick up the new value and the
    // test would show nothing.
    ThemeBrush* hovered = Brush(QStringLiteral("TextControlBorderBrushPointerOver"));
    ThemeBrush* border = Brush(QStringLiteral("TextControlBorderBrush"));
    ASSERT_TRUE(hovered && border);
    EXPECT_EQ(hovered->Colour(), Argb(0x22FFFFFF));
    EXPECT_EQ(Brush(QStringLiteral("TextControlBorderBrushPointerOver")), hovered);

    // Replaces the entry in the dark set, which the search reaches before the base. Bound brushes
    // are updated during this call, so the checks that follow need no event loop.
    DarkColours().Set(QStringLiteral("Color/Control.Border.Light"), Argb(0xFF123456));
    EXPECT_EQ(hovered->Colour(), Argb(0x22FFFFFF));             // copied once
    EXPECT_EQ(border->Stops().at(1).colour, Argb(0xFF123456));  // bound
    // The change does not discard or rebuild the brush that copied its colour: a later lookup
    // returns the same object with the old value.
    EXPECT_EQ(Brush(QStringLiteral("TextControlBorderBrushPointerOver")), hovered);
}

TEST_F(AppliedTheme, AReplacedColourRecoloursTheBrushAndItsAliasesInPlace) {
    const char* aliases[] = {"ComboBoxBackground", "DatePickerButtonBackground", "RepeatButtonBackground",
                             "TimePickerButtonBackground", "ToggleButtonBackground"};
    ThemeBrush* background = Brush(QStringLiteral("ButtonBackground"));
    for (const char* key : aliases) {
        ASSERT_EQ(Brush(QLatin1String(key)), background) << key;
    }
    // The spies must be connected before the change, because a signal sent earlier would not be
    // counted.
    QSignalSpy changes(background, &ThemeBrush::Changed);
    QSignalSpy revisions(&application_, &ThemeApplication::ResourcesChanged);

    DarkColours().Set(QStringLiteral("Color/Button.Background"), Argb(0xFF336699));

    // Exactly one notice, although six keys lead to this brush: the aliases share one object, so
    // its colour is set once.
    EXPECT_EQ(changes.count(), 1);
    // Only a lower bound is required here: a single change may lead to more than one notice from
    // the application.
    EXPECT_GE(revisions.count(), 1);
    EXPECT_EQ(background->Colour(), Argb(0xFF336699));
    EXPECT_EQ(Brush(QStringLiteral("ButtonBackground")), background);
    for (const char* key : aliases) {
        EXPECT_EQ(Brush(QLatin1String(key)), background) << key;
    }
}

TEST_F(AppliedTheme, FilesHoldTheirCountsOfKeysStylesAndKinds) {
    struct Count {
        const char* path;
        // Entries held by the dictionary itself, without those of merged dictionaries. Adding or
        // removing a key in a theme file means updating its number here.
        int keys;
        // Entries declared with a deferred value, whether or not they have been built yet. The
        // remaining keys hold their values from the moment the file is loaded.
        int deferred;
    };
    for (const Count& c : {Count{"/Themes/Base-Colors", 257, 185}, Count{"/Themes/Base-Dimensions", 256, 3},
                           Count{"/Themes/Base-Others", 11, 2}, Count{"/Themes/Dark-Colors", 44, 8},
                           Count{"/Themes/Light-Colors", 56, 15}}) {
        auto dictionary = ThemeLoader::LoadDictionary(QLatin1String(c.path));
        ASSERT_NE(dictionary, nullptr) << c.path;
        EXPECT_EQ(dictionary->OwnCount(), c.keys) << c.path;
        EXPECT_EQ(dictionary->DeferredCount(), c.deferred) << c.path;
        EXPECT_EQ(dictionary->BuiltCount(), 0) << c.path;  // filling builds nothing
    }

    // The brushes of the base colours by kind, from the file as compiled in.
    QFile file(ThemeLoader::ResourceOf(QStringLiteral("/Themes/Base-Colors")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<ThemeError> errors;
    const ThemeFileDecl decl = ParseThemeFile(QStringLiteral("/Themes/Base-Colors"), file.fileName(),
                                              QString::fromUtf8(file.readAll()), errors);
    EXPECT_TRUE(errors.empty());
    std::map<ThemeValueDecl::Kind, int> kinds;
    for (const auto& entry : decl.entries) {
        ++kinds[entry.value.kind];
    }
    using Kind = ThemeValueDecl::Kind;
    // The first five kinds add up to 111 + 11 + 1 + 59 + 3 = 185, the deferred count expected of
    // this file above. With the 67 colours that makes 252 of its 257 keys; the other five are of
    // kinds not counted here. A new deferred entry therefore changes two numbers in this test.
    EXPECT_EQ(kinds[Kind::Bound], 111);
    EXPECT_EQ(kinds[Kind::Fixed], 11);
    EXPECT_EQ(kinds[Kind::Immutable], 1);
    EXPECT_EQ(kinds[Kind::Alias], 59);
    EXPECT_EQ(kinds[Kind::Gradient], 3);
    EXPECT_EQ(kinds[Kind::Colour], 67);

    auto light = ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Light"));
    ASSERT_NE(light, nullptr);
    // Styles() covers the list's own level only, so the styles of the base list, its child, are
    // not among these 16.
    EXPECT_EQ(light->Styles().size(), 16u);
    ASSERT_EQ(light->Children().size(), 1u);
    EXPECT_EQ(light->Children()[0]->Path(), QStringLiteral("/Themes/Base"));

    auto popup = ThemeLoader::LoadStyleList(QStringLiteral("/Styles/Popup"));
    EXPECT_EQ(popup->Resources().OwnKeys(),
              QStringList{"Thickness/SessionControl.FilterParamsPopup.Padding"});
    ASSERT_EQ(popup->Children().size(), 1u);
    EXPECT_EQ(popup->Children()[0]->Styles().size(), 3u);

    auto sheets = ThemeLoader::LoadStyleList(QStringLiteral("/Styles/Dark"));
    EXPECT_EQ(sheets->Resources().OwnCount(), 23);
    // The checks below pick children by position, so they depend on the order in which the sheet
    // lists its parts as well as on their number.
    ASSERT_EQ(sheets->Children().size(), 3u);
    EXPECT_EQ(sheets->Children()[0]->Resources().OwnCount(), 69);
    EXPECT_EQ(sheets->Children()[0]->Styles().size(), 20u);
    EXPECT_EQ(sheets->Children()[2]->Styles().size(), 3u);

    EXPECT_EQ(ThemeLoader::LoadStyleList(QStringLiteral("/Controls/ButtonControl"))->Styles().size(), 4u);
    EXPECT_EQ(ThemeLoader::LoadStyleList(QStringLiteral("/Controls/PushButtonControl"))->Styles().size(), 4u);
    EXPECT_EQ(ThemeLoader::LoadStyleList(QStringLiteral("/Controls/LabelControl"))->Styles().size(), 1u);
}

TEST_F(AppliedTheme, ThemesLoadedTwiceByPathAreIndependentAndLeaveTheAppliedThemeAlone) {
    ThemeBrush* applied = Brush(QStringLiteral("ButtonBackground"));
    // Connected before anything is loaded, so that a change caused by loading or by a lookup in
    // the separate trees is counted at the end.
    QSignalSpy appliedChanges(applied, &ThemeBrush::Changed);

    for (const char* path : {"/Themes/Light", "/Styles/Dark"}) {
        auto first = ViewLoader::TryLoad(QLatin1String(path));
        // The second load uses the path in upper case, which shows both that the loader ignores
        // case and that a path written differently still gives a tree of its own.
        auto second = ViewLoader::TryLoad(QString::fromLatin1(path).toUpper());
        ASSERT_TRUE(first && second && first->theme && second->theme) << path;
        EXPECT_NE(first->theme.get(), second->theme.get());
        auto* one = dynamic_cast<StyleList*>(first->theme.get());
        auto* two = dynamic_cast<StyleList*>(second->theme.get());
        ASSERT_TRUE(one && two);
        ASSERT_EQ(one->Children().size(), two->Children().size());
        for (std::size_t i = 0; i < one->Children().size(); ++i) {
            // Comparing the roots is not enough: the lists that a theme includes must be fresh
            // instances too, or a change in one copy would show in the other.
            EXPECT_NE(one->Children()[i], two->Children()[i]) << path << " child " << i;
        }
    }

    auto light = ViewLoader::TryLoad(QStringLiteral("/Themes/Light"));
    // A reference into the tree that light owns; light has to stay alive for as long as root and
    // the brushes found through it are used.
    ThemeNode& root = *light->theme;
    // A loaded tree is searched before the application, so the light value wins here although the
    // applied dark theme holds the same key as 0xFF2D2D2D.
    EXPECT_EQ(ThemeHub::ColourOf(root.Find(QStringLiteral("Color/Button.Background"))), Argb(0xFFFBFBFB));
    ThemeBrush* lightBackground = root.Find(QStringLiteral("ButtonBackground")).Brush();
    ASSERT_NE(lightBackground, nullptr);
    EXPECT_NE(lightBackground, applied);
    // The reference inside the brush is resolved from the tree it belongs to. If it started at the
    // application, this brush would be dark.
    EXPECT_EQ(lightBackground->Colour(), Argb(0xFFFBFBFB));
    EXPECT_EQ(ThemeHub::ColourOf(root.Find(QStringLiteral("Color/ToolTip.Background"))), Argb(0xFFFBFBFB));
    EXPECT_EQ(ThemeHub::ColourOf(root.Find(QStringLiteral("TextControlBorderBrushPointerOver"))),
              Argb(0x40000000));
    // Found only in the standard layer, through the application.
    EXPECT_TRUE(root.Find(QStringLiteral("Brush/TextBox.SelectionForeground")).Found());
    EXPECT_EQ(root.Find(QStringLiteral("Color/Button.Foreground")).status, ThemeLookup::Status::NotFound);

    auto sheets = ViewLoader::TryLoad(QStringLiteral("/Styles/Dark"));
    EXPECT_EQ(ThemeHub::ColourOf(sheets->theme->Find(QStringLiteral("Color/ToolTip.Background"))),
              Argb(0xFF2D2D2D));

    EXPECT_EQ(appliedChanges.count(), 0);
    EXPECT_EQ(applied->Colour(), Argb(0xFF2D2D2D));
    EXPECT_EQ(ThemeHub::ColourOf(Find(QStringLiteral("Color/Window.Background"))), Argb(0xFF202020));

    EXPECT_FALSE(ViewLoader::TryLoad(QStringLiteral("/Themes/Nothing")).has_value());
    EXPECT_FALSE(ViewLoader::TryLoad(QStringLiteral("/Standard")).has_value());
}

TEST_F(AppliedTheme, EveryThemePathLoadsAsItsKindAndNothingElseDoes) {
    const char* const dictionaries[] = {"/Themes/Base-Colors", "/Themes/Base-Dimensions",
                                        "/Themes/Base-Others", "/Themes/Dark-Colors", "/Themes/Light-Colors"};
    const char* const styleLists[] = {"/Themes/Base",
                                      "/Themes/Base-Styles",
                                      "/Themes/Dark",
                                      "/Themes/Light",
                                      "/Controls/ButtonControl",
                                      "/Controls/LabelControl",
                                      "/Controls/PushButtonControl",
                                      "/Styles/Base",
                                      "/Styles/Controls",
                                      "/Styles/Dark",
                                      "/Styles/Popup"};
    for (const char* path : dictionaries) {
        const auto loaded = ViewLoader::TryLoad(QLatin1String(path));
        ASSERT_TRUE(loaded && loaded->theme) << path;
        // The cast tells the two kinds of root apart: a file of plain entries must load as a
        // dictionary, not as a style list that contains one. The pointer is valid only while
        // loaded exists.
        const auto* dictionary = dynamic_cast<ResourceDictionary*>(loaded->theme.get());
        ASSERT_NE(dictionary, nullptr) << path;
        EXPECT_GT(dictionary->OwnCount(), 0) << path;
    }
    for (const char* path : styleLists) {
        const auto loaded = ViewLoader::TryLoad(QLatin1String(path));
        ASSERT_TRUE(loaded && loaded->theme) << path;
        EXPECT_NE(dynamic_cast<StyleList*>(loaded->theme.get()), nullptr) << path;
    }
    // The program's own layers and near misses are no theme files.
    for (const char* path :
         {"/Application", "/Standard", "/StandardLight", "/Themes", "/Themes/Dark-Colors/", "Themes/Dark"}) {
        // The last two paths, one with a slash too many at the end and one without the leading
        // slash, show that apart from case a path has to match in full.
        EXPECT_FALSE(ViewLoader::TryLoad(QLatin1String(path)).has_value()) << path;
    }
}

TEST_F(AppliedTheme, PuttingTheLightThemeInPlaceRecoloursTheLiveBrushesAndThePalette) {
    // Ties the application's palette to this theme. It is called before the swap so that the
    // palette checks below see the change arrive without a second call.
    ThemeRegistry::FollowWithPalette(application_);
    // This lookup builds the brush inside the dark tree, which owns it. The pointer must not be
    // used once that tree has been replaced, so the brush is looked up again by key below.
    ThemeBrush* window = Brush(QStringLiteral("Brush/Window.Background"));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Argb(0xFF202020));
    ASSERT_TRUE(application_.ReplaceTheme(QStringLiteral("/Themes/Dark"),
                                          ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Light"))));
    // The brush was built from the dark tree, which is gone: its colour now comes from the light.
    EXPECT_EQ(Brush(QStringLiteral("Brush/Window.Background"))->Colour(), Argb(0xFFF0F0F0));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Argb(0xFFF0F0F0));
    (void)window;

    // The standard layer follows the variant: its texts turn dark on the light fills, and the keys
    // bound to its base colours follow; back under the dark theme they are light again.
    const auto standardKeys = [this] {
        // Looks the three brushes up on every call instead of keeping pointers, since a swap of
        // themes can destroy the objects found before it.
        return std::vector<QColor>{Brush(QStringLiteral("TextControlForeground"))->Colour(),
                                   Brush(QStringLiteral("ComboBoxDropDownBackground"))->Colour(),
                                   Brush(QStringLiteral("SliderTrackFill"))->Colour()};
    };
    EXPECT_EQ(standardKeys(), (std::vector<QColor>{Argb(0xFF000000), Argb(0xFFF2F2F2), Argb(0x66000000)}));
    EXPECT_NE(application_.StyleListAt(QStringLiteral("/StandardLight")), nullptr);
    // The place is now known by the path of the theme that was put there, so the way back names
    // the light theme as the one to replace.
    ASSERT_TRUE(application_.ReplaceTheme(QStringLiteral("/Themes/Light"),
                                          ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Dark"))));
    EXPECT_EQ(standardKeys(), (std::vector<QColor>{Argb(0xFFFFFFFF), Argb(0xFF2B2B2B), Argb(0x66FFFFFF)}));
    // The light base colours must be taken out again. Left in front of the dark ones, they would
    // keep answering for the keys that both hold.
    EXPECT_EQ(application_.StyleListAt(QStringLiteral("/StandardLight")), nullptr);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Argb(0xFF202020));
}

TEST(ThemeData, BadLinesAreReportedWithFileAndLine) {
    std::vector<ThemeError> errors;
    const QString text = QStringLiteral(
        "dictionary\n"
        "Color/A = #FF000000\n"
        "Color/A = #FF111111\n"            // 3: twice
        "Color/B = #FF00000G\n"            // 4: malformed colour
        "Thickness/C = thickness 1,2,3\n"  // 5: three sides
        "Brush/D = bound Color/A 1.5\n"    // 6: opacity above 1
        "Brush/E = alias Nowhere\n"        // 7: target found nowhere (whole-set check)
        "Brush/F = alias Color/A\n"
        "Font/G = fontfile /Assets/G.woff\n"              // 9: no stand-in family
        "Font/H = fontfile Assets/H.woff, DejaVu Sans\n"  // 10: not a path of the assets
        "Font/I = fontfile /Assets/I.woff, DejaVu Sans\n"
        "Cache/J = recycling\n");
    const ThemeFileDecl decl =
        ParseThemeFile(QStringLiteral("/Bad"), QStringLiteral("bad.theme"), text, errors);
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[4].line, 9);
    EXPECT_EQ(errors[5].line, 10);
    // The prefix is 12 characters long: nine for the file name, then a colon, the line number and
    // another colon.
    EXPECT_EQ(errors[0].ToString().left(12), QStringLiteral("bad.theme:3:"));
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("duplicate")));
    EXPECT_EQ(errors[1].line, 4);
    EXPECT_EQ(errors[2].line, 5);
    EXPECT_EQ(errors[3].line, 6);
    const auto unresolved = CheckThemeFiles({decl});
    ASSERT_EQ(unresolved.size(), 1u);
    EXPECT_EQ(unresolved[0].line, 7);
    EXPECT_TRUE(unresolved[0].message.contains(QStringLiteral("Nowhere")));
}

TEST(ThemeData, TheBuildCheckerFailsOnABadFileNamingFileAndLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("Good.theme"));
    const QString bad = dir.filePath(QStringLiteral("Bad.theme"));
    for (const auto& [name, text] :
         {std::pair(good, QByteArray("dictionary\nColor/A = #FF000000\n")),
          std::pair(bad, QByteArray("dictionary\n"
                                    "Brush/B = alias Color/A\n"        // 2: sound
                                    "Brush/C = alias Color/Z\n"        // 3: target found nowhere
                                    "Color/D = #FF00000G\n"            // 4: malformed colour
                                    "Brush/B = alias Color/A\n"))}) {  // 5: twice
        // The file object ends with each pass of the loop, which flushes and closes the file
        // before the checker process reads it.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QProcess checker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // When the checker is built with the address sanitizer, a leak found at its exit would change
    // the exit code. Turning leak detection off leaves the code to report only the result of the
    // check.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    checker.setProcessEnvironment(environment);
    // The program's path is a macro set by the build. Its first argument is a directory, and the
    // files to check follow.
    checker.start(QStringLiteral(VELTRIX_THEME_CHECK), {dir.path(), good});
    // Returns false if the process could not start or is still running after a minute, so the exit
    // code below is read only from a process that has ended.
    ASSERT_TRUE(checker.waitForFinished(60000));
    EXPECT_EQ(checker.exitCode(), 0) << checker.readAllStandardError().toStdString();

    checker.start(QStringLiteral(VELTRIX_THEME_CHECK), {dir.path(), good, bad});
    ASSERT_TRUE(checker.waitForFinished(60000));
    EXPECT_EQ(checker.exitCode(), 1);
    const QString report = QString::fromLocal8Bit(checker.readAllStandardError());
    for (const char* line : {":3:", ":4:", ":5:"}) {
        EXPECT_TRUE(report.contains(bad + QLatin1String(line))) << line << "\n" << report.toStdString();
    }
    EXPECT_FALSE(report.contains(bad + QStringLiteral(":2:"))) << report.toStdString();
    EXPECT_FALSE(report.contains(good)) << report.toStdString();
}

TEST_F(AppliedTheme, AMissingAliasTargetIsALookupErrorAndOtherThreadsAreRefused) {
    ResourceDictionary dictionary(QStringLiteral("/Test"));
    ThemeEntryDecl alias;
    alias.key = QStringLiteral("Brush/Lost");
    alias.value.kind = ThemeValueDecl::Kind::Alias;
    alias.value.key = QStringLiteral("Brush/Found.Nowhere");
    // Adding accepts an alias without looking for its target, as the target may be added later or
    // sit in another dictionary. A missing one comes to light only at lookup.
    ASSERT_TRUE(dictionary.Add(alias));
    QString duplicate;
    EXPECT_FALSE(dictionary.Add(alias, &duplicate));
    EXPECT_TRUE(duplicate.contains(QStringLiteral("duplicate")));

    const ThemeLookup lost = dictionary.Find(QStringLiteral("Brush/Lost"));
    // Failed, not NotFound: the dictionary does hold the key, but its value cannot be made. The
    // error names the missing target so that the broken entry can be traced.
    EXPECT_EQ(lost.status, ThemeLookup::Status::Failed);
    EXPECT_TRUE(lost.error.contains(QStringLiteral("Brush/Found.Nowhere"))) << lost.error.toStdString();
    // A failed build is not recorded as built, so the entry stays deferred.
    EXPECT_FALSE(dictionary.IsBuilt(QStringLiteral("Brush/Lost")));

    // Two aliases of each other: a clean error, again at the next lookup, and nothing built.
    for (const auto& [key, target] :
         {std::pair("Brush/Ping", "Brush/Pong"), std::pair("Brush/Pong", "Brush/Ping")}) {
        ThemeEntryDecl circular;
        circular.key = QLatin1String(key);
        circular.value.kind = ThemeValueDecl::Kind::Alias;
        circular.value.key = QLatin1String(target);
        ASSERT_TRUE(dictionary.Add(circular));
    }
    // The second pass shows that the first failure leaves nothing behind: the entries are neither
    // marked as built nor answered differently the next time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ThemeLookup circular = dictionary.Find(QStringLiteral("Brush/Ping"));
        EXPECT_EQ(circular.status, ThemeLookup::Status::Failed) << attempt;
        EXPECT_TRUE(circular.error.contains(QStringLiteral("refers to itself")))
            << circular.error.toStdString();
        EXPECT_FALSE(dictionary.IsBuilt(QStringLiteral("Brush/Ping")));
        EXPECT_FALSE(dictionary.IsBuilt(QStringLiteral("Brush/Pong")));
    }

    // Starts out as NotFound, so the Refused expected below can only have come from the worker's
    // lookup.
    ThemeLookup fromWorker;
    std::thread worker([&] { fromWorker = application_.Find(QStringLiteral("ButtonBackground")); });
    // The join has to come before the result is read: it ends the worker's write to fromWorker and
    // makes it visible to this thread.
    worker.join();
    EXPECT_EQ(fromWorker.status, ThemeLookup::Status::Refused);
    // The refusal must come before any building, otherwise the object would have been created on
    // the wrong thread even though the caller was turned away.
    EXPECT_FALSE(BaseColours().IsBuilt(QStringLiteral("ButtonBackground")));
}

TEST_F(AppliedTheme, QmlReadsLiveValuesOrNothing) {
    // Registers the module's types before the component is compiled; its import of Veltrix.Themes
    // depends on them.
    qml_register_types_Veltrix_Themes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Veltrix.Themes
        QtObject {
            property color button: Theme.ref("ButtonBackground") ?? "red"
            property color unset: Theme.ref("Brush/ControlBackgroundPointerOver") ?? "#FF010203"
            property real size: Theme.ref("Double/ToolBar.Button.Size")
            property real padding: Theme.ref("Thickness/ToolBar.Padding").left
            property real radius: Theme.ref("OverlayCornerRadius").topLeft
            property var gradient: Theme.ref("ButtonBorderBrush")
            property color text: Theme.textColor
        })",
                      QUrl());
    // Declared after the engine and the component, so it is destroyed before them. create()
    // returns null when the text does not compile, and the component then holds the reason.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    // The fallback in the QML text is red, so this value can only have come from the theme. The
    // next check is the opposite case, where the key is undefined and the fallback must appear.
    EXPECT_EQ(object->property("button").value<QColor>(), Argb(0xFF2D2D2D));
    EXPECT_EQ(object->property("unset").value<QColor>(), Argb(0xFF010203));
    EXPECT_EQ(object->property("size").toDouble(), 32);
    EXPECT_EQ(object->property("padding").toDouble(), 3);
    EXPECT_EQ(object->property("radius").toDouble(), 8);
    // A gradient cannot be given as a single colour, so it arrives as a map whose "stops" list has
    // one element for each stop.
    EXPECT_EQ(object->property("gradient").toMap().value("stops").toList().size(), 2);
    EXPECT_EQ(object->property("text").value<QColor>(), Argb(0xFFFFFFFF));

    DarkColours().Set(QStringLiteral("Color/Button.Background"), Argb(0xFF445566));
    // No event loop runs between the change and this read, so the QML binding must have been
    // evaluated again during Set itself.
    EXPECT_EQ(object->property("button").value<QColor>(), Argb(0xFF445566));
}

// Every key a view of the program asks the theme for resolves, or is one the theme leaves
// undefined on purpose.
TEST_F(AppliedTheme, EveryKeyTheProgramsViewsAskForResolves) {
    // Being listed excuses a key from resolving but does not require it to be missing. The five
    // Brush keys are also held to NotFound by an earlier test, so defining one of them in the
    // theme fails there.
    const QSet<QString> leftUndefined{
        "Brush/ControlBackgroundDisabled",
        "Brush/ControlForegroundDisabled",
        "Brush/ControlBackgroundPressed",
        "Brush/ControlForeground",
        "Brush/ControlBackgroundPointerOver",
        // The add-tab button's tool tip: no dictionary names it, so the button shows none.
        "String/Common.CreateTab.WithGesture",
    };
    // Finds calls whose only argument is a literal in double quotes, even when spread over several
    // lines, and captures the key. Keys put together at run time do not match and are not checked.
    static const QRegularExpression reference(QStringLiteral(R"(Theme\.ref\(\s*"([^"]+)\"\s*\))"));
    int asked = 0;
    QStringList unresolved;
    QDirIterator files(QStringLiteral(VELTRIX_SOURCE_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Copies of the QML files in a build folder may be out of date, so only the sources count.
        if (path.contains(QLatin1String("/build/"))) {
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = reference.globalMatch(text); match.hasNext();) {
            ++asked;
            const QString key = match.next().captured(1);
            if (!application_.Find(key).Found() && !leftUndefined.contains(key)) {
                // Collects every failure instead of stopping at the first, with the path cut down
                // to the part below the source root, so one run lists all the keys that need
                // attention.
                unresolved << path.mid(QStringLiteral(VELTRIX_SOURCE_DIR).size()) + u' ' + key;
            }
        }
    }
    // Without this the test would pass with nothing checked if the source folder were wrong or the
    // pattern no longer matched the way views write their lookups.
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(unresolved.isEmpty()) << unresolved.join(u'\n').toStdString();
}

}  // namespace theme_resources_test

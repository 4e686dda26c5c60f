// Change names against the classes that raise them: the test build stops at a name a view model
// raises for itself but does not have, a controller's name repeated by a pane passes, and every
// name in the receiver pane's property tables (the properties and the names raised after a write)
// is a property of the pane's view model.

#include <gtest/gtest.h>

#include <QtCore/QMetaProperty>
#include <QtTest/QSignalSpy>

#include <string>
#include <vector>

#include "Veltrix/ViewModels/BandControlViewModel.h"
#include "Veltrix/ViewModels/FrequencyViewModel.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/ViewModels/ObservableObject.h"

namespace property_names_test {

struct TableName {
    std::string table;
    std::string name;
};

std::vector<std::string> SplitNames(const char* names) {
    std::vector<std::string> out;
    std::string current;
    for (const char* c = names; *c; ++c) {
        if (*c == ' ') {
            if (!current.empty()) {
                out.push_back(current);
            }
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

// Every name the receiver pane's tables give, with the table it came from.
std::vector<TableName> MainRadioTableNames() {
    std::vector<TableName> names;
#define PNT_FORWARD(Type, Name, Source, Raises)                      \
    names.push_back({"forwarded", #Name});                           \
    for (const std::string& raised : SplitNames(Raises)) {           \
        names.push_back({"raised after a write of " #Name, raised}); \
    }
    MAIN_RADIO_FORWARDED_PROPERTIES(PNT_FORWARD)
#undef PNT_FORWARD
#define PNT_NAMED(Table) [&](const char* name) { names.push_back({Table, name}); }
    const auto read = PNT_NAMED("read");
    const auto own = PNT_NAMED("own");
    const auto derived = PNT_NAMED("derived");
    const auto command = PNT_NAMED("command");
#undef PNT_NAMED
#define PNT_READ(Type, Name, ...) read(#Name);
    MAIN_RADIO_READ_PROPERTIES(PNT_READ)
#undef PNT_READ
#define PNT_OWN(Type, Name) own(#Name);
    MAIN_RADIO_OWN_PROPERTIES(PNT_OWN)
#undef PNT_OWN
#define PNT_DERIVED(Type, Name, ...) derived(#Name);
    MAIN_RADIO_DERIVED_PROPERTIES(PNT_DERIVED)
#undef PNT_DERIVED
#define PNT_COMMAND(Name) command(#Name);
    MAIN_RADIO_COMMANDS(PNT_COMMAND)
#undef PNT_COMMAND
    return names;
}

TEST(PropertyNames, EveryNameOfTheReceiverPaneTablesIsAPropertyOfItsViewModel) {
    const QMetaObject& meta = MainRadioViewModel::staticMetaObject;
    const auto names = MainRadioTableNames();
    // The tables are long; an expansion that lost one would pass vacuously.
    ASSERT_GT(names.size(), 150u);
    for (const TableName& entry : names) {
        const int index = meta.indexOfProperty(entry.name.c_str());
        ASSERT_GE(index, 0) << entry.table << ": \"" << entry.name
                            << "\" is no property of MainRadioViewModel";
        // Commands are made once and never change; every other name is raised, so a binding to
        // it must hear of the change.
        if (entry.table != "command") {
            EXPECT_TRUE(meta.property(index).hasNotifySignal())
                << entry.table << ": \"" << entry.name << "\" has no change signal to raise";
        }
    }
}

TEST(PropertyNames, OwnNamesAreCheckedAndRepeatedNamesPassAsTheyCame) {
    struct Case {
        const char* what;
        const QMetaObject* meta;
        const char* name;
        bool property;
    };
    const Case cases[] = {
        {"a property of the class itself", &BandControlViewModel::staticMetaObject, "Button3Visable", true},
        {"a property of a base class", &BandControlViewModel::staticMetaObject, "objectName", true},
        {"a name one letter off", &BandControlViewModel::staticMetaObject, "Button3Visible", false},
        {"a name in the wrong case", &MainRadioViewModel::staticMetaObject, "agcEnabled", false},
        {"another class's property", &FrequencyViewModel::staticMetaObject, "AgcEnabled", false},
        {"an empty name", &MainRadioViewModel::staticMetaObject, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObservableObject::IsPropertyOf(*c.meta, c.name), c.property) << c.what;
    }

    // A name a controller announced reaches the generic signal whether or not the pane has it.
    ObservableObject object;
    QSignalSpy spy(&object, &ObservableObject::propertyChanged);
    object.RaisePropertyChanged(std::string("NameOnlyTheControllerKnows"));
    object.RaisePropertyChanged("objectName");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("NameOnlyTheControllerKnows"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("objectName"));
}

TEST(PropertyNamesDeathTest, AnOwnNameTheClassDoesNotHaveStopsTheTestBuildWithNameAndClass) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        void (*raise)(ObservableObject&);
        const char* message;
    };
    const Case cases[] = {
        {"one name", [](ObservableObject& o) { o.RaisePropertyChanged("Misspelt"); },
         "ObservableObject raised the change of \"Misspelt\", which is no property of the class"},
        {"the second of a list", [](ObservableObject& o) { o.RaisePropertyNames("objectName ObjectName"); },
         "ObservableObject raised the change of \"ObjectName\""},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                ObservableObject object;
                c.raise(object);
            },
            c.message)
            << c.what;
    }
}

}  // namespace property_names_test

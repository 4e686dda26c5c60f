#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "StoredFrequencyTestSupport.h"
#include "Veltrix.Module/IModuleControllerEvent.h"
#include "Veltrix.StoredFrequencies/Models/JsonFrequencyModel.h"

namespace stored_frequencies_model_test {

using namespace stored_frequencies_test;
using controllers_test::StubRadioDeviceController;
using module_pane_host::Host;

// A device whose receiver pane answers the request for a new receiver as the real one does:
// the receiver is registered, the host's event has been posted, before the request returns.
class DeviceWithVrxPane : public StubRadioDeviceController {
public:
    DeviceWithVrxPane(Host& host, DeviceIdentifier device) : StubRadioDeviceController(device), host_(host) {}
    void RequestNewVrx() override {
        // Each receiver gets a bit of its own, taken from the count before it is added: the first
        // is 1 << 0 = 1, the second 1 << 1 = 2.
        const auto vrx = static_cast<VrxIdentifier>(1 << receivers.size());
        receivers.push_back(std::make_unique<StubRadioDeviceController>(DeviceId(), vrx));
        // A virtual receiver sees its device's band.
        receivers.back()->SetDeviceCenterFrequency(DeviceCenterFrequency());
        receivers.back()->SetDeviceSampleRate(DeviceSampleRate());
        // Registration comes before the event, so that a listener which rebuilds its sources on
        // VrxAdded already finds the new receiver.
        host_.moduleController.RegisterSource(receivers.back()->DisplayName(), receivers.back().get());
        host_.moduleController.PostEvent(
            IModuleControllerEvent(IModuleControllerEvent::EventType::VrxAdded, DeviceId()));
    }
    // Owns the receivers, while the host is given raw pointers to them. A test has to unregister
    // them before this object is destroyed. The order is that of creation, so receivers[1] is the
    // second one requested.
    std::vector<std::unique_ptr<StubRadioDeviceController>> receivers;

private:
    Host& host_;
};

// Common ground for the tests: one list is selected from the start, and the model is attached but
// has not yet been told that the receiver runs.
struct Fixture {
    Fixture() : disk(dir.path().toStdString()) {
        // Entries store a demodulator as an index, and the tests count along this order from 0:
        // USB is 1, WFM is 4 and SAM is 6. Reordering the names would put the expected numbers out
        // of step.
        host.primary.SetAvailableDemodulators({"AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"});
        host.primary.SetDeviceMaxCenterFrequency(2000000000);
        disk.Attach(host);
    }
    StoredFrequenciesViewModel& Model() { return disk.model; }
    // Setting the stub's flag is followed by two notices sent by hand, one for Started and one for
    // the largest centre frequency. A test that wants another largest frequency sets it before
    // calling this.
    void Start() {
        host.primary.SetStarted(true);
        Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "Started");
        Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "DeviceMaxCenterFrequency");
    }
    // Stores by way of the receiver: the channel is put on the stub first, then the model is asked
    // to store from the source of that name. The result is whatever entry is selected afterwards,
    // which after an append is the new one. In replace mode with no valid row it need not be.
    StoredFrequencyRef Store(uint64_t hz, int32_t lower = -3000, int32_t upper = 3000) {
        host.primary.SetDeviceTunedFrequency(hz);
        host.primary.SetSelectionFilterLower(lower);
        host.primary.SetSelectionFilterUpper(upper);
        Model().StoreCurrentFrequency(QStringLiteral("Primary SP"));
        return Model().SelectedFrequency();
    }
    std::optional<JsonFrequencyModel> Saved() {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
        // macros. Waiting first matters, as the file could otherwise still hold the state before
        // the last change.
        EXPECT_TRUE(disk.WaitForSaves());
        return JsonFrequencyModel::FromJson(
            ReadBytes(std::filesystem::path(dir.path().toStdString()) / "frequencies.json"));
    }
    // Reads the filtered view row by row, so the result covers the list on view in its current
    // sort order, not all stored entries.
    std::vector<uint64_t> Shown() {
        std::vector<uint64_t> out;
        for (int r = 0; r < Model().FilteredCount(); ++r) {
            out.push_back(Model().FilteredEntry(r)->FrequencyHz);
        }
        return out;
    }

    // The order of these members counts: disk is built from the path of dir, and destruction runs
    // backwards, so the model goes before the host it is attached to and the directory goes last.
    QTemporaryDir dir;
    Host host;
    ModelOnDisk disk;
};

TEST(StoredFrequencies, FirstStoreWritesTheDefaultListsAndTheEntryAsPythonReadsThem) {
    Fixture f;
    f.host.primary.SetDemodulator(Demodulator::WFM);
    f.host.primary.SetSelectedAntenna(1);
    const auto entry = f.Store(100400000, -75000, 75000);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Description, std::string());
    // Also makes sure the save has finished before python3 opens the same file below.
    ASSERT_TRUE(f.Saved());
    const auto path = std::filesystem::path(f.dir.path().toStdString()) / "frequencies.json";
    // The expected line reads in print order: two lists, \"New List\" closeable and no adder,
    // \"+\" the reverse, then the entry, which belongs to the first list. WFM appears as index 4,
    // and the empty description must be a string, not null.
    EXPECT_EQ(
        Python(
            "import json,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "l=d['Lists']; e=d['StoredFrequencies'][0]\n"
            "print(len(l), l[0]['Title'], l[0]['IsCloseable'], l[0]['IsAdder'], l[1]['Title'],"
            " l[1]['IsCloseable'], l[1]['IsAdder'], e['FrequencyHz'], e['ListId']==l[0]['Id'],"
            " e['DemodulatorIndex'], e['FilterBandwidthLower'], e['FilterBandwidthUpper'], e['AntennaIndex'],"
            " repr(e['Description']))",
            {QString::fromStdString(path.string())}),
        "2 New List True False + False True 100400000 True 4 -75000 75000 1 ''");
}

// In each case the row on view differs from the position among all entries. In the first, row 1 of
// list A is A2 at position 2, while position 1 is B1, so a store that used the row as a position
// would overwrite an entry of the other list.
TEST(StoredFrequencies, ReplaceChangesTheRowShownInInterleavedListsAndASortedView) {
    struct Case {
        const char* name;
        bool listB;
        bool sorted;
        int row;
        // Position in the list of all entries (A1 7 MHz, B1 9 MHz, A2 5 MHz) of the replaced entry.
        size_t replaced;
    };
    const Case cases[] = {
        {"second row of A", false, false, 1, 2},
        {"first row of B", true, false, 0, 1},
        {"second row of A sorted by frequency", false, true, 1, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        const auto listA = f.Model().SelectedList();
        // Store returns the shared entry itself, so the description is written straight into the
        // model's own object.
        f.Store(7000000)->Description = std::string("A1");
        f.Model().AddNewList();
        const auto listB = f.Model().SelectedList();
        f.Store(9000000)->Description = std::string("B1");
        f.Model().SetSelectedList(listA);
        f.Store(5000000)->Description = std::string("A2");
        f.Model().SetStoreReplacesCurrent(true);
        EXPECT_EQ(f.host.moduleController.Get(StoredFrequenciesViewModel::PropertyStoreReplacesCurrent,
                                              std::optional<std::string>()),
                  "True");
        f.Model().SetSelectedList(c.listB ? listB : listA);
        // Column 0 sorts by frequency, giving A2 (5 MHz) then A1 (7 MHz), which is why row 1 is A1
        // at position 0 in the third case. Column -1 leaves the stored order.
        f.Model().StoredFrequenciesFiltered().sort(c.sorted ? 0 : -1);
        // A copy, so that the old references remain for comparison after the store has changed the
        // list.
        const auto before = f.Model().AllStoredFrequencies();
        const auto target = f.Model().FilteredEntry(c.row);
        ASSERT_EQ(target, before[c.replaced]) << c.name;
        f.Model().SetSelectedFrequency(target);
        // Replacing depends on both the selected entry and its row, so both are set here as a grid
        // would do; further down each is spoiled in turn.
        f.Model().SetSelectedFrequencyIndex(c.row);
        f.host.primary.SetDemodulator(Demodulator::USB);
        f.Store(14200000, 0, 2700);
        const auto& after = f.Model().AllStoredFrequencies();
        ASSERT_EQ(after.size(), 3u) << c.name;
        // The replaced entry keeps its position, list and description and takes the receiver's
        // channel. The others are compared by reference, so they must be the very same objects as
        // before.
        for (size_t i = 0; i < after.size(); ++i) {
            if (i == c.replaced) {
                EXPECT_EQ(after[i]->FrequencyHz, 14200000u) << c.name;
                EXPECT_EQ(after[i]->ListId, target->ListId) << c.name;
                EXPECT_EQ(after[i]->Description, target->Description) << c.name;
                EXPECT_EQ(after[i]->DemodulatorIndex, 1) << c.name;
                EXPECT_EQ(after[i]->FilterBandwidthUpper, 2700) << c.name;
                EXPECT_EQ(f.Model().SelectedFrequency(), after[i]) << c.name;
            } else {
                EXPECT_EQ(after[i], before[i]) << c.name;
            }
        }
        const auto saved = f.Saved();
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ((*saved->StoredFrequencies)[c.replaced]->FrequencyHz, 14200000u) << c.name;

        // A row outside the view replaces nothing; without a selection storing appends as usual.
        f.Model().SetSelectedFrequencyIndex(5);
        f.Store(1000);
        EXPECT_EQ(f.Model().AllStoredFrequencies(), after) << c.name;
        f.Model().SetSelectedFrequency(nullptr);
        f.Store(2000);
        // Three entries plus one: the store of 2000 was appended, and the one of 1000 before it
        // added nothing.
        EXPECT_EQ(f.Model().AllStoredFrequencies().size(), 4u) << c.name;
    }
}

TEST(StoredFrequencies, CopyPasteTwiceMakesNewEntriesWhileACutIsNotSavedUntilTheNextChange) {
    Fixture f;
    const auto a = f.Store(1000000);
    const auto b = f.Store(2000000);
    const auto c = f.Store(3000000);
    f.Model().AddNewList();
    const auto target = f.Model().SelectedList();
    f.Model().SetCopyMode(true);
    // In copy mode the buffer leaves the originals where they are, and pasting does not empty it,
    // so the same three can be pasted twice.
    f.Model().StoreBuffer({a, b, c});
    EXPECT_EQ(f.Model().MoveBuffer(), 3);
    EXPECT_EQ(f.Model().MoveBuffer(), 3);
    EXPECT_EQ(f.Shown(), (std::vector<uint64_t>{1000000, 2000000, 3000000, 1000000, 2000000, 3000000}));
    const auto& all = f.Model().AllStoredFrequencies();
    ASSERT_EQ(all.size(), 9u);
    // Positions 3 to 8 hold the two pastes, and i % 3 leads back to the source: 3 and 6 to entry
    // 0, 5 and 8 to entry 2. The references must differ, or an edit to a copy would change its
    // original too.
    for (size_t i = 3; i < 9; ++i) {
        EXPECT_EQ(all[i]->ListId, target->Id);
        EXPECT_NE(all[i], all[i % 3]);
    }
    EXPECT_NE(a->ListId, target->Id);
    const auto saved = f.Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->StoredFrequencies->size(), 9u);

    // Cut: gone from memory, still in the file.
    f.Model().SetCopyMode(false);
    // With copy mode off, filling the buffer takes the entries out at once: 9 - 2 = 7 in memory.
    f.Model().StoreBuffer({a, b});
    EXPECT_EQ(f.Model().AllStoredFrequencies().size(), 7u);
    EXPECT_FALSE(f.Model().SelectedFrequency());
    EXPECT_EQ(f.Saved()->StoredFrequencies->size(), 9u);
    // Deleting rows saves the cut as well.
    f.Model().SetMultipleRowsSelected(true);
    f.Model().DeleteRows({c});
    EXPECT_FALSE(f.Model().MultipleRowsSelected());
    // The save writes the whole list as it stands in memory, so the two cut entries vanish from
    // the file along with the deleted one: 9 - 2 - 1 = 6.
    EXPECT_EQ(f.Saved()->StoredFrequencies->size(), 6u);
    // The buffer still pastes after the cut.
    EXPECT_EQ(f.Model().MoveBuffer(), 2);
}

TEST(StoredFrequencies, DeleteNeedsAUserListAndColumnsKeepTheirVisibilityAsModuleSettings) {
    Fixture f;
    const auto entry = f.Store(7100000);
    EXPECT_TRUE(f.Model().CanDelete());
    f.Model().DeleteList(f.Model().AvailableLists()[0]);
    ASSERT_EQ(f.Model().AvailableLists().size(), 1u);
    // Only the adder is left, while the entry still shows in the view of the removed list.
    EXPECT_EQ(f.Model().FilteredCount(), 1);
    // A row still on view is not enough to allow deleting; a list other than the adder has to
    // exist.
    EXPECT_FALSE(f.Model().CanDelete());
    EXPECT_FALSE(f.Model().AnyLists());
    // The entries of a list deleted on its own stay in the file.
    EXPECT_EQ(f.Saved()->StoredFrequencies->size(), 1u);
    f.Model().AddNewList();
    EXPECT_EQ(f.Model().AvailableLists().size(), 2u);
    // The new list goes in front of the adder, which stays last.
    EXPECT_TRUE(f.Model().AvailableLists()[1]->IsAdder);

    EXPECT_TRUE(f.Model().GetColumnVisibility(3));
    f.Model().UpdateColumnVisibility(3, false);
    // Visibility is kept by the host under a key holding the column's index, as the text \"False\"
    // rather than in frequencies.json. Column 2, checked below, must not be affected.
    EXPECT_EQ(f.host.moduleController.Get("Frequency.ColumnVisibleEnable[3]", std::optional<std::string>()),
              "False");
    EXPECT_FALSE(f.Model().GetColumnVisibility(3));
    EXPECT_TRUE(f.Model().GetColumnVisibility(2));
}

TEST(StoredFrequencies, TuneAppliesTheEntryOnlyWhenTheDeviceCanTakeIt) {
    struct Case {
        const char* name;
        bool started;
        uint64_t maxFrequency;
        uint64_t frequency;
        int32_t lower;
        bool exclusive;
        bool tunes;
        // What the user is told when nothing is tuned ("" for nothing).
        const char* told;
    };
    // The device is centred on 100 MHz with 2 MHz of band.
    const Case cases[] = {
        {"running, inside the band", true, 2000000000, 100400000, -3000, true, true, ""},
        {"stopped", false, 2000000000, 100400000, -3000, true, false,
         "100.400000 MHz was not tuned:\nthe receiver is stopped"},
        {"no largest frequency reported yet", true, 0, 100400000, -3000, true, false,
         "100.400000 MHz was not tuned:\nit lies above the highest frequency the device tunes, 0.000000 MHz"},
        {"above the largest frequency", true, 100000000, 100400000, -3000, true, false,
         "it lies above the highest frequency the device tunes, 100.000000 MHz"},
        {"0 Hz", true, 2000000000, 0, -3000, true, false, ""},
        {"outside the band of a shared device or a recording", true, 2000000000, 103000000, -3000, false,
         false,
         "103.000000 MHz was not tuned:\nit lies outside the band this device receives (99.000000 to "
         "101.000000 MHz),\nand the device's centre cannot be moved"},
        {"inside the band of a shared device", true, 2000000000, 100400000, -3000, false, true, ""},
        {"outside the band with exclusive control", true, 2000000000, 103000000, -3000, true, true, ""},
        {"edge without a 32-bit magnitude", true, 2000000000, 100400000, std::numeric_limits<int32_t>::min(),
         true, false, ""},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case, so that no message or tuning carries over from the case
        // before.
        Fixture f;
        f.host.primary.SetDeviceCenterFrequency(100000000);
        f.host.primary.SetDeviceSampleRate(2000000);
        f.host.primary.SetHaveExclusiveControl(c.exclusive);
        f.host.primary.SetDeviceMaxCenterFrequency(c.maxFrequency);
        if (c.started) {
            f.Start();
        }
        // The entry is made by hand and never added to the model's lists; being selected is enough
        // for tuning. Index 6 is SAM, and the last value is the antenna.
        auto entry = std::make_shared<StoredFrequencyModel>(StoredFrequencyModel{
            c.frequency, f.Model().SelectedList()->Id, std::string("x"), 6, c.lower, 3000, 0});
        f.Model().SetSelectedFrequency(entry);
        // Cleared after the set-up, so that only calls made by tuning are counted.
        f.host.primary.setterCalls.clear();
        const QString before = f.Model().LastMessage();
        f.Model().TuneInCurrentSource();
        // LastMessage keeps its old text, so an unchanged one counts as nothing said. This holds
        // for 0 Hz and for the smallest 32-bit edge, whose magnitude 2147483648 is one more than
        // an int32_t can hold: both are refused silently.
        const QString told = f.Model().LastMessage() == before ? QString() : f.Model().LastMessage();
        if (std::string(c.told).empty()) {
            EXPECT_TRUE(told.isEmpty()) << c.name << ": " << told.toStdString();
        } else {
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << c.name << ": " << told.toStdString();
        }
        if (!c.tunes) {
            EXPECT_TRUE(f.host.primary.setterCalls.empty()) << c.name;
            continue;
        }
        // The exact order is part of the check. A tuning inside these limits sets neither the
        // sample rate nor the antenna, and even 103 MHz under exclusive control goes through the
        // tuned frequency alone.
        EXPECT_EQ(f.host.primary.setterCalls,
                  (std::vector<std::string>{"DeviceTunedFrequency", "Demodulator", "FilterBandwidth",
                                            "SelectionFilterEnabled", "SelectionFilterLower",
                                            "SelectionFilterUpper"}))
            << c.name;
        EXPECT_EQ(f.host.primary.DeviceTunedFrequency(), c.frequency) << c.name;
        EXPECT_EQ(f.host.primary.Demodulator(), Demodulator::SAM) << c.name;
        // The bandwidth is the distance between the edges: 3000 - (-3000) = 6000.
        EXPECT_EQ(f.host.primary.FilterBandwidth(), 6000u) << c.name;
        EXPECT_TRUE(f.host.primary.SelectionFilterEnabled()) << c.name;
        EXPECT_EQ(f.host.primary.SelectionFilterLower(), -3000) << c.name;
    }
}

class FramingDevice : public StubRadioDeviceController {
public:
    // Counts the request and carries it out before returning, so the caller finds framing already
    // off.
    void RequestDisableBandFraming() override {
        ++framingOffRequests;
        SetDisplayBandFrameEnabled(false);
    }
    int framingOffRequests = 0;
};

// The frame spans 99.9 to 100.1 MHz, so 100.4 MHz lies outside it. The entry is 300 kHz wide, more
// than the 250 kHz sample rate, so the rate has to grow before the rest is set.
TEST(StoredFrequencies, TuneOutsideTheFramedBandSwitchesFramingOffAndWidensTheRateFirst) {
    Fixture f;
    f.host.primary.SetDeviceCenterFrequency(100000000);
    f.host.primary.SetDeviceSampleRate(250000);
    f.host.primary.SetHaveExclusiveControl(true);
    f.host.primary.SetDisplayBandFrameEnabled(true);
    f.host.primary.SetDisplayBandFrameStart(99900000);
    f.host.primary.SetDisplayBandFrameEnd(100100000);
    f.host.primary.SetHasMultipleAntennas(true);
    f.host.primary.SetAvailableAntennas({"A", "B"});
    f.Start();
    auto entry = std::make_shared<StoredFrequencyModel>(
        StoredFrequencyModel{100400000, f.Model().SelectedList()->Id, std::string(), 4, -150000, 150000, 1});
    f.Model().SetSelectedFrequency(entry);
    f.host.primary.setterCalls.clear();
    f.Model().TuneInCurrentSource();
    EXPECT_EQ(f.host.primary.setterCalls.front(), "DeviceSampleRate");
    EXPECT_EQ(f.host.primary.DeviceSampleRate(), 2000000.0);
    EXPECT_EQ(f.host.primary.DeviceTunedFrequency(), 100400000u);
    EXPECT_EQ(f.host.primary.FilterBandwidth(), 300000u);
    EXPECT_EQ(f.host.primary.SelectedAntenna(), 1u);

    // Antenna 2 of two, or a device with one input: the antenna stays.
    entry->AntennaIndex = 2;
    // Put on 0 first, so that a wrongly applied antenna would show. With two antennas the valid
    // indices are 0 and 1, which makes 2 one too many.
    f.host.primary.SetSelectedAntenna(0);
    f.Model().TuneInCurrentSource();
    EXPECT_EQ(f.host.primary.SelectedAntenna(), 0u);

    // The request went to the device; on a shared device nothing happens at all.
    for (const bool exclusive : {true, false}) {
        Fixture g;
        FramingDevice device;
        device.SetDisplayBandFrameEnabled(true);
        // A frame from 1 to 2 Hz puts the entry's 100.4 MHz outside it for certain.
        device.SetDisplayBandFrameStart(1);
        device.SetDisplayBandFrameEnd(2);
        device.SetDeviceCenterFrequency(100000000);
        device.SetDeviceSampleRate(2000000);
        device.SetHaveExclusiveControl(exclusive);
        device.SetDeviceMaxCenterFrequency(2000000000);
        device.SetStarted(true);
        g.host.moduleController.UnregisterSource(PrimarySourceName);
        g.host.moduleController.RegisterSource(PrimarySourceName, &device);
        // The stub this starts is no longer registered, so the device was started by hand above.
        // What counts here are the two notices, sent under the name the device now has.
        g.Start();
        g.Model().SetSelectedFrequency(entry);
        device.setterCalls.clear();
        g.Model().TuneInCurrentSource();
        EXPECT_EQ(device.framingOffRequests, exclusive ? 1 : 0);
        // Without exclusive control the frequency stays at 0, where the device began. The rate
        // stays at 2 MHz in both cases, since it already exceeds the entry's 300 kHz.
        EXPECT_EQ(device.DeviceTunedFrequency(), exclusive ? 100400000u : 0u);
        EXPECT_EQ(device.DeviceSampleRate(), 2000000.0);
        // The device dies at the end of this pass, before g does, so the host must let go of it
        // and get its own receiver back.
        g.host.moduleController.UnregisterSource(PrimarySourceName);
        g.host.moduleController.RegisterSource(PrimarySourceName, &g.host.primary);
    }
}

TEST(StoredFrequencies, SourcesFollowTheHostAndANewReceiverIsTunedInItsPlaceAmongThem) {
    Fixture f;
    DeviceWithVrxPane primary(f.host, DeviceIdentifier::Primary);
    primary.SetSupportsMultipleVrx(true);
    primary.SetStarted(true);
    primary.SetDeviceCenterFrequency(100000000);
    primary.SetDeviceSampleRate(2000000);
    StubRadioDeviceController secondary(DeviceIdentifier::Secondary);
    secondary.SetSelectedAntenna(2);
    f.host.moduleController.UnregisterSource(PrimarySourceName);
    f.host.moduleController.RegisterSource(PrimarySourceName, &primary);
    f.host.moduleController.RegisterSource(SecondarySourceName, &secondary);
    // Registering alone is not relied on to reach the model; this call makes it read the host's
    // sources again.
    f.Model().UpdateSources();
    primary.SetDeviceMaxCenterFrequency(2000000000);
    f.Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                        "Started");
    f.Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                        "DeviceMaxCenterFrequency");
    EXPECT_TRUE(f.Model().Started());
    EXPECT_TRUE(f.Model().SecondaryReceiverPresent());
    EXPECT_TRUE(f.Model().CanAddVrxPrimary());
    // The secondary device never said that it supports several receivers, unlike the primary one.
    EXPECT_FALSE(f.Model().CanAddVrxSecondary());
    EXPECT_EQ(f.Model().DropDownCommandList(), (QStringList{QStringLiteral("Store from Primary SP"),
                                                            QStringLiteral("Store from Secondary SP")}));

    // Storing from the secondary device takes its antenna.
    secondary.SetDeviceTunedFrequency(5000000);
    f.Model().StoreCurrentFrequency(QStringLiteral("Secondary SP"));
    EXPECT_EQ(f.Model().SelectedFrequency()->AntennaIndex, 2);

    // A secondary receiver's own property change does not move Started.
    f.Model().OnReceiverPropertyChanged(DeviceIdentifier::Secondary, VrxIdentifier::None, SecondarySourceName,
                                        "Started");
    // The secondary device was never started, so a model that took its value here would turn
    // Started to false.
    EXPECT_TRUE(f.Model().Started());

    auto entry = std::make_shared<StoredFrequencyModel>(
        StoredFrequencyModel{100400000, f.Model().SelectedList()->Id, std::string(), 4, -75000, 75000, 0});
    f.Model().SetSelectedFrequency(entry);
    f.Model().CreateNewVrxAndTunePrimarySP();
    f.Model().CreateNewVrxAndTunePrimarySP();
    // An ASSERT, because the lines below index receivers[1].
    ASSERT_EQ(primary.receivers.size(), 2u);
    // The second new receiver sorts just before "Secondary SP" and is the one tuned.
    EXPECT_EQ(f.Model().SelectedSourceName().toStdString(), primary.receivers[1]->DisplayName());
    EXPECT_EQ(primary.receivers[1]->DeviceTunedFrequency(), 100400000u);
    EXPECT_EQ(primary.receivers[1]->Demodulator(), Demodulator::WFM);
    // Four sources: the primary device, its two new receivers and the secondary device.
    EXPECT_EQ(f.Model().DropDownCommandList().size(), 4);

    // The selected receiver goes: the next event selects the first source.
    f.host.moduleController.UnregisterSource(primary.receivers[1]->DisplayName());
    f.host.moduleController.PostEvent(
        IModuleControllerEvent(IModuleControllerEvent::EventType::VrxRemoved, DeviceIdentifier::Primary));
    EXPECT_EQ(f.Model().SelectedSourceName(), QStringLiteral("Primary SP"));
    EXPECT_EQ(f.Model().SelectedSourceIndex(), 0);
    EXPECT_EQ(f.Model().DropDownCommandList().size(), 3);
    // Everything declared in this test is destroyed before the fixture, so each remaining source
    // is unregistered here, and the fixture's own receiver is put back for its teardown.
    f.host.moduleController.UnregisterSource(primary.receivers[0]->DisplayName());
    f.host.moduleController.UnregisterSource(SecondarySourceName);
    f.host.moduleController.UnregisterSource(PrimarySourceName);
    f.host.moduleController.RegisterSource(PrimarySourceName, &f.host.primary);
}

}  // namespace stored_frequencies_model_test

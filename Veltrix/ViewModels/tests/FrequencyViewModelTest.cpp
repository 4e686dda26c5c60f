// The frequency keypad over a real device path on the scripted front end: key sequences against
// the frequencies tuned and the state left, an additional receiver's keypad, and keypads that
// outlive or predecease their controller.

#include <gtest/gtest.h>
#include <QtTest/QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/ViewModels/FrequencyViewModel.h"
#include "Veltrix/ViewModels/tests/SideBarTestSupport.h"

namespace {

using side_bar_test::StartedPathTest;
using Tunes = std::vector<uint64_t>;

// Presses the keys of a space-separated list of labels on the keypad's commands.
void Press(FrequencyViewModel& keypad, const std::string& keys) {
    // Empty parts are skipped, so repeated or trailing spaces press nothing.
    const QStringList labels = QString::fromStdString(keys).split(' ', Qt::SkipEmptyParts);
    for (const QString& label : labels) {
        static const QStringList kDigits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* const kDigitCommands[] = {
            "KeypadZeroCommand",  "KeypadOneCommand",  "KeypadTwoCommand", "KeypadThreeCommand",
            "KeypadFourCommand",  "KeypadFiveCommand", "KeypadSixCommand", "KeypadSevenCommand",
            "KeypadEightCommand", "KeypadNineCommand"};
        const char* command = nullptr;
        // The position in kDigits doubles as the index into kDigitCommands, so the two tables must
        // stay in the same order.
        if (const auto digit = kDigits.indexOf(label); digit >= 0) {
            command = kDigitCommands[digit];
        } else if (label == ".") {
            command = "KeypadDotCommand";
        } else if (label == "Enter") {
            command = "KeypadEnterCommand";
        } else if (label == "Clear") {
            command = "KeypadClearCommand";
        } else if (label == "kHz") {
            command = "KeypadkHzCommand";
        } else if (label == "MHz") {
            command = "KeypadMHzCommand";
        }
        // An unknown label leaves the command null and ends this helper only: the calling test
        // carries on, with the remaining keys unpressed.
        ASSERT_NE(command, nullptr) << label.toStdString();
        // The command is looked up by property name through Qt's meta-object, so a renamed
        // property shows up here at run time, as a null pointer, and not at compile time.
        auto* cmd = keypad.property(command).value<Command*>();
        ASSERT_NE(cmd, nullptr) << command;
        cmd->execute();
    }
}

class KeypadTest : public StartedPathTest {
protected:
    // Every frequency the path's receiver is tuned to from now on, in order.
    void Follow() {
        // The event carries just the property's name, so the handler reads the new frequency back
        // from the path.
        token_ = path_->PropertyChanged().Subscribe([this](IRadioDeviceController*, const std::string& name) {
            if (name == "DeviceTunedFrequency") {
                tunes_.push_back(path_->DeviceTunedFrequency());
            }
        });
    }
    // Also runs for tests that never called Follow(), with the token still 0, and the table test
    // calls it by hand after each case.
    void TearDown() override {
        if (path_) {
            path_->PropertyChanged().Unsubscribe(token_);
        }
    }

    Tunes tunes_;
    Event<>::Token token_ = 0;
};

TEST_F(KeypadTest, KeySequencesTable) {
    using Values = std::vector<uint64_t>;
    // One row of the table; values needs exactly one entry for each label in keys, Enter and the
    // unit keys included.
    struct Case {
        std::string keys;
        Tunes tuned;    // the receiver's tunings, in order
        Values values;  // the read-out's value after each key
        bool editing;   // an entry still in progress afterwards
    };
    constexpr uint64_t kTwoGigahertz = 2'000'000'000;
    // Digits count as kilohertz: "1 4 2" reads 142 kHz, or 142000. MHz takes the typed number as
    // megahertz instead, so 145 tunes 145'000'000. A third decimal digit tunes without Enter:
    // 145.500 gives 145'500. After a tuning the read-out falls back to 0.
    const std::vector<Case> cases{
        {"1 4 2 0 0 Enter", {14'200'000}, {1000, 14000, 142000, 1420000, 14200000, 0}, false},
        {"1 4 5 . 5 0 0", {145'500}, {1000, 14000, 145000, 145000, 145500, 145500, 0}, false},
        {"1 4 5 MHz", {145'000'000}, {1000, 14000, 145000, 0}, false},
        {"3 MHz", {3'000'000}, {3000, 0}, false},
        {"3 kHz", {3'000}, {3000, 0}, false},
        {"3 Enter", {3'000}, {3000, 0}, false},
        {"2 5 MHz", {25'000'000}, {2000, 25000, 0}, false},
        {"0 7 Enter", {7'000}, {0, 7000, 0}, false},
        {"0 Enter", {0}, {0, 0}, false},
        {"7 . 0 0 0", {7'000}, {7000, 7000, 7000, 7000, 0}, false},
        {"1 . . 5 Enter", {1'500}, {1000, 1000, 1000, 1500, 0}, false},
        // 2,000,000 kHz is the limit itself; one more digit passes it and tunes to the limit.
        {"2 0 0 0 0 0 0", {}, {2000, 20000, 200000, 2000000, 20000000, 200000000, kTwoGigahertz}, true},
        {"2 0 0 0 0 0 0 0",
         {kTwoGigahertz},
         {2000, 20000, 200000, 2000000, 20000000, 200000000, kTwoGigahertz, 0},
         false},
        // The third decimal digit passes the limit: tuned once, and the next digit starts afresh.
        {"2 0 0 0 0 0 0 . 0 0 5 7",
         {kTwoGigahertz},
         {2000, 20000, 200000, 2000000, 20000000, 200000000, kTwoGigahertz, kTwoGigahertz, kTwoGigahertz,
          kTwoGigahertz, 0, 7000},
         true},
        {"3 0 0 0 0 MHz", {kTwoGigahertz}, {3000, 30000, 300000, 3000000, 30000000, 0}, false},
        {". Enter kHz MHz Clear", {}, {0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Restart();
        // Tuned before Follow() subscribes, so this starting frequency stays out of the recorded
        // tunings.
        path_->SetDeviceTunedFrequency(100'000'000);
        Follow();
        FrequencyViewModel keypad(path_.get());
        Values values;
        // Keys go in one at a time because the read-out is recorded after each of them.
        for (const QString& key : QString::fromStdString(c.keys).split(' ')) {
            Press(keypad, key.toStdString());
            values.push_back(keypad.KeyPadFrequency());
        }
        EXPECT_EQ(tunes_, c.tuned);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(keypad.EditModeEnabled(), c.editing);
        // A case that tunes nothing has no last element, and back() on an empty vector is
        // undefined.
        if (!c.tuned.empty()) {
            EXPECT_EQ(path_->DeviceTunedFrequency(), c.tuned.back());
        }
        // Drops this case's subscription before the next Restart(), and the list is emptied so
        // that tunings don't carry over between cases.
        TearDown();
        tunes_.clear();
    }
}

TEST_F(KeypadTest, ClearReturnsToTheFrequencyBeforeTypingEvenAfterARetuneElsewhere) {
    path_->SetDeviceTunedFrequency(100'000'000);
    FrequencyViewModel keypad(path_.get());
    Press(keypad, "1 4");
    // The entry began at 100 MHz, and that is what Clear must bring back. Follow() comes after
    // this retune, so the list holds nothing but the tuning made by Clear.
    path_->SetDeviceTunedFrequency(101'000'000);
    Follow();
    Press(keypad, "Clear");
    EXPECT_EQ(tunes_, (Tunes{100'000'000}));
    EXPECT_FALSE(keypad.EditModeEnabled());
    EXPECT_EQ(keypad.KeyPadFrequency(), 0u);
    // A second entry remembers the frequency anew.
    Press(keypad, "9 Clear");
    EXPECT_EQ(path_->DeviceTunedFrequency(), 100'000'000u);
}

TEST_F(KeypadTest, StartedFollowsTheController) {
    FrequencyViewModel keypad(path_.get());
    EXPECT_TRUE(keypad.Started());
    QSignalSpy started(&keypad, &FrequencyViewModel::StartedChanged);
    path_->Stop();
    // At least one signal is required, not exactly one, so a stop that reports more than once
    // still passes.
    EXPECT_GE(started.count(), 1);
    EXPECT_FALSE(keypad.Started());
}

TEST_F(KeypadTest, AnAdditionalReceiversKeypadTunesThatReceiverOnly) {
    // The flag goes into the script before Restart(), so that the restarted path finds support for
    // several receivers.
    backend_->script.supportsMultipleVrx = true;
    Restart();
    auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    const uint64_t mainTuned = path_->DeviceTunedFrequency();
    const uint64_t centre = path_->DeviceCenterFrequency();
    FrequencyViewModel keypad(vrx);
    EXPECT_TRUE(keypad.Started());
    std::string keys;
    // Enter reads kilohertz, so the target is divided by 1000 before it is split into keys. A
    // centre of 100 MHz would give "1 0 0 2 0 0 ". The comparison below holds for a centre that is
    // a whole number of kilohertz.
    for (const char digit : std::to_string((centre + 200'000) / 1000)) {
        keys += std::string(1, digit) + " ";
    }
    Press(keypad, keys + "Enter");
    EXPECT_EQ(vrx->DeviceTunedFrequency(), centre + 200'000);
    EXPECT_EQ(path_->DeviceTunedFrequency(), mainTuned);
    // The keypad is still alive here and is destroyed after its receiver, at the end of the test.
    path_->RemoveVirtualReceiver(vrx);
}

TEST_F(KeypadTest, KeypadsOfARemovedPaneHearNothingMore) {
    for (const bool controllerFirst : {false, true}) {
        SCOPED_TRACE(controllerFirst ? "controller removed first" : "pane removed first");
        IRadioDeviceController* second = path_->AddSecondaryDevice();
        ASSERT_NE(second, nullptr);
        auto keypad = std::make_unique<FrequencyViewModel>(second);
        // With the controller gone first, the keypad's destructor must not reach back into it.
        // Nothing is asserted after this point; a breach would show as a crash or a sanitizer
        // report.
        if (controllerFirst) {
            path_->RemoveSecondaryDevice();
            keypad.reset();
        } else {
            keypad.reset();
            // Changes the controller after its keypad has gone; a subscription left behind would
            // call into freed memory.
            second->SetSelectedBandGroupIndex(2);
            path_->RemoveSecondaryDevice();
        }
    }
}

}  // namespace

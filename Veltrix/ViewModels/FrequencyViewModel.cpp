/*
 * Turns keypad presses into a tuned device frequency and passes on the controller's property
 * changes under the same names. Digits build a value in hertz but count as kilohertz while typed;
 * a signed digit position tells whole kilohertz from decimals, and a count of typed decimals
 * shapes the read-out. The first digit opens an entry and remembers the device's frequency; Enter,
 * a unit key, Clear, a third decimal or a value above MaxFrequency closes it.
 */
#include "Veltrix/ViewModels/FrequencyViewModel.h"

#include <QLocale>
#include <algorithm>
#include <limits>

#include "Veltrix/Controllers/IRadioDeviceController.h"

// The followed flag records whether the controller is a QObject at all. It is read from the life
// pointer during initialisation, so that member must be declared first.
FrequencyViewModel::FrequencyViewModel(IRadioDeviceController* controller, QObject* parent)
    : ObservableObject(parent),
      controller_(controller),
      controllerLife_(dynamic_cast<QObject*>(controller)),
      controllerFollowed_(controllerLife_ != nullptr) {
    if (controller_) {
        propertyToken_ = controller_->PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) { RaisePropertyChanged(name); });
    }
#define FVM_MAKE_COMMAND(Name, Run) Name##_ = new Command([this](const QVariant&) { Run; }, this);
    FREQUENCY_KEYPAD_COMMANDS(FVM_MAKE_COMMAND)
#undef FVM_MAKE_COMMAND
}

// A keypad of a closed pane must not be called on the next change of its controller.
FrequencyViewModel::~FrequencyViewModel() {
    if (IRadioDeviceController* c = LiveController()) {
        c->PropertyChanged().Unsubscribe(propertyToken_);
    }
}

// A null life pointer alone is ambiguous: the controller was destroyed, or was never a QObject.
// The flag tells these apart; an untracked controller is returned as it is and must outlive this
// object.
IRadioDeviceController* FrequencyViewModel::LiveController() const {
    if (controllerFollowed_ && !controllerLife_) {
        return nullptr;
    }
    return controller_;
}

void FrequencyViewModel::SetKeyPadFrequency(quint64 value) {
    if (keyPadFrequency_ != value) {
        keyPadFrequency_ = value;
        RaisePropertyChanged("KeyPadFrequency");
    }
}

QString FrequencyViewModel::KeyPadReadOut() const {
    const QLocale locale;
    QString text = locale.toString(static_cast<qulonglong>(keyPadFrequency_ / 1000));
    if (decimalsTyped_ >= 0) {
        // Padding to three digits keeps leading zeros: 7,050 Hz with two decimals typed gives 050,
        // cut to 05, and reads 7.05.
        const QString hertz = QStringLiteral("%1").arg(keyPadFrequency_ % 1000, 3, 10, QLatin1Char('0'));
        text += locale.decimalPoint() + hertz.left(decimalsTyped_);
    }
    return text;
}

QString FrequencyViewModel::KeyPadUnitHint() const {
    if (!editModeEnabled_) {
        return QStringLiteral("Type a frequency, then Enter (kHz) or MHz");
    }
    QString typed = KeyPadReadOut();
    // "99." is 99 of either unit.
    if (typed.endsWith(QLocale().decimalPoint())) {
        typed.chop(QLocale().decimalPoint().size());
    }
    return QStringLiteral("%1 kHz (Enter) or %1 MHz").arg(typed);
}

void FrequencyViewModel::SetEditModeEnabled(bool value) {
    if (editModeEnabled_ != value) {
        editModeEnabled_ = value;
        RaisePropertyChanged("EditModeEnabled");
    }
}

bool FrequencyViewModel::Started() const {
    const IRadioDeviceController* c = LiveController();
    return c && c->Started();
}

void FrequencyViewModel::TuneTo(uint64_t frequency) {
    IRadioDeviceController* c = LiveController();
    if (c && c->DeviceTunedFrequency() != frequency) {
        c->SetDeviceTunedFrequency(frequency);
    }
}

void FrequencyViewModel::LeaveEditMode() {
    SetEditModeEnabled(false);
}

void FrequencyViewModel::ClearValue() {
    SetKeyPadFrequency(0);
    decimalsTyped_ = -1;
}

// Saturates instead of wrapping, so an oversized entry cannot turn into a small frequency before
// the callers clamp it. The factor must not be zero.
void FrequencyViewModel::ScaleValue(uint64_t factor) {
    const uint64_t value = keyPadFrequency_;
    const uint64_t limit = std::numeric_limits<uint64_t>::max() / factor;
    SetKeyPadFrequency(value > limit ? std::numeric_limits<uint64_t>::max() : value * factor);
}

// Typing 7, 1, dot, 5 gives 7,000, then 7,000 * 10 + 1,000 = 71,000, then 71,500 Hz. Whole digits
// shift the value and add thousands; decimals add 100, 10 and 1 hertz steps without shifting.
void FrequencyViewModel::KeypadDigit(int digit) {
    if (digit < 0 || digit > 9) {
        return;
    }
    const auto d = static_cast<uint64_t>(digit);
    bool ended = false;
    if (editModeEnabled_ && digitsPosition_ < 0) {
        ++decimalsTyped_;
    }
    if (!editModeEnabled_) {
        decimalsTyped_ = -1;
        const IRadioDeviceController* c = LiveController();
        previousDeviceTunedFrequency_ = c ? c->DeviceTunedFrequency() : 0;
        SetEditModeEnabled(true);
        digitsPosition_ = 0;
        SetKeyPadFrequency(d * 1000);
    } else {
        if (digitsPosition_ > 0) {
            ScaleValue(static_cast<uint64_t>(digitsPosition_));
        }
        if (d != 0) {
            const uint64_t step = digitsPosition_ > 0 ? 1000 : static_cast<uint64_t>(-digitsPosition_);
            SetKeyPadFrequency(keyPadFrequency_ + d * step);
        }
        if (keyPadFrequency_ > MaxFrequency) {
            SetKeyPadFrequency(MaxFrequency);
            LeaveEditMode();
            TuneTo(MaxFrequency);
            ClearValue();
            ended = true;
        }
    }
    digitsPosition_ = digitsPosition_ >= 0 ? 10 : digitsPosition_ / 10;
    // After the dot the position runs -100, -10, -1, 0. Zero means the hertz digit is in and
    // nothing finer can follow, so the entry tunes without Enter.
    if (digitsPosition_ == 0 && editModeEnabled_ && !ended) {
        LeaveEditMode();
        TuneTo(keyPadFrequency_);
        ClearValue();
    }
    // Raised even when the value stands still: a decimal 0 changes the text from 7. to 7.0 but not
    // the frequency.
    RaisePropertyChanged("KeyPadReadOut");
}

void FrequencyViewModel::KeypadAction(KeypadActionType action) {
    if (!editModeEnabled_) {
        return;
    }
    switch (action) {
        case KeypadActionType::Enter:
            // Tuning has to precede ClearValue, which zeroes the typed value.
            TuneTo(std::min(keyPadFrequency_, MaxFrequency));
            LeaveEditMode();
            ClearValue();
            break;
        case KeypadActionType::Clear:
            TuneTo(previousDeviceTunedFrequency_);
            LeaveEditMode();
            ClearValue();
            break;
        case KeypadActionType::kHz:
            if (keyPadFrequency_ > MaxFrequency) {
                SetKeyPadFrequency(MaxFrequency);
            }
            LeaveEditMode();
            TuneTo(keyPadFrequency_);
            ClearValue();
            break;
        case KeypadActionType::MHz:
            // The entry is already scaled as kilohertz, so 7.1 is held as 7,100 and one more
            // factor of 1,000 makes it 7,100,000 Hz.
            ScaleValue(1000);
            if (keyPadFrequency_ > MaxFrequency) {
                SetKeyPadFrequency(MaxFrequency);
            }
            TuneTo(keyPadFrequency_);
            LeaveEditMode();
            ClearValue();
            break;
        case KeypadActionType::Dot:
            // A second dot is ignored, since the position is negative by then. A dot cannot open
            // an entry either; a digit must come first.
            if (digitsPosition_ >= 0) {
                digitsPosition_ = -100;
                decimalsTyped_ = 0;
            }
            break;
    }
    RaisePropertyChanged("KeyPadReadOut");
}

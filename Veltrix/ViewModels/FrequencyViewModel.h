#pragma once

#include <QPointer>

#include <cstdint>
#include <string>

#include "Veltrix.Shared/Event.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IRadioDeviceController;

// The keypad's fifteen commands, as X(name of the command, what it runs).
// clang-format off
#define FREQUENCY_KEYPAD_COMMANDS(X) \
    X(KeypadOneCommand, KeypadDigit(1)) \
    X(KeypadTwoCommand, KeypadDigit(2)) \
    X(KeypadThreeCommand, KeypadDigit(3)) \
    X(KeypadFourCommand, KeypadDigit(4)) \
    X(KeypadFiveCommand, KeypadDigit(5)) \
    X(KeypadSixCommand, KeypadDigit(6)) \
    X(KeypadSevenCommand, KeypadDigit(7)) \
    X(KeypadEightCommand, KeypadDigit(8)) \
    X(KeypadNineCommand, KeypadDigit(9)) \
    X(KeypadZeroCommand, KeypadDigit(0)) \
    X(KeypadEnterCommand, KeypadAction(KeypadActionType::Enter)) \
    X(KeypadClearCommand, KeypadAction(KeypadActionType::Clear)) \
    X(KeypadkHzCommand, KeypadAction(KeypadActionType::kHz)) \
    X(KeypadMHzCommand, KeypadAction(KeypadActionType::MHz)) \
    X(KeypadDotCommand, KeypadAction(KeypadActionType::Dot))
// clang-format on

#define FVM_Q_PROPERTY_COMMAND(Name, Run) Q_PROPERTY(Command* Name READ Name CONSTANT)

// The calculator-style keypad of a receiver pane. Digits are kilohertz; after the point up to three
// digits give hundreds, tens and units of hertz. Enter, kHz and MHz (which first multiplies by
// 1000), the third decimal digit or passing 2 GHz tune the pane's receiver; Clear returns it to the
// frequency it had when typing began.
class FrequencyViewModel : public ObservableObject {
    Q_OBJECT
    Q_PROPERTY(
        quint64 KeyPadFrequency READ KeyPadFrequency WRITE SetKeyPadFrequency NOTIFY KeyPadFrequencyChanged)
    Q_PROPERTY(
        bool EditModeEnabled READ EditModeEnabled WRITE SetEditModeEnabled NOTIFY EditModeEnabledChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    // The entry as typed, with the decimals typed so far ("99.2"), digits grouped as the user's
    // locale groups them; "0" while nothing is typed. It carries no unit: the key that ends the
    // entry chooses it (Enter and kHz take kilohertz, MHz megahertz).
    Q_PROPERTY(QString KeyPadReadOut READ KeyPadReadOut NOTIFY KeyPadReadOutChanged)
    // Under the read-out: what the typed number can become ("99.2 kHz or 99.2 MHz").
    Q_PROPERTY(QString KeyPadUnitHint READ KeyPadUnitHint NOTIFY KeyPadReadOutChanged)
    FREQUENCY_KEYPAD_COMMANDS(FVM_Q_PROPERTY_COMMAND)

public:
    enum class KeypadActionType : int32_t { Enter = 0, Clear = 1, kHz = 2, MHz = 3, Dot = 4 };
    static constexpr uint64_t MaxFrequency = 2'000'000'000;

    // The controller may be destroyed before the keypad (a closed additional-receiver pane).
    explicit FrequencyViewModel(IRadioDeviceController* controller, QObject* parent = nullptr);
    ~FrequencyViewModel() override;
    FrequencyViewModel(const FrequencyViewModel&) = delete;
    FrequencyViewModel& operator=(const FrequencyViewModel&) = delete;

    quint64 KeyPadFrequency() const { return keyPadFrequency_; }
    void SetKeyPadFrequency(quint64 value);
    bool EditModeEnabled() const { return editModeEnabled_; }
    void SetEditModeEnabled(bool value);
    bool Started() const;
    QString KeyPadReadOut() const;
    QString KeyPadUnitHint() const;

#define FVM_DECLARE_COMMAND(Name, Run) \
    Command* Name() const {            \
        return Name##_;                \
    }
    FREQUENCY_KEYPAD_COMMANDS(FVM_DECLARE_COMMAND)
#undef FVM_DECLARE_COMMAND

    void KeypadDigit(int digit);
    void KeypadAction(KeypadActionType action);

signals:
    void KeyPadFrequencyChanged();
    void EditModeEnabledChanged();
    void StartedChanged();
    void KeyPadReadOutChanged();

private:
    IRadioDeviceController* LiveController() const;
    void TuneTo(uint64_t frequency);
    void LeaveEditMode();
    void ClearValue();
    // Multiplies without wrapping: a product past the limit only has to stay past it.
    void ScaleValue(uint64_t factor);

    IRadioDeviceController* controller_ = nullptr;
    QPointer<QObject> controllerLife_;
    bool controllerFollowed_ = false;
    Event<>::Token propertyToken_ = 0;
    uint64_t keyPadFrequency_ = 0;
    uint64_t previousDeviceTunedFrequency_ = 0;
    int32_t digitsPosition_ = 0;
    // Digits typed after the point; -1 while no point was typed.
    int decimalsTyped_ = -1;
    bool editModeEnabled_ = false;

#define FVM_COMMAND_FIELD(Name, Run) Command* Name##_ = nullptr;
    FREQUENCY_KEYPAD_COMMANDS(FVM_COMMAND_FIELD)
#undef FVM_COMMAND_FIELD
};

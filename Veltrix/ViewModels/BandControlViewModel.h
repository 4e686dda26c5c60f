#pragma once

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

#include "Veltrix.Shared/Event.h"
#include "Veltrix.Shared/IARU.h"
#include "Veltrix/ViewModels/BandTable.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IGlobalSettingsProvider;
class IRadioDeviceController;

// The fifteen band buttons, as X(index).
// clang-format off
#define BAND_CONTROL_BUTTONS(X) \
    X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14)
// clang-format on

// One button's four properties: one family of setters that each store one array element and raise
// its own name. "Visable" is the name the views bind to.
#define BCV_Q_PROPERTIES(N)                                                                                  \
    Q_PROPERTY(                                                                                              \
        QString Button##N##Text READ Button##N##Text WRITE SetButton##N##Text NOTIFY Button##N##TextChanged) \
    Q_PROPERTY(QString Button##N##AltText READ Button##N##AltText WRITE SetButton##N##AltText NOTIFY         \
                   Button##N##AltTextChanged)                                                                \
    Q_PROPERTY(bool Button##N##Visable READ Button##N##Visable WRITE SetButton##N##Visable NOTIFY            \
                   Button##N##VisableChanged)                                                                \
    Q_PROPERTY(bool Button##N##Checked READ Button##N##Checked WRITE SetButton##N##Checked NOTIFY            \
                   Button##N##CheckedChanged)

// The band selector of a device's main receiver pane: a group list and fifteen buttons over the
// band table for the chosen IARU region. A click frames a band (demodulator, sample rate, centre,
// tuning, a narrowed display and a labelled frame); a second click, a stop, a loss of exclusive
// control or a sample rate chosen elsewhere takes the frame down. Everything goes through the
// pane's controller, on the user-interface thread.
class BandControlViewModel : public ObservableObject {
    Q_OBJECT
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool ButtonsEnabled READ ButtonsEnabled NOTIFY ButtonsEnabledChanged)
    Q_PROPERTY(int SelectedBandGroupIndex READ SelectedBandGroupIndex WRITE SetSelectedBandGroupIndex NOTIFY
                   SelectedBandGroupIndexChanged)
    Q_PROPERTY(int IARURegion READ IARURegionNumber NOTIFY IARURegionChanged)
    Q_PROPERTY(Command* FrameBandCommand READ FrameBandCommand CONSTANT)
    BAND_CONTROL_BUTTONS(BCV_Q_PROPERTIES)

public:
    static constexpr int ButtonCount = 15;
    // The restore rate before any band was framed, and the HDR escape's rate and centre.
    static constexpr double kDefaultSampleRate = 2'000'000.0;
    static constexpr uint64_t kHdrEscapeCentre = 1'000'000;
    static constexpr uint64_t kHdrLimit = 500'000;
    static constexpr uint64_t kHdrBandTop = 2'000'000;

    // The controller may be null (the buttons then stay disabled). It may also be destroyed before
    // the selector: a closed additional-receiver pane's controller goes first.
    BandControlViewModel(IRadioDeviceController* controller, IGlobalSettingsProvider& globalSettings,
                         QObject* parent = nullptr);
    // Over the process's global settings.
    explicit BandControlViewModel(IRadioDeviceController* controller, QObject* parent = nullptr);
    ~BandControlViewModel() override;
    BandControlViewModel(const BandControlViewModel&) = delete;
    BandControlViewModel& operator=(const BandControlViewModel&) = delete;

    bool Started() const;
    bool ButtonsEnabled() const;
    int SelectedBandGroupIndex() const;
    void SetSelectedBandGroupIndex(int value);
    IARU::Region IARURegion() const;
    int IARURegionNumber() const { return static_cast<int>(IARURegion()); }
    Command* FrameBandCommand() const { return frameBandCommand_; }

#define BCV_DECLARE(N)                                              \
    QString Button##N##Text() const {                               \
        return buttonText_[N];                                      \
    }                                                               \
    void SetButton##N##Text(const QString& value) {                 \
        StoreText(buttonText_, N, value, "Button" #N "Text");       \
    }                                                               \
    QString Button##N##AltText() const {                            \
        return buttonAltText_[N];                                   \
    }                                                               \
    void SetButton##N##AltText(const QString& value) {              \
        StoreText(buttonAltText_, N, value, "Button" #N "AltText"); \
    }                                                               \
    bool Button##N##Visable() const {                               \
        return buttonVisible_[N];                                   \
    }                                                               \
    void SetButton##N##Visable(bool value) {                        \
        StoreFlag(buttonVisible_, N, value, "Button" #N "Visable"); \
    }                                                               \
    bool Button##N##Checked() const {                               \
        return buttonChecked_[N];                                   \
    }                                                               \
    void SetButton##N##Checked(bool value) {                        \
        StoreFlag(buttonChecked_, N, value, "Button" #N "Checked"); \
    }
    BAND_CONTROL_BUTTONS(BCV_DECLARE)
#undef BCV_DECLARE

    // The operations the views and the controller's requests drive.
    void BandGroupIndexChanged();
    void UpdateButton(int index, const QString& text, bool visible, bool checked, const QString& altText);
    void ClearRestOfButtons(int first);
    void FrameBand(const QString& bandName);
    void EnableBandFrame(const std::string& bandName, uint64_t start, uint64_t bandwidth, uint64_t hdrCentre,
                         double sampleRate);
    void DisableBandFrame();
    void Reset();

    // For tests: the selector's own table and state.
    const band_table::Rows& Bands() const {
        return bands_;
    }
    double LastSampleRate() const {
        return lastSampleRate_;
    }
    bool BandFrameEnabled() const {
        return bandFrameEnabled_;
    }

signals:
    void StartedChanged();
    void ButtonsEnabledChanged();
    void SelectedBandGroupIndexChanged();
    void IARURegionChanged();
#define BCV_SIGNALS(N)                \
    void Button##N##TextChanged();    \
    void Button##N##AltTextChanged(); \
    void Button##N##VisableChanged(); \
    void Button##N##CheckedChanged();
    BAND_CONTROL_BUTTONS(BCV_SIGNALS)
#undef BCV_SIGNALS

private:
    using Texts = std::array<QString, ButtonCount>;
    using Flags = std::array<bool, ButtonCount>;

    // The controller while it lives; null once it is gone.
    IRadioDeviceController* LiveController() const;
    bool IsOffered(const Band& band) const;
    void StoreText(Texts& texts, int index, const QString& value, const char* name);
    void StoreFlag(Flags& flags, int index, bool value, const char* name);
    void OnControllerPropertyChanged(const std::string& name);
    void OnRequestDisableBandFraming();
    void OnRequestBandFraming(const std::string& bandName);
    void Unsubscribe();

    IRadioDeviceController* controller_ = nullptr;
    QPointer<QObject> controllerLife_;
    bool controllerFollowed_ = false;
    IGlobalSettingsProvider& globalSettings_;
    band_table::Rows bands_;
    Texts buttonText_;
    Texts buttonAltText_;
    Flags buttonVisible_{};
    Flags buttonChecked_{};
    double lastSampleRate_ = kDefaultSampleRate;
    bool bandFrameEnabled_ = false;
    bool configuringBandFrame_ = false;
    Command* frameBandCommand_ = nullptr;

    Event<>::Token propertyToken_ = 0;
    Event<>::Token disableRequestToken_ = 0;
    Event<>::Token framingRequestToken_ = 0;
    Event<>::Token globalSettingsToken_ = 0;
};

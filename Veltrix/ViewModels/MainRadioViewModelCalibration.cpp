// The frequency-correction calibration: the correction measured from the SAM carrier offset.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include "Veltrix/Controllers/RadioDeviceController.h"

namespace {

// Measures how far the SAM carrier sits from the tuned frequency and turns that into the device's
// ppm correction. The trigger saves and zeroes the current correction, then starts a timer and the
// offset reports. The reports only update shared fields; the timer tick reads them and decides
// whether to finish, wait or give up. Both endings stop the timer, clear the pending flag and
// switch the reports off.
constexpr int kPpmCalibrationReports = 5;
constexpr int kPpmCalibrationTicks = 7;

}  // namespace

// --- frequency-correction calibration ---

uint64_t MainRadioViewModel::CalibrationTunedFrequency() const {
    return controller_ ? controller_->DeviceTunedFrequency() : 0;
}

void MainRadioViewModel::SetReportSamOffset(bool enable) {
    controller_->SetReportSamOffsetEnable(enable);
}

void MainRadioViewModel::TriggerPpmCalibration() {
    // A second trigger would take the zeroed correction as the one to restore.
    if (!controller_ || ppmCalibrationPending_ || controller_->Demodulator() != ::Demodulator::SAM ||
        CalibrationTunedFrequency() == 0) {
        return;
    }
    // Holds a ppm correction despite its name. It must be read before the device is zeroed below,
    // since an aborted run restores it.
    ppmCalibrationPreviousSamOffset_ = controller_->DevicePpmCorrection();
    if (auto* device = DevicePath()) {
        device->UpdateDevicePpmCorrection(0);
    }
    ppmCalibrationSamOffset_ = 0;
    ppmCalibrationCounter_ = 0;
    ppmCalibrationTimerEvents_ = 0;
    ppmCalibrationPending_ = true;
    // The timer is kept between runs so that its signal is connected once; a second connection
    // would run the tick handler twice per timeout.
    if (!ppmCalibrationTimer_) {
        ppmCalibrationTimer_ = std::make_unique<QTimer>();
        QObject::connect(ppmCalibrationTimer_.get(), &QTimer::timeout, this,
                         [this] { PpmCalibrationTimer_Tick(); });
    }
    ppmCalibrationTimer_->setInterval(calibrationInterval_);
    RaisePropertyChanged("PpmCalibrationPending");
    ppmCalibrationTimer_->start();
    SetReportSamOffset(true);
}

void MainRadioViewModel::RadioDeviceController_OnSamOffsetAvailable(float offset) {
    // Each report replaces the last, so the result rests on the newest offset and not on an
    // average.
    ppmCalibrationSamOffset_ = static_cast<double>(offset);
    ++ppmCalibrationCounter_;
}

void MainRadioViewModel::PpmCalibrationTimer_Tick() {
    if (!ppmCalibrationPending_) {
        return;
    }
    // Reports are checked before ticks are counted, so a fifth report seen on the seventh tick
    // still completes the run.
    if (ppmCalibrationCounter_ >= kPpmCalibrationReports) {
        PpmCalibrationComplete();
        return;
    }
    if (++ppmCalibrationTimerEvents_ >= kPpmCalibrationTicks) {
        PpmCalibrationAborted();
    }
}

void MainRadioViewModel::PpmCalibrationComplete() {
    ppmCalibrationTimer_->stop();
    ppmCalibrationPending_ = false;
    SetReportSamOffset(false);
    const uint64_t tuned = CalibrationTunedFrequency();
    if (auto* device = DevicePath(); device && tuned != 0) {
        // The offset is divided by the tuned frequency in millions, with the sign reversed: an
        // offset of 290 at 145'000'000 gives 290 / -145 = -2 ppm.
        const double ppm = ppmCalibrationSamOffset_ / ((static_cast<double>(tuned) / 1'000'000.0) * -1.0);
        device->UpdateDevicePpmCorrection(ppm);
    }
    RaisePropertyChanged("PpmCalibrationPending");
}

void MainRadioViewModel::PpmCalibrationAborted() {
    ppmCalibrationTimer_->stop();
    ppmCalibrationPending_ = false;
    SetReportSamOffset(false);
    if (auto* device = DevicePath()) {
        device->UpdateDevicePpmCorrection(ppmCalibrationPreviousSamOffset_);
    }
    RaisePropertyChanged("PpmCalibrationPending");
}

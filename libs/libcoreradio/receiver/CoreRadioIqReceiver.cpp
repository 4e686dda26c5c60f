/*
 * Runs the signal chain of one receiver. Producers put complex sample blocks into a FIFO. The
 * worker thread takes them one at a time, halves their rate, removes noise and notches, and sends
 * them through the selected demodulator to the audio sink, or out as raw samples. Configure only
 * records values and raises atomic flags, which the worker takes between blocks, so filters and
 * demodulators are not rebuilt under a running block. Start sizes the FIFO from the recorded
 * configuration, hence Configure comes first, and a changed block length reaches the FIFO only
 * after Stop and Start.
 */
#include "receiver/CoreRadioIqReceiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "dsp/CoreRadioIqMeasureSignal.h"
#include "interfaces/CoreRadioCallbackInvoke.h"

namespace {

// Largest number of extra half-band stages Configure accepts.
constexpr uint32_t kMaxExtraStages = CoreRadioFirDecimatorComplex::kMaxStages;

// The modes listed here yield one audio channel and share RunMonoMode. For any other value Process
// looks for Wfm or RawIq, and an unknown one is not demodulated at all, though its power can still
// be measured.
bool IsMonoAudioMode(uint32_t demodulator) {
    switch (demodulator) {
        case ICoreRadioReceiver::Am:
        case ICoreRadioReceiver::Usb:
        case ICoreRadioReceiver::Lsb:
        case ICoreRadioReceiver::Nfm:
        case ICoreRadioReceiver::Cw:
        case ICoreRadioReceiver::Sam:
            return true;
        default:
            return false;
    }
}

// Reconfigure calls this for Usb, Lsb and Cw only, so the default branch stands for Cw.
CoreRadioSsbProcessor::Mode SsbModeFor(uint32_t demodulator) {
    switch (demodulator) {
        case ICoreRadioReceiver::Usb:
            return CoreRadioSsbProcessor::ModeUsb;
        case ICoreRadioReceiver::Lsb:
            return CoreRadioSsbProcessor::ModeLsb;
        default:
            return CoreRadioSsbProcessor::ModeCw;
    }
}

}  // namespace

// Wires the spectra, the processors and the device reports to the callback members. Every lambda
// captures this, so the destructor has to stop the worker before the members go.
CoreRadioIqReceiver::CoreRadioIqReceiver(ICoreRadioReceiverAudioSink& sink, receiverid_t receiverId,
                                         audioinput_t audioInputId)
    : ICoreRadioReceiver(sink, receiverId, audioInputId), CoreRadioWorkerThread("CoreRadioIqReceiver") {
    // Rows of the three spectra go to the directors; the audio and multiplex rows only with their
    // upper half (the positive frequencies of a real signal).
    _auxFft.SetCallback([this](unsigned char* line, unsigned int width) {
        // The callback member is read when a row arrives, not here, so one that is set later needs
        // no new wiring.
        CoreRadioInvokeCallback(_displayFftCallback, _receiverId, static_cast<void*>(line), width);
    });
    _audioFft.SetCallback([this](unsigned char* line, unsigned int width) {
        if (line != nullptr && width >= 2) {
            // A row of 2048 values is passed on from index 1023 with a length of 1024, so the last
            // value is left out. The width test above keeps width / 2 - 1 from pointing in front
            // of the row, as it would for a width of 0 or 1.
            CoreRadioInvokeCallback(_audioFftCallback, _receiverId, static_cast<void*>(line + width / 2 - 1),
                                    width / 2);
        }
    });
    _mpxFft.SetCallback([this](unsigned char* line, unsigned int width) {
        if (line != nullptr && width >= 2) {
            CoreRadioInvokeCallback(_mpxFftCallback, _receiverId, static_cast<void*>(line + width / 2 - 1),
                                    width / 2);
        }
    });

    // Reports of the processors.
    _wfm.SetRdsConstellationFunction(
        [this](CoreRadioBuffer<complex_t>& points, uint32_t count) { OnRdsConstellation(points, count); });
    _wfm.SetRdsUpdateFunction([this](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                                     const std::string& ps, const std::string& rt, const std::string& pty,
                                     bool flag) { OnRdsUpdate(type, pi, ps, rt, pty, flag); });
    _sam.SetOffsetCallback(
        [this](float hz) { CoreRadioInvokeCallback(_samOffsetCallback, _receiverId, hz); });

    // The device's reports, forwarded to the directors.
    _gainForward = [this](float gain, uint32_t value) {
        CoreRadioInvokeCallback(_gainCallback, _receiverId, gain, value);
    };
    _overloadForward = [this](bool overload) {
        CoreRadioInvokeCallback(_overloadCallback, _receiverId, overload);
    };
    _hdrModeForward = [this](bool enabled) {
        CoreRadioInvokeCallback(_hdrModeCallback, _receiverId, enabled);
    };
    _playbackStatsForward = [this](uint32_t value1, uint32_t value2, bool flag) {
        CoreRadioInvokeCallback(_playbackStatsCallback, _receiverId, value1, value2, flag);
    };

    // Starting ranges, row rates and sizes of the spectra. Their sample rates follow later, from
    // Start and, for the auxiliary one, also from Configure.
    _auxFft.SetBottomLevel(-145);
    _auxFft.SetTopLevel(-20);
    _auxFft.SetFftPerSecond(25);
    _auxFft.SetFftSize(1024);
    _audioFft.SetBottomLevel(-80);
    _audioFft.SetTopLevel(0);
    _audioFft.SetFftPerSecond(25);
    _audioFft.SetFftSize(2048);
    _mpxFft.SetBottomLevel(-70);
    _mpxFft.SetTopLevel(0);
    _mpxFft.SetFftPerSecond(15);
    _mpxFft.SetFftSize(4096);

    // All five processors share one tap, but only the one selected runs for a block, so the
    // auxiliary spectrum is fed by the current mode alone.
    const auto tap = [this](CoreRadioBuffer<complex_t>& block) { OnSelectionFilterOutput(block); };
    _wfm.SetSelectionFilterTap(tap);
    _ssb.SetSelectionFilterTap(tap);
    _am.SetSelectionFilterTap(tap);
    _sam.SetSelectionFilterTap(tap);
    _nfm.SetSelectionFilterTap(tap);
    _wfm.SetMultiplexTap([this](CoreRadioBuffer<float>& samples) { OnMultiplexSamples(samples); });
}

// Tears down in the order of use: first the worker, which runs the chain, then the callbacks, and
// last the buffers the chain wrote to.
CoreRadioIqReceiver::~CoreRadioIqReceiver() {
    Stop();
    // Nothing may call back into this object once its members start to go.
    _wfm.SetRdsConstellationFunction({});
    _wfm.SetRdsUpdateFunction({});
    _wfm.SetMultiplexTap({});
    // Stop returns early when the worker is not running, without reaching the spectra, so they are
    // stopped here in any case.
    _auxFft.Stop();
    _audioFft.Stop();
    _mpxFft.Stop();
    _auxFft.SetCallback({});
    _audioFft.SetCallback({});
    _mpxFft.SetCallback({});
    _notches.FreeNotches();
    _resampledLeft.Free();
    _resampledRight.Free();
    _rawOutput.Free();
    _fifo.Deactivate();
}

// Returns the samples in bufferMs milliseconds, rounded up to a multiple of 8 that is strictly
// larger than the count: 2000000 Hz and 20 ms give 40000, which becomes 40008. A result of 0 means
// the values are unusable, and Configure then refuses them.
uint32_t CoreRadioIqReceiver::CalculateBlockLength(double rate, uint32_t bufferMs) {
    if (!std::isfinite(rate) || rate <= 0.0) {
        return 0;
    }
    const double n = std::trunc(rate / 1000.0 * static_cast<double>(bufferMs));
    // Written as a negated "less than" so that a value that is not a number would be refused too.
    // A product that overflows to infinity ends here, before the cast to 32 bits, which could not
    // represent it.
    if (!(n < static_cast<double>(kMaxBlockLength))) {
        return 0;
    }
    // Adding 8 before clearing the low three bits moves even an exact multiple up: 480 becomes 488
    // and 0 becomes 8. That can pass the limit, so the length is tested once more below.
    const uint32_t length = (static_cast<uint32_t>(n) + 8u) & ~7u;
    return length > kMaxBlockLength ? 0 : length;
}

// ---- lifecycle -----------------------------------------------------------------------------------

bool CoreRadioIqReceiver::Start() {
    // Start, Stop and Configure hold this mutex throughout their changes, so they never
    // interleave. Starting a running receiver succeeds and leaves its FIFO as it is.
    std::lock_guard<std::mutex> control(_controlMutex);
    if (IsWorkerThreadRunning()) {
        return true;
    }
    ChannelConfig config;
    {
        // A copy is taken so that the configuration is not locked while the FIFO allocates its
        // buffers.
        std::lock_guard<std::mutex> lock(_configMutex);
        config = _config;
    }
    // Samples queued before a stop are discarded: the FIFO starts empty with buffers of the
    // current block length.
    _fifo.Deactivate();
    {
        // Held so that no producer is inside Put while the buffers are replaced. The FIFO is
        // deactivated before this lock and not under it, because a producer in a blocking Put
        // holds the same mutex.
        std::lock_guard<std::mutex> input(_inputMutex);
        try {
            _fifo.Reset(config.blocking ? kBlockingBufferCount : kBufferCount, config.blockLength);
        } catch (const std::bad_alloc&) {
            // Running out of memory is reported as a failed start, with no worker running.
            return false;
        }
        // Remembers what the FIFO was built with. Producers use this flag and not the configured
        // one, so a later Configure cannot change the way they put samples into the existing FIFO,
        // and IsRunningOnStaleInput compares both values with the configuration.
        _fifoBlocking.store(config.blocking, std::memory_order_release);
        _fifoBlockLength = config.blockLength;
    }
    if (!StartWorkerThread()) {
        _fifo.Deactivate();
        return false;
    }
    // The multiplex samples come at the channel rate, before audio decimation, while the audio
    // spectrum sees what the sink gets and so runs at the audio rate.
    _auxFft.SetInputSampleRate(config.channelRate, config.bufferMs);
    _audioFft.SetInputSampleRate(config.audioRate, config.bufferMs);
    _mpxFft.SetInputSampleRate(config.channelRate, config.bufferMs);
    if (_auxFftEnabled.load(std::memory_order_acquire)) {
        _auxFft.Start();
    }
    if (_audioFftEnabled.load(std::memory_order_acquire)) {
        _audioFft.Start();
    }
    if (_mpxFftEnabled.load(std::memory_order_acquire)) {
        _mpxFft.Start();
    }
    return true;
}

bool CoreRadioIqReceiver::Stop() {
    std::lock_guard<std::mutex> control(_controlMutex);
    if (!IsWorkerThreadRunning()) {
        return true;
    }
    // The worker feeds the spectra, so it is stopped before them.
    StopWorkerThread();
    _auxFft.Stop();
    _audioFft.Stop();
    _mpxFft.Stop();
    return true;
}

bool CoreRadioIqReceiver::IsStarted() {
    return IsWorkerThreadRunning();
}

// Tells whether the FIFO no longer fits the configuration. The worker takes new rates and filters
// at its next block, but buffer size and blocking mode are fixed by Start, so going from 40008 to
// 80008 samples needs a Stop and Start. A new audio rate alone does not.
bool CoreRadioIqReceiver::IsRunningOnStaleInput() {
    std::lock_guard<std::mutex> control(_controlMutex);
    if (!IsWorkerThreadRunning()) {
        return false;
    }
    // Taken after _controlMutex, the same order as in Start and Configure. _fifoBlockLength is
    // written under _controlMutex as well, so it needs no further lock here.
    std::lock_guard<std::mutex> lock(_configMutex);
    return _config.blockLength != _fifoBlockLength ||
           _config.blocking != _fifoBlocking.load(std::memory_order_acquire);
}

void CoreRadioIqReceiver::SignalWorkerThread() {
    // A deactivated FIFO gives the worker no buffer, and WorkerThreadLoop leaves on the null
    // pointer from Take.
    _fifo.Deactivate();
}

// Records a new configuration for the worker. Values that cannot be used are ignored without a
// report, and the previous configuration stays in force. A display bandwidth of 0 is accepted; the
// signal-to-noise ratio is then reported as 0.
void CoreRadioIqReceiver::Configure(double displayBandwidth, double inputSampleRate, double audioSampleRate,
                                    uint32_t bufferMs, uint32_t extraStages, bool blockingInput) {
    if (!std::isfinite(inputSampleRate) || inputSampleRate <= 0.0 || !std::isfinite(audioSampleRate) ||
        audioSampleRate <= 0.0 || !std::isfinite(displayBandwidth) || displayBandwidth < 0.0 ||
        extraStages > kMaxExtraStages) {
        return;
    }
    const uint32_t blockLength = CalculateBlockLength(inputSampleRate, bufferMs);
    // At least one sample must be left after the extra halvings: 40008 samples and 3 stages leave
    // 5001, but 8 samples and 4 stages leave none and are refused.
    if (blockLength == 0 || (blockLength >> extraStages) == 0) {
        return;
    }
    // Each stage halves the rate, so the exponent is lowered by the stage count: 2000000 Hz with 3
    // stages gives 250000 Hz.
    const double channelRate = std::ldexp(inputSampleRate, -static_cast<int>(extraStages));
    {
        std::lock_guard<std::mutex> control(_controlMutex);
        {
            std::lock_guard<std::mutex> lock(_configMutex);
            _config.displayBandwidth = displayBandwidth;
            _config.inputRate = inputSampleRate;
            _config.channelRate = channelRate;
            _config.audioRate = audioSampleRate;
            _config.bufferMs = bufferMs;
            _config.stages = extraStages;
            _config.blockLength = blockLength;
            _config.blocking = blockingInput;
        }
        _displayBandwidth.store(displayBandwidth, std::memory_order_release);
        _audioRate.store(audioSampleRate, std::memory_order_release);
        _channelRate.store(channelRate, std::memory_order_release);
        _auxFft.SetInputSampleRate(channelRate, bufferMs);
    }
    // The worker applies the configuration before its next block and rebuilds everything for it.
    _notches.RequestRebuild();
    // The flags are raised after the values are stored, and _reconfigureRequested last, so a
    // worker that sees it also sees the full rebuild asked for. If the worker has just passed
    // ApplyPendingSettings, _configurePending stays raised and the next block is rebuilt for the
    // new rates.
    _fullRebuild.store(true, std::memory_order_release);
    _configurePending.store(true, std::memory_order_release);
    _reconfigureRequested.store(true, std::memory_order_release);
}

// ---- input ---------------------------------------------------------------------------------------

void CoreRadioIqReceiver::OnIqReady(CoreRadioBuffer<complex_t>& samples) {
    // The FIFO counts in 32 bits, so a longer block is cut to the largest such count and not
    // wrapped to a small one.
    const uint64_t n = std::min<uint64_t>(samples.length, std::numeric_limits<uint32_t>::max());
    OnIqReady(samples.data, static_cast<uint32_t>(n));
}

void CoreRadioIqReceiver::OnIqReady(CoreRadioSharedBuffer<complex_t>& samples) {
    OnIqReady(samples.data, samples.length);
}

// The other OnIqReady overloads end here. Samples that arrive while the worker is not running are
// dropped.
void CoreRadioIqReceiver::OnIqReady(complex_t* samples, uint32_t count) {
    if (samples == nullptr || count == 0 || !IsWorkerThreadRunning()) {
        return;
    }
    // Keeps producers from overlapping each other and Start from replacing the FIFO's buffers
    // meanwhile.
    std::lock_guard<std::mutex> input(_inputMutex);
    _fifo.Put(samples, count, _fifoBlocking.load(std::memory_order_acquire));
}

// Hands over a whole block by exchanging buffers where the length fits in 32 bits; longer blocks
// take the OnIqReady path, which shortens them.
void CoreRadioIqReceiver::OnIqBlockReady(CoreRadioBuffer<complex_t>& samples) {
    if (samples.data == nullptr || samples.length == 0 || !IsWorkerThreadRunning()) {
        return;
    }
    if (samples.length > std::numeric_limits<uint32_t>::max()) {
        OnIqReady(samples);
        return;
    }
    std::lock_guard<std::mutex> input(_inputMutex);
    // The FIFO gets the address of the caller's pointer and may replace it, so after this call
    // samples.data can refer to another buffer and must be read anew.
    _fifo.PutExchange(&samples.data, static_cast<uint32_t>(samples.length),
                      _fifoBlocking.load(std::memory_order_acquire));
}

// ---- worker loop -------------------------------------------------------------------------------

void CoreRadioIqReceiver::WorkerThreadLoop() {
    while (IsWorkerThreadRunning()) {
        CoreRadioSharedBuffer<complex_t>* buffer = _fifo.Take();
        if (buffer == nullptr) {
            break;
        }
        // The stop may have come while Take was waiting. The buffer still has to go back to the
        // FIFO, only without being processed.
        if (!IsWorkerThreadRunning()) {
            buffer->GiveBack();
            break;
        }
        // Take the block out and give the buffer back at once, so the producer never waits for
        // the chain. The extra decimation reads the buffer itself, which spares a copy of the
        // block at its full rate.
        const uint32_t n = buffer->length;
        // Room for the block at its full rate, although fewer samples come out: the decimator
        // requires an output as long as its input.
        _work.SetLength(n);
        // Must come before the decimator runs, because a pending configuration rebuilds its
        // stages, and this block should already pass through the new ones.
        const bool configured = ApplyPendingSettings();
        CoreRadioBuffer<complex_t> block = _work.Buffer();
        // The view is shortened to what the stages leave, while _work keeps its full length: 40008
        // samples become 5001 after 3 stages.
        block.length = _decimator.Execute(buffer->data, n, _work.Data());
        buffer->GiveBack();
        ProcessBlock(block, configured);
        {
            // Counted under the mutex so that a thread that tests the count and then waits on
            // _progress cannot miss the change in between.
            std::lock_guard<std::mutex> lock(_progressMutex);
            ++_processedBlocks;
        }
        _progress.notify_all();
    }
}

bool CoreRadioIqReceiver::ApplyPendingSettings() {
    // The flag is cleared before the configuration is read. A Configure that arrives in between
    // raises it again, and the next block applies it.
    const bool configured = _configurePending.exchange(false, std::memory_order_acq_rel);
    if (configured) {
        ApplyConfiguration();
    }
    // AGC settings need no rebuild, so they are taken over on their own, between two blocks.
    if (_agcSettingsChanged.exchange(false, std::memory_order_acq_rel)) {
        ApplyAgcSettings();
    }
    return configured;
}

void CoreRadioIqReceiver::ProcessBlock(CoreRadioBuffer<complex_t>& block, bool configured) {
    // 1. The extra decimation has already been run as the block was taken in.
    const uint32_t count = static_cast<uint32_t>(block.length);
    // 2. Narrowband blanker.
    if (_blankerEnabled.load(std::memory_order_acquire)) {
        _blanker.Execute(block.data, count, _blankerThreshold.load(std::memory_order_acquire));
    }
    // 3. Notches (the bank rebuilds them first when asked to, under its own mutex).
    _notches.Process(block.data, count);
    // 4. The channel before the selection filter, when the display asks for it.
    if (_auxFftEnabled.load(std::memory_order_acquire) && _auxPreFilter.load(std::memory_order_acquire)) {
        // OnSelectionFilterOutput tests the same setting the other way round and feeds this
        // spectrum with the filtered channel instead.
        _auxFft.OnIqReady(block.data, count);
    }
    Process(block, configured);
}

void CoreRadioIqReceiver::ApplyConfiguration() {
    {
        // _active is the worker's own copy. The rest of the chain reads the rates from it without
        // a lock, and they cannot change in the middle of a block.
        std::lock_guard<std::mutex> lock(_configMutex);
        _active = _config;
    }
    // Half a second in channel samples: 250000 Hz gives 125000.
    _powerPeriod = static_cast<uint64_t>(_active.channelRate / 1000.0 * 500.0);
    _blanker.Reset(_active.channelRate);
    if (_noiseReduction.IsInitialised()) {
        _noiseReduction.Rearm();
    }
    _decimator.ConfigureHalfBand(_active.inputRate, _active.stages);
    _notches.SetSampleRate(_active.channelRate);
    ConfigureSelectionFilter();
}

void CoreRadioIqReceiver::ApplyAgcSettings() {
    _agc.SetAttack(_agcAttack.load(std::memory_order_acquire));
    _agc.SetRelease(_agcRelease.load(std::memory_order_acquire));
    _agc.SetHold(_agcHold.load(std::memory_order_acquire));
    _agc.SetMaxGain(_agcMaxGain.load(std::memory_order_acquire));
    const uint32_t reference = _agcRefLevel.load(std::memory_order_acquire);
    // Until a reference level has been set, the AGC keeps the one it has.
    if (reference != kAgcRefLevelUnset) {
        _agc.SetRefLevel(reference);
    }
}

void CoreRadioIqReceiver::Process(CoreRadioBuffer<complex_t>& block, bool configured) {
    // 5. Rebuild. Each flag is taken (and cleared) before the values it covers are read, so a
    // setting that arrives meanwhile raises it again for the next block instead of being lost.
    // A new configuration rebuilds everything.
    if (_reconfigureRequested.exchange(false, std::memory_order_acq_rel) || configured) {
        const bool full = _fullRebuild.exchange(false, std::memory_order_acq_rel) || configured;
        const bool bandwidth = _bandwidthChanged.exchange(false, std::memory_order_acq_rel) || configured;
        Reconfigure(full, bandwidth);
    }

    // The gain correction is kept in the auxiliary spectrum, where OnDeviceGainCorrectionReady
    // stores it, and is read from there even when that spectrum is switched off.
    const float gainCorrection = _auxFft.GetCorrection();
    const uint32_t demodulator = _activeDemodulator;
    if (IsMonoAudioMode(demodulator)) {
        RunMonoMode(demodulator, block, gainCorrection);
    } else if (demodulator == Wfm) {
        RunWfm(block);
    } else if (demodulator == RawIq) {
        ProcessRawIq(block);
        // Raw output does not pass the selection filter, so it takes no part in the power
        // measurement below.
        return;
    }

    // 9. Power measurement, of the block after the selection filter.
    if (_powerMode.load(std::memory_order_acquire) != PowerMeasurementOff && _powerCounter > _powerPeriod) {
        // This block is added again below, so with a period of 125000 and blocks of 5001 samples
        // every 25th block is measured, as 25 * 5001 = 125025 is the first sum above the period.
        _powerCounter = 0;
        MakePowerAndSmeterMeasurement(block, gainCorrection);
    }
    // Counts on while measuring is off, so after a longer pause the first block can be measured at
    // once.
    _powerCounter += block.length;
}

// Brings the selected processor and its filter up to date. A full rebuild follows a new
// configuration or an explicit request and also renews resamplers and limiter; a changed bandwidth
// alone only renews the processor's bandwidth and the selection filter, so the audio stages keep
// their state.
void CoreRadioIqReceiver::Reconfigure(bool fullRebuild, bool bandwidthChanged) {
    // The demodulator changes only with a full rebuild, so the processor that runs has always been
    // configured for the current rate.
    if (fullRebuild) {
        _activeDemodulator = _demodulator.load(std::memory_order_acquire);
    }
    const double fs = _active.channelRate;
    const uint32_t bandwidth = _bandwidth.load(std::memory_order_acquire);
    const uint32_t blockAfterStages = _active.blockLength >> _active.stages;

    switch (_activeDemodulator) {
        case Wfm:
            if (fullRebuild) {
                _wfm.Configure(fs);
                // RunWfm reports only a change against this value, so the first stereo block after
                // a rebuild is reported again.
                _stereo = false;
                // One more than a block's share: the processor carries the samples that do not fill
                // its last decimation step into the next block, which then yields one sample more.
                _maxBlockLength = (blockAfterStages >> _wfm.GetAudioDecimationStages()) + 1;
                _resamplingActive = true;
                // Reads the audio rate and the high cut from _wfm, so it has to follow
                // _wfm.Configure.
                ConfigureWfmResamplers(_maxBlockLength);
                // The selection filter is designed for the channel rate, so a full rebuild always
                // renews it too.
                bandwidthChanged = true;
                _leftLimiter.Configure(fs);
            }
            if (bandwidthChanged) {
                _wfm.SetBandwidth(bandwidth);
                ConfigureSelectionFilter();
            }
            return;
        case Usb:
        case Lsb:
        case Cw:
            if (fullRebuild) {
                _ssb.Configure(fs, SsbModeFor(_activeDemodulator));
                RebuildAudioResamplers();
                _agc.Configure(fs);
                _leftLimiter.Configure(fs);
            }
            if (bandwidthChanged) {
                _ssb.SetBandwidth(bandwidth);
                ConfigureSelectionFilter();
            }
            // Once resampling is on it stays on here: a later rebuild with equal rates still goes
            // through the left converter, which RebuildAudioResamplers sets up on every full
            // rebuild.
            _resamplingActive = _resamplingActive || fs != _active.audioRate;
            _notches.Rebuild();
            ReportStereoOff();
            return;
        case Am:
        case Sam:
            // Here a change of bandwidth also runs the processor's Configure, unlike in the
            // sideband modes, but AGC, limiter and resampler are left alone and carry on without a
            // break.
            if (fullRebuild || bandwidthChanged) {
                if (_activeDemodulator == Am) {
                    _am.SetBandwidth(bandwidth);
                    _am.Configure(fs);
                } else {
                    _sam.SetBandwidth(bandwidth);
                    _sam.Configure(fs);
                }
                ConfigureSelectionFilter();
                if (fullRebuild) {
                    RebuildAudioResamplers();
                    _agc.Configure(fs);
                    _leftLimiter.Configure(fs);
                }
            }
            _resamplingActive = _resamplingActive || fs != _active.audioRate;
            ReportStereoOff();
            return;
        case Nfm:
            // As for AM, but without the AGC, which RunMonoMode does not run for NFM.
            if (fullRebuild || bandwidthChanged) {
                _nfm.SetBandwidth(bandwidth);
                _nfm.Configure(fs);
                ConfigureSelectionFilter();
                if (fullRebuild) {
                    RebuildAudioResamplers();
                    _leftLimiter.Configure(fs);
                }
            }
            _resamplingActive = _resamplingActive || fs != _active.audioRate;
            ReportStereoOff();
            return;
        case RawIq: {
            const double rawRate = _rawResamplerRate.load(std::memory_order_acquire);
            // ProcessRawIq decides by this copy and not by the setting, so a rate that changes
            // later cannot meet a resampler that was not configured for it. 0 means output at the
            // channel rate, without a resampler.
            _activeRawRate = rawRate;
            if (rawRate != 0.0) {
                _maxBlockLength = blockAfterStages;
                const uint32_t maxOutput = _rawResampler.Configure(fs, rawRate, _maxBlockLength, 2);
                // The output buffer only grows, as a larger one serves smaller blocks as well.
                if (_rawOutput.length < maxOutput) {
                    _rawOutput.Resize(maxOutput);
                }
            } else {
                _rawResampler.Release();
            }
            ReportStereoOff();
            return;
        }
        default:
            ReportStereoOff();
            return;
    }
}

void CoreRadioIqReceiver::RebuildAudioResamplers() {
    // The mono demodulators yield one audio sample per channel sample, so the longest audio block
    // is the input block after the extra halvings.
    _maxBlockLength = _active.blockLength >> _active.stages;
    _leftResampler.Configure(_active.channelRate, _active.audioRate, _maxBlockLength);
    // The mono modes deliver the left channel on both sides: a right converter would only be set
    // up and held. WFM makes both its own when it is selected.
    _rightResampler.Release();
}

void CoreRadioIqReceiver::ConfigureSelectionFilter() {
    // Edges of -5000 and 5000 around a centre of 0 give a width of 10000, so the filter is
    // designed with a half-width of 5000 at 0.5.
    const SelectionEdges edges = GetSelectionEdges();
    const double width = static_cast<double>(edges.upper) - static_cast<double>(edges.lower);
    // The pass band runs from lower to upper edge, centred half a hertz above the centre.
    _selectionFilter.DesignBandPass(_active.channelRate, kSelectionFilterTaps, width * 0.5,
                                    static_cast<double>(edges.center) + 0.5);
}

// ---- demodulation --------------------------------------------------------------------------------

void CoreRadioIqReceiver::RunMonoMode(uint32_t demodulator, CoreRadioBuffer<complex_t>& block,
                                      float gainCorrection) {
    // 6. The audio block holds one sample per channel sample.
    _left.SetLength(block.length);
    CoreRadioBuffer<float> left = _left.Buffer();
    // The settings are read once, so one block is treated the same way from start to end even if
    // they change meanwhile.
    const bool agc = _agcEnabled.load(std::memory_order_acquire);
    const bool limiter = _audioLimitersEnabled.load(std::memory_order_acquire);
    const bool filter = _audioFilteringEnabled.load(std::memory_order_acquire);

    // 7. Selection filter, demodulation with squelch, AGC, limiter, audio filter.
    const auto run = [&](auto& processor, bool useAgc, bool forceLimiter) {
        processor.ExecuteSelectionFilter(_selectionFilter, block);
        processor.Execute(block, left, gainCorrection);
        // Read after Execute, which runs the squelch for this block. The audio is not zeroed here;
        // the state travels with it to the sink.
        const bool muted = processor.GetSquelchMuted();
        if (useAgc && agc) {
            _agc.Execute(left);
        }
        if (forceLimiter || limiter) {
            // Comes after the AGC, so that it also limits what the AGC has raised.
            _leftLimiter.Execute(left, 0);
        }
        if (filter) {
            processor.ExecuteAudioFilter(left);
        }
        PerformResampling(left, muted);
    };
    switch (demodulator) {
        case Am:
            run(_am, true, false);
            break;
        case Sam:
            run(_sam, true, false);
            break;
        case Usb:
        case Lsb:
        case Cw:
            run(_ssb, true, false);
            break;
        case Nfm:
            // NFM: no AGC, and the limiter runs whatever the limiter setting.
            run(_nfm, false, true);
            break;
        default:
            break;
    }
}

// Turns one mono channel into interleaved stereo at the audio rate, with noise reduction where
// possible, and delivers it.
void CoreRadioIqReceiver::PerformResampling(CoreRadioBuffer<float>& audio, bool muted) {
    // The noise reduction works at one fixed rate. At any other audio rate it is passed over, even
    // when enabled.
    const bool denoise = _noiseReductionEnabled.load(std::memory_order_acquire) &&
                         _active.audioRate == static_cast<double>(CoreRadioNoiseReduction::kSampleRate);
    if (_resamplingActive) {
        if (!_leftResampler.IsConfigured()) {
            return;
        }
        const uint32_t m = _leftResampler.Execute(audio, _resampledLeft, static_cast<uint32_t>(audio.length));
        // The converter can hold back all of a short block, and then nothing is delivered this
        // time.
        if (m == 0) {
            return;
        }
        // The 64-bit factor keeps the doubled count from overflowing 32 bits.
        _interleaved.SetLength(2ull * m);
        float* out = _interleaved.Data();
        // Each sample goes to both sides: a, b becomes a, a, b, b.
        for (uint32_t k = 0; k < m; ++k) {
            out[2 * k] = _resampledLeft.data[k];
            out[2 * k + 1] = _resampledLeft.data[k];
        }
        if (denoise) {
            _noiseReduction.Execute(out, m);
        }
        DeliverAudio(out, m, muted);
    } else {
        // The channel already runs at the audio rate.
        const uint32_t n = static_cast<uint32_t>(audio.length);
        _interleaved.SetLength(2ull * n);
        float* out = _interleaved.Data();
        for (uint32_t k = 0; k < n; ++k) {
            out[2 * k] = audio.data[k];
            out[2 * k + 1] = audio.data[k];
        }
        if (denoise && n > 0) {
            _noiseReduction.Execute(out, n);
        }
        DeliverAudio(out, n, muted);
    }
}

void CoreRadioIqReceiver::DeliverAudio(float* interleaved, uint32_t frames, bool muted) {
    if (frames > 0) {
        NotifyAudioReady(_receiverId, _audioInputId, interleaved, frames, muted);
    }
    if (_audioFftEnabled.load(std::memory_order_acquire)) {
        // A left and right pair has the layout of one complex sample, so the interleaved audio is
        // passed on without a copy. In mono both parts are equal, and the spectrum is that of a
        // real signal, whose upper half says everything.
        _audioFft.OnIqReady(reinterpret_cast<complex_t*>(interleaved), frames);
    }
}

double CoreRadioIqReceiver::WfmAudioTopHz() const {
    // The audio band-pass is 6 dB down at its high cut and falls off within a kilohertz above it.
    constexpr double kRollOffHz = 1500.0;
    // The default high cut is the lower bound, so moving the high cut about below it never asks
    // for new resamplers. One of 17000 Hz, if above the default, gives 18500 Hz.
    const uint32_t highCut = std::max(_wfm.GetHighCutFrequency(), CoreRadioWfmProcessor::kDefaultHighCut);
    return static_cast<double>(highCut) + kRollOffHz;
}

void CoreRadioIqReceiver::ConfigureWfmResamplers(uint32_t maxBlock) {
    // Remembered so that RunWfm notices when the high cut rises above what the resamplers were
    // designed to pass.
    _wfmResamplerTopHz = WfmAudioTopHz();
    _leftResampler.Configure(_wfm.GetWfmAudioRate(), _active.audioRate, maxBlock, 1, _wfmResamplerTopHz);
    _rightResampler.Configure(_wfm.GetWfmAudioRate(), _active.audioRate, maxBlock, 1, _wfmResamplerTopHz);
}

void CoreRadioIqReceiver::RunWfm(CoreRadioBuffer<complex_t>& block) {
    bool stereo = false;
    _wfm.ExecuteSelectionFilter(_selectionFilter, block);
    // Room for the one sample more that a block completing the processor's carried samples yields.
    const uint64_t expected = (block.length >> _wfm.GetAudioDecimationStages()) + 1;
    // A block of 5001 samples with 2 decimation stages gets room for 1251: 5001 >> 2 is 1250, but
    // 3 carried samples make it 5004, which yields 1251.
    _left.SetLength(expected);
    _right.SetLength(expected);
    CoreRadioBuffer<float> left = _left.Buffer();
    CoreRadioBuffer<float> right = _right.Buffer();
    const uint32_t n = _wfm.Execute(block, left, right, stereo);
    // left and right are views, so this trims them to the samples produced and leaves the
    // allocated blocks as they are.
    left.length = n;
    right.length = n;
    if (n > 0) {
        // One envelope for the pair: limiters of their own would each pull their channel up to
        // the ceiling, a silent channel's crosstalk as loud as the other channel's programme.
        if (stereo) {
            _leftLimiter.Execute(left, right, n);
        } else {
            _leftLimiter.Execute(left, n);
        }
        // The count varies by one from block to block; only a larger one needs new resamplers,
        // as does a high cut raised above the band they pass (a lower one passes through them).
        if (n > _maxBlockLength || WfmAudioTopHz() > _wfmResamplerTopHz) {
            // The limit never shrinks here, so a return to shorter blocks does not set the
            // resamplers up again.
            _maxBlockLength = std::max(_maxBlockLength, n);
            ConfigureWfmResamplers(_maxBlockLength);
        }
    }
    uint32_t m = n > 0 ? _leftResampler.Execute(left, _resampledLeft, n) : 0;
    if (m > 0) {
        // In mono the right converter hears the mono audio too: fed the last stereo block's right
        // side instead, its held-back samples would replay that old audio once stereo returns.
        const uint32_t mr = _rightResampler.Execute(stereo ? right : left, _resampledRight, n);
        // Both streams see the same counts and so produce the same number of samples.
        m = std::min(m, mr);
    }
    _interleaved.SetLength(2ull * m);
    float* out = _interleaved.Data();
    // In mono the left channel is written to both sides, although the right converter has been run
    // as well.
    const float* r = stereo ? _resampledRight.data : _resampledLeft.data;
    for (uint32_t k = 0; k < m; ++k) {
        out[2 * k] = _resampledLeft.data[k];
        out[2 * k + 1] = r[k];
    }
    DeliverAudio(out, m, false);
    // Reported on a change only, and after the audio of the block that brought it.
    if (stereo != _stereo) {
        _stereo = stereo;
        ReportStereo(stereo);
    }
}

void CoreRadioIqReceiver::ProcessRawIq(CoreRadioBuffer<complex_t>& block) {
    if (_activeRawRate == 0.0) {
        if (_internalRawIq) {
            _internalRawIq(_receiverId, block.data, static_cast<uint32_t>(block.length));
        }
        return;
    }
    const uint32_t n =
        _rawResampler.ExecuteComplex(block.data, static_cast<uint32_t>(block.length), _rawOutput);
    if (_internalRawIq) {
        // The samples lie in a buffer that the next block overwrites, so the callback has to use
        // or copy them before it returns.
        _internalRawIq(_receiverId, _rawOutput.data, n);
    }
}

void CoreRadioIqReceiver::MakePowerAndSmeterMeasurement(CoreRadioBuffer<complex_t>& block,
                                                        float gainCorrection) {
    const unsigned int count = static_cast<unsigned int>(block.length);
    float level;
    float dbm;
    if (_powerMode.load(std::memory_order_acquire) == PowerMeasurementPeak) {
        level = CoreRadioIqMeasureSignal::GetSmeterPeak(block, count, gainCorrection);
        dbm = CoreRadioIqMeasureSignal::GetDbmPeak(level);
    } else {
        level = CoreRadioIqMeasureSignal::GetSmeterRMS(block, count, gainCorrection);
        dbm = CoreRadioIqMeasureSignal::GetDbmRMS(level);
    }
    float floor;
    uint32_t width;
    {
        // Floor and width are read together, so that both come from the same device report.
        std::lock_guard<std::mutex> lock(_rateMutex);
        floor = _noiseFloor;
        width = _noiseFloorWidth;
    }
    // The noise floor (per display bin) integrated over the bins the bandwidth covers. Without a
    // usable floor report the ratio is 0 rather than a value that is not a number.
    float snr = 0.0f;
    // A display bandwidth of 0 makes this infinite or not a number, which the test below catches
    // before the value is used. For 10000 Hz out of 2000000 Hz shown in 1000 bins it is 5.
    const double bins = static_cast<double>(_bandwidth.load(std::memory_order_acquire)) /
                        _active.displayBandwidth * static_cast<double>(width);
    if (_active.displayBandwidth > 0.0 && width > 0 && std::isfinite(floor) && bins > 0.0 &&
        std::isfinite(bins)) {
        // With 5 bins and a floor of -120 the noise in the channel is -120 + 7 = -113, so a level
        // of -73 gives a ratio of 40.
        snr = static_cast<float>(static_cast<double>(dbm) -
                                 (10.0 * std::log10(bins) + static_cast<double>(floor)));
    }
    // Stored before the report goes out, so that a callback which reads them back finds the values
    // it was given.
    _smeter.store(level, std::memory_order_release);
    _dbm.store(dbm, std::memory_order_release);
    _snr.store(snr, std::memory_order_release);
    // The internal callback is the fallback, used only when no director took the report.
    if (!CoreRadioInvokeCallback(_powerMeasurementCallback, _receiverId, level, dbm, snr) &&
        _internalPowerMeasurement) {
        _internalPowerMeasurement(_receiverId, _contextId, level, dbm, snr);
    }
}

void CoreRadioIqReceiver::ReportStereo(bool stereo) {
    if (!CoreRadioInvokeCallback(_wfmStereoCallback, _receiverId, stereo) && _internalWfmStereo) {
        _internalWfmStereo(_receiverId, _contextId, stereo);
    }
}

void CoreRadioIqReceiver::ReportStereoOff() {
    // Modes without stereo call this at each rebuild, but it speaks up only once, when WFM was
    // left while in stereo.
    if (_stereo) {
        _stereo = false;
        ReportStereo(false);
    }
}

// ---- taps and processor reports ----------------------------------------------------------------

void CoreRadioIqReceiver::OnSelectionFilterOutput(CoreRadioBuffer<complex_t>& block) {
    if (_auxFftEnabled.load(std::memory_order_acquire) && !_auxPreFilter.load(std::memory_order_acquire)) {
        _auxFft.OnIqReady(block.data, static_cast<unsigned int>(block.length));
    }
}

void CoreRadioIqReceiver::OnMultiplexSamples(CoreRadioBuffer<float>& samples) {
    if (!_mpxFftEnabled.load(std::memory_order_acquire)) {
        return;
    }
    _mpxScratch.SetLength(samples.length);
    complex_t* out = _mpxScratch.Data();
    for (uint64_t k = 0; k < samples.length; ++k) {
        // The multiplex is a real signal, so the imaginary part is zero and the row's upper half
        // is enough for the director.
        out[k] = complex_t{samples.data[k], 0.0f};
    }
    _mpxFft.OnIqReady(out, static_cast<unsigned int>(samples.length));
}

void CoreRadioIqReceiver::OnRdsConstellation(CoreRadioBuffer<complex_t>& points, uint32_t count) {
    if (_rdsConstellationCallback == nullptr || points.data == nullptr) {
        return;
    }
    // Collects points over several calls until a full row can be sent. The count is held to what
    // the buffer really contains.
    const uint32_t available = static_cast<uint32_t>(std::min<uint64_t>(count, points.length));
    // Points beyond the end of the row are not carried over: with 10 places free and 16 points, 10
    // complete the row and 6 are dropped.
    const uint32_t take = std::min(available, kRdsConstellationPoints - _rdsConstellationFill);
    std::copy(points.data, points.data + take, _rdsConstellation.begin() + _rdsConstellationFill);
    _rdsConstellationFill += take;
    if (_rdsConstellationFill == kRdsConstellationPoints) {
        // The length is given in floats, two for each point.
        CoreRadioInvokeCallback(_rdsConstellationCallback, _receiverId,
                                static_cast<void*>(_rdsConstellation.data()), 2 * kRdsConstellationPoints);
        _rdsConstellationFill = 0;
    }
}

void CoreRadioIqReceiver::OnRdsUpdate(CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                                      const std::string& ps, const std::string& rt, const std::string& pty,
                                      bool flag) {
    if (CoreRadioInvokeCallback(_rdsUpdateCallback, _receiverId, type, pi, ps, rt, pty, flag)) {
        return;
    }
    if (_internalRdsUpdate) {
        // Built only when no director took the update, as the strings are copied into it.
        CoreRadioRdsGroupDecoderUpdate update;
        update._updateType = type;
        update._piCode = pi;
        update._programService = ps;
        update._radioText = rt;
        update._programType = pty;
        update._isAText = flag;
        _internalRdsUpdate(_receiverId, _contextId, update);
    }
}

// ---- device reports --------------------------------------------------------------------------------

void CoreRadioIqReceiver::OnDeviceGainCorrectionReady(float db) {
    // Takes effect for the power measurement and the demodulators as well, since Process reads the
    // correction back from here.
    _auxFft.SetCorrection(db);
}

void CoreRadioIqReceiver::OnDeviceGainReady(float gain, uint32_t value) {
    if (_gainForward) {
        _gainForward(gain, value);
    }
}

void CoreRadioIqReceiver::OnDeviceOverloadReady(bool overload) {
    if (_overloadForward) {
        _overloadForward(overload);
    }
}

void CoreRadioIqReceiver::OnDeviceHdrModeReady(bool enabled) {
    if (_hdrModeForward) {
        _hdrModeForward(enabled);
    }
}

void CoreRadioIqReceiver::OnDevicePlaybackStatsReady(uint32_t value1, uint32_t value2, bool flag) {
    if (_playbackStatsForward) {
        _playbackStatsForward(value1, value2, flag);
    }
}

void CoreRadioIqReceiver::OnDeviceDisplayFftReady(uint8_t* line, uint32_t width) {
    if (line == nullptr || width == 0) {
        return;
    }
    // The director gets a writable pointer, so it works on a copy and the device's row stays
    // unchanged. The internal display is given the same copy when no director took it.
    std::vector<uint8_t> copy(line, line + width);
    if (!CoreRadioInvokeCallback(_mainDisplayFftCallback, _receiverId, static_cast<void*>(copy.data()),
                                 width) &&
        _internalMainDisplay) {
        _internalMainDisplay(_receiverId, copy);
    }
}

void CoreRadioIqReceiver::OnDeviceDisplayFftNoiseFloorReady(float floor, uint32_t width) {
    {
        // Stored whether or not the receiver has started, so the first power measurement can
        // already use the floor.
        std::lock_guard<std::mutex> lock(_rateMutex);
        _noiseFloor = floor;
        _noiseFloorWidth = width;
    }
    // The floor reaches every receiver of the device as soon as it is listed, while its owner may
    // still be setting its callbacks; they are set before it starts, so only a started receiver
    // reads them.
    if (IsStarted() && _internalNoiseFloor) {
        _internalNoiseFloor(_receiverId, _contextId, floor, width);
    }
}

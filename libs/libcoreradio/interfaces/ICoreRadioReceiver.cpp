#include "interfaces/ICoreRadioReceiver.h"

#include "common/CoreRadioFiniteSamples.h"

ICoreRadioReceiver::ICoreRadioReceiver(ICoreRadioReceiverAudioSink& audioSink, receiverid_t receiverId,
                                       audioinput_t audioInputId)
    : _audioSink(audioSink), _receiverId(receiverId), _audioInputId(audioInputId) {}

ICoreRadioReceiver::~ICoreRadioReceiver() = default;

void ICoreRadioReceiver::NotifyAudioReady(receiverid_t receiverId, audioinput_t inputId, float* samples,
                                          uint32_t frames, bool muted) {
    // Whatever went wrong upstream, the sound card, the host's callback and its recordings get
    // numbers: a NaN played is a full-scale sample, and a NaN recorded is a damaged file.
    CoreRadioReplaceNonFinite(samples, 2ull * frames);
    if (_internalAudio) {
        _internalAudio(receiverId, samples, frames);
    } else {
        _audioSink.OnAudioReady(inputId, samples, frames);
    }
    // The callback counts floats: two per frame.
    CoreRadioInvokeCallback(_audioCallback, receiverId, static_cast<void*>(samples), 2 * frames, muted);
}

#pragma once

#include <cstdint>

// Id of a receiver within its device: the lowest free value from 1 (at most 65534). It is the
// first argument of every receiver callback and internal report function.
using receiverid_t = uint64_t;

// A value the desktop program sets on a receiver; passed back, after the receiver id, to the
// internal power, stereo, noise-floor and RDS functions.
using receivercontext_t = uint32_t;

// Id of an audio input of the audio manager: the lowest free value from 1.
using audioinput_t = uint32_t;

// Id of a notch of one receiver: the lowest free value from 1 (at most 65534), never handed out
// twice during the receiver's life.
using receivernotch_t = uint32_t;

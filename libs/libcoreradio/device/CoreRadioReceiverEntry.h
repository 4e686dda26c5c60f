#pragma once

#include "channelizer/ICoreRadioFftDownconvert.h"

class CoreRadioIqReceiver;

// One receiver of a device's table: the channel cut for it and the receiver that demodulates the
// channel. Either may be missing while the receiver is built or torn down.
struct CoreRadioReceiverEntry {
    ICoreRadioFftDownconvert* downconvert = nullptr;
    CoreRadioIqReceiver* receiver = nullptr;
};

/*
 * Builds the common device state, keeping the source by reference without owning it.
 */
#include "interfaces/ICoreRadioDevice.h"

ICoreRadioDevice::ICoreRadioDevice(ICoreRadioSource& source, uint32_t audioBufferLengthMs)
    : _audioBufferLength(audioBufferLengthMs), _source(source) {}

ICoreRadioDevice::~ICoreRadioDevice() = default;

/*
 * Declares the client's calls as free functions with no class around them. The calls that pick or
 * give up a device take a quensa_api_DeviceT pointer, while most calls on a selected one take an
 * untyped void* handle, so the compiler cannot catch a wrong pointer there. Since the return value
 * carries the result code, anything else a call hands back goes through pointer parameters.
 */
#pragma once

// The device service's client API. quensa_api_Open starts the service as a thread of this process;
// every further call becomes a service command or, for a selected device, a device command. Every
// call returns a result code (quensa_api_ErrT, 0 success) unless stated.

#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_types.h"

// 3.16 has no exact binary form: compare this with another float, since a comparison with the
// double 3.16 is never equal.
constexpr float quensa_api_Version = 3.16f;

quensa_api_ErrT quensa_api_Open();
quensa_api_ErrT quensa_api_Close();
quensa_api_ErrT quensa_api_ApiVersion(float* version);
quensa_api_ErrT quensa_api_LockDeviceApi();
quensa_api_ErrT quensa_api_UnlockDeviceApi();
// The array pointer carries no length, so maxDevs is passed separately from the numDevs result.
quensa_api_ErrT quensa_api_GetDevices(quensa_api_DeviceT* devices, uint32_t* numDevs, uint32_t maxDevs);
quensa_api_ErrT quensa_api_SelectDevice(quensa_api_DeviceT* device);
quensa_api_ErrT quensa_api_SelectDeviceCB(quensa_api_DeviceT* device, quensa_api_CallbackFnsT* callbacks,
                                          void* cbContext);
quensa_api_ErrT quensa_api_SelectSlaveDevice(quensa_api_DeviceT* device);
quensa_api_ErrT quensa_api_ReleaseDevice(quensa_api_DeviceT* device);
quensa_api_ErrT quensa_api_ReleaseSlaveDevice(quensa_api_DeviceT* device);
quensa_api_ErrT quensa_api_GetDeviceParams(void* dev, quensa_api_DeviceParamSetT** params);
// One level of indirection more than quensa_api_GetDeviceParams: the caller declares a
// quensa_api_InternalParamsT** and passes its address.
quensa_api_ErrT quensa_api_GetInternalDeviceParams(void* dev, quensa_api_InternalParamsT*** params);
quensa_api_ErrT quensa_api_GetInternalParams(void* dev, quensa_api_InternalParamsT*** params);
quensa_api_ErrT quensa_api_Init(void* dev, quensa_api_CallbackFnsT* callbacks, void* cbContext);
quensa_api_ErrT quensa_api_Uninit(void* dev);
quensa_api_ErrT quensa_api_Update(void* dev, quensa_api_TunerSelectT tuner,
                                  quensa_api_ReasonForUpdateT reason,
                                  quensa_api_ReasonForUpdateExtension1T reasonExt1);
quensa_api_ErrT quensa_api_InternalUpdate(void* dev, quensa_api_ReasonForInternalUpdateT reason);
// The tuner goes by address here but by value in quensa_api_Update.
quensa_api_ErrT quensa_api_SwapTolvanEActiveTuner(void* dev, quensa_api_TunerSelectT* tuner,
                                                  quensa_api_TolvanE_AmPortSelectT amPortSel);
quensa_api_ErrT quensa_api_SwapTolvanEDualTunerModeSampleRate(void* dev, double* currentSampleRate,
                                                              double newSampleRate);
// Takes the quensa_api_DeviceT pointer, where the two swaps above take the void* handle.
quensa_api_ErrT quensa_api_SwapTolvanEMode(quensa_api_DeviceT* device,
                                           quensa_api_DeviceParamSetT** deviceParams,
                                           quensa_api_TolvanEModeT mode, quensa_api_TunerSelectT tuner,
                                           uint32_t bwType, int32_t ifType, double sampleRate,
                                           quensa_api_TolvanE_AmPortSelectT amPortSel);
quensa_api_ErrT quensa_api_DebugEnable(void* dev, quensa_api_DbgLvl_t level);
const char* quensa_api_GetErrorString(int32_t code);
// The newest error information (null when none); valid until the next call of either.
quensa_api_ErrorInfoT* quensa_api_GetLastError(quensa_api_DeviceT* device);
quensa_api_ErrorInfoT* quensa_api_GetLastErrorByType(quensa_api_DeviceT* device, int type, uint64_t* time);

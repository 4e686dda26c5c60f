/*
 * Lays out plain-data records, their numeric codes and the slots and command blocks that hold
 * them, then pins sizes and offsets with compile-time assertions. A service command uses one block
 * whose payload union is read according to the command number. A device command uses another block
 * that embeds complete device, channel and internal parameter records, not pointers to them. Small
 * records are nested in larger ones, so widening one moves what follows it in each record that
 * embeds it. A layout change therefore has to reach the assertions and both ends of the shared
 * memory together.
 */
#pragma once

// Records, enumerations and result codes that cross the Quensa device API. Client and service
// exchange these by copy through fixed-size command blocks, so every layout below is fixed byte
// for byte (little-endian, pointers of 8 bytes) and checked at compile time. Bytes that no field
// names are reserved and written as zero.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// With 4-byte pointers quensa_api_DeviceParamSetT would shrink from 24 to 12 bytes. Testing the
// pointer size first gives a readable message instead of a string of failed offsets.
static_assert(sizeof(void*) == 8, "the device records carry 8-byte pointers");

// ---- Enumerations and codes ----

enum quensa_api_ErrT : uint32_t {
    // Zero is the one success value. The service control's scan, listing and selection helpers
    // return 0 or 1, and the worker copies that number into the status word, so their failures
    // arrive as quensa_api_Fail.
    quensa_api_Success = 0,
    quensa_api_Fail = 1,
    quensa_api_InvalidParam = 2,
    quensa_api_OutOfRange = 3,
    quensa_api_GainUpdateError = 4,
    quensa_api_RfUpdateError = 5,
    quensa_api_FsUpdateError = 6,
    quensa_api_HwError = 7,
    quensa_api_AliasingError = 8,
    quensa_api_AlreadyInitialised = 9,
    quensa_api_NotInitialised = 10,
    quensa_api_NotEnabled = 11,
    quensa_api_HwVerError = 12,
    quensa_api_OutOfMemError = 13,
    quensa_api_ServiceNotResponding = 14,
    quensa_api_StartPending = 15,
    quensa_api_StopPending = 16,
    quensa_api_InvalidMode = 17,
    // The numbers 18 to 23 are not assigned here, so a table indexed by these codes would need
    // room for the gap.
    quensa_api_InvalidServiceVersion = 24,
};

// These values work as a bit mask: First | Second is 1 | 2 = 3, which is Pair. The service adds a
// slave's tuner to its mask with | and removes it with & ~, so a new value must not break that.
enum quensa_api_TunerSelectT : uint32_t {
    quensa_api_Tuner_Neither = 0,
    quensa_api_Tuner_First = 1,
    quensa_api_Tuner_Second = 2,
    quensa_api_Tuner_Pair = 3,
};

// Bit values: a free TolvanE is listed with OneTuner | TwoTuners | AsMaster (7).
enum quensa_api_TolvanEModeT : uint32_t {
    // A listed device that is not a TolvanE carries this value.
    quensa_api_TolvanEMode_Unset = 0,
    quensa_api_TolvanEMode_OneTuner = 1,
    quensa_api_TolvanEMode_TwoTuners = 2,
    // The service compares the stored mode with == against AsMaster and AsSlave. A selection must
    // therefore name exactly one of them; the 7 of a free device equals neither, so it must be
    // narrowed before it is sent back.
    quensa_api_TolvanEMode_AsMaster = 4,
    quensa_api_TolvanEMode_AsSlave = 8,
};

enum quensa_api_TolvanE_AmPortSelectT : uint32_t {
    quensa_api_TolvanE_AmPort_Normal = 0,
    quensa_api_TolvanE_AmPort_HighZ = 1,
};

// The parameter union has no tag of its own, so this number has to travel beside it. Removed and
// Failure have no member in that union.
enum quensa_api_EventT : uint32_t {
    quensa_api_Event_Gain = 0,
    quensa_api_Event_Overload = 1,
    quensa_api_Event_Removed = 2,
    quensa_api_Event_TolvanEMode = 3,
    // Handled like a removal; the service never sends it.
    quensa_api_Event_Failure = 4,
};

// The service log drops a line whose number is below the set level, and a set level of 0 drops
// every line. With Warning (2) set, Detail is dropped while Warning, Error and Notice pass.
enum quensa_api_DbgLvl_t : uint32_t {
    quensa_api_Log_Off = 0,
    quensa_api_Log_Detail = 1,
    quensa_api_Log_Warning = 2,
    quensa_api_Log_Error = 3,
    quensa_api_Log_Notice = 4,
};

// Single bits, so both can stand in one word.
enum quensa_api_ReasonForInternalUpdateT : uint32_t {
    quensa_api_Internal_TolvanB_RfSelfTest = 0x1,
    quensa_api_Internal_TolvanE_RfSelfTest = 0x2,
};

// Each reason is a single bit, so one word can carry several changes at once. Bits 0 to 12 and 15
// to 31 are named; 0x80000000 is the top bit, which is why the underlying type must be unsigned
// and 32 bits wide.
enum quensa_api_ReasonForUpdateT : uint32_t {
    quensa_api_Reason_SampleRate = 0x1,
    quensa_api_Reason_Ppm = 0x2,
    quensa_api_Reason_SyncPoint = 0x4,
    quensa_api_Reason_ResetRequests = 0x8,
    quensa_api_Reason_TolvanB_BiasT = 0x10,
    quensa_api_Reason_TolvanB_RfNotch = 0x20,
    quensa_api_Reason_TolvanB_DabNotch = 0x40,
    quensa_api_Reason_TolvanD_BiasT = 0x80,
    quensa_api_Reason_TolvanD_AmPort = 0x100,
    quensa_api_Reason_TolvanD_Antenna = 0x200,
    quensa_api_Reason_TolvanD_RfNotch = 0x400,
    quensa_api_Reason_TolvanD_RefOut = 0x800,
    quensa_api_Reason_TolvanE_RefOut = 0x1000,
    quensa_api_Reason_Gain = 0x8000,
    quensa_api_Reason_GainLimits = 0x10000,
    quensa_api_Reason_Frequency = 0x20000,
    quensa_api_Reason_Bandwidth = 0x40000,
    quensa_api_Reason_IfMode = 0x80000,
    quensa_api_Reason_TunerDc = 0x100000,
    quensa_api_Reason_LoMode = 0x200000,
    quensa_api_Reason_DcIqCorrection = 0x400000,
    quensa_api_Reason_Decimation = 0x800000,
    quensa_api_Reason_Agc = 0x1000000,
    quensa_api_Reason_AdsbMode = 0x2000000,
    quensa_api_Reason_OverloadAck = 0x4000000,
    quensa_api_Reason_TolvanE_BiasT = 0x8000000,
    quensa_api_Reason_TolvanE_AmPort = 0x10000000,
    quensa_api_Reason_TolvanE_AmNotch = 0x20000000,
    quensa_api_Reason_TolvanE_RfNotch = 0x40000000,
    quensa_api_Reason_TolvanE_DabNotch = 0x80000000,
};

// Numbering starts again at 0x1, so these bits need a word of their own. The same 0x4 means
// TolvanF_Antenna here and SyncPoint in the first mask, and mixing the two words gives no compiler
// error once they are plain integers.
enum quensa_api_ReasonForUpdateExtension1T : uint32_t {
    quensa_api_ReasonExt_TolvanF_Hdr = 0x1,
    quensa_api_ReasonExt_TolvanF_BiasT = 0x2,
    quensa_api_ReasonExt_TolvanF_Antenna = 0x4,
    quensa_api_ReasonExt_TolvanF_RfNotch = 0x8,
    quensa_api_ReasonExt_TolvanF_DabNotch = 0x10,
    quensa_api_ReasonExt_TolvanF_HdrBandwidth = 0x20,
    quensa_api_ReasonExt_TolvanE_ResetSlave = 0x40,
};

// Hardware versions as the device record carries them.
enum quensa_api_HwVersionT : uint8_t {
    // The one-byte underlying type matches the hwVer field. The numbers are labels and do not rank
    // the models, so compare them for equality and not by range.
    quensa_api_Hw_TolvanA = 1,
    quensa_api_Hw_TolvanD = 2,  // also the TolvanH
    quensa_api_Hw_TolvanE = 3,
    quensa_api_Hw_TolvanF = 4,
    quensa_api_Hw_TolvanN = 5,
    quensa_api_Hw_TolvanC = 6,
    quensa_api_Hw_TolvanG = 7,
    // The largest number a byte can hold; no version above it fits the record.
    quensa_api_Hw_TolvanB = 255,
};

// ---- Device record ----

struct quensa_api_DeviceT {
    // When SerNo[9] is 'F', bytes 59 to 62 carry the EEPROM variant code after the terminator.
    char SerNo[64];
    uint8_t hwVer;
    // The number in a name like this is the field's byte offset in its record. These three bytes
    // bring tuner from offset 65 to 68, a multiple of 4.
    uint8_t reserved65[3];
    // In a listed record these are the tuners that can be asked for; in a selection they are the
    // tuners to take.
    uint32_t tuner;        // quensa_api_TunerSelectT
    uint32_t tolvanEMode;  // quensa_api_TolvanEModeT
    uint8_t reserved76[4];
    // The service's listing fills this only for the free tuner of a TolvanE that already has a
    // master, with the rate the master selected. Other listed records carry 0.
    double tolvanERateHz;
    // A pointer means nothing outside the process that set it. The service lists every record with
    // null here.
    void* dev;  // the client device object once selected
};

// ---- Device parameters ----

struct quensa_api_FsFreqT {
    double fsHz;
    uint8_t syncUpdate;
    uint8_t reCal;
    // Rounds the record up to 16 bytes, the next multiple of the double's alignment, so that
    // syncUpdate follows at 8 + 16 = 24 in the device parameters.
    uint8_t reserved[6];
};

struct quensa_api_SyncUpdateT {
    uint32_t atSample;
    uint32_t everySamples;
};

struct quensa_api_ResetRequestsT {
    uint8_t gain;
    uint8_t rf;
    uint8_t fs;
};

struct quensa_api_TolvanBDevParamsT {
    uint8_t rfNotchEnable;
    uint8_t rfDabNotchEnable;
};

struct quensa_api_TolvanDDevParamsT {
    uint8_t extRefOutputEn;
};

struct quensa_api_TolvanEDevParamsT {
    // Four bytes wide here, while the field of the same name for the TolvanD has one byte. Assign
    // between them by value; a byte copy would not fit.
    uint32_t extRefOutputEn;
};

struct quensa_api_TolvanFDevParamsT {
    uint8_t hdrEnable;
    uint8_t biasTEnable;
    // Moves antennaSel to offset 4, which is 52 + 4 = 56 in the device parameters.
    uint8_t reserved[2];
    uint32_t antennaSel;
    uint8_t rfNotchEnable;
    // The fields end after 10 bytes and the compiler pads the record to 12, since antennaSel needs
    // 4-byte alignment. That padding brings the device parameters to 52 + 12 = 64 bytes.
    uint8_t rfDabNotchEnable;
};

struct quensa_api_DevParamsT {
    double ppm;
    quensa_api_FsFreqT fsFreq;
    quensa_api_SyncUpdateT syncUpdate;
    quensa_api_ResetRequestsT resetRequests;
    // The three reset bytes end at offset 35, and mode needs a multiple of 4.
    uint8_t reserved35;
    uint32_t mode;  // 0 isochronous, 1 bulk
    // Carried for the client; the service neither checks nor uses it.
    uint32_t samplesPerPkt;
    // The blocks for the different models stand side by side and not in a union, so writing one
    // model's settings leaves the others' bytes alone.
    quensa_api_TolvanBDevParamsT tolvanB;
    quensa_api_TolvanDDevParamsT tolvanD;
    uint8_t reserved47;
    quensa_api_TolvanEDevParamsT tolvanE;
    quensa_api_TolvanFDevParamsT tolvanF;
};

// ---- Channel parameters ----

struct quensa_api_GainValuesT {
    float current;
    float highest;
    float lowest;
};

struct quensa_api_GainT {
    int32_t gRdB;
    uint8_t LNAstate;
    uint8_t syncUpdate;
    uint8_t reserved[2];
    uint32_t minGr;
    // Twelve bytes of floats bring the gain record to 24 bytes, so in the channel record it runs
    // from 12 to 36.
    quensa_api_GainValuesT gainReport;
};

struct quensa_api_RfFreqT {
    double rfHz;
    uint8_t syncUpdate;
    uint8_t reserved[7];
};

struct quensa_api_DcOffsetTunerT {
    uint8_t dcCal;
    uint8_t speedUp;
    uint8_t reserved[2];
    int32_t trackTime;
    int32_t refreshRateTime;
};

struct quensa_api_DcOffsetT {
    uint8_t DCenable;
    uint8_t IQenable;
};

struct quensa_api_DecimationT {
    uint8_t on;
    uint8_t decimationFactor;
    uint8_t wideBandSignal;
};

struct quensa_api_AgcT {
    uint32_t enable;
    int32_t setPoint_dBfs;
    // Four 16-bit values fill offsets 88 to 95 of the channel record without a gap, which leaves
    // the following 32-bit field aligned at 96.
    uint16_t attackMs;
    uint16_t decayMs;
    uint16_t decayDelayMs;
    uint16_t decayThresholdDb;
    // A 32-bit field here, although the gain and frequency records keep a syncUpdate of one byte.
    int32_t syncUpdate;
};

struct quensa_api_TolvanBTunerParamsT {
    uint8_t biasTEnable;
};

struct quensa_api_TolvanDTunerParamsT {
    uint8_t biasTEnable;
    uint8_t reserved[3];
    uint32_t amPortSel;
    uint32_t antennaSel;
    uint8_t rfNotchEnable;
    // The compiler would pad to 16 bytes anyway. Naming the bytes lets them be written as zero,
    // which unnamed padding does not promise.
    uint8_t reserved13[3];
};

// Byte-aligned so that the slave reset bytes can follow it at offsets 135 and 136 of the channel
// record; its uint32 still lands on a 4-byte boundary there.
#pragma pack(push, 1)
struct quensa_api_TolvanETunerParamsT {
    // The fields add up to 1 + 3 + 4 + 3 = 11 bytes, so a record starting at 124 ends at 135. With
    // normal alignment it would take 12 bytes and push slaveGainReset to 136.
    uint8_t biasTEnable;
    uint8_t reserved[3];
    uint32_t tuner1AmPortSel;
    uint8_t tuner1AmNotchEnable;
    uint8_t rfNotchEnable;
    uint8_t rfDabNotchEnable;
};
#pragma pack(pop)

struct quensa_api_TolvanFTunerParamsT {
    uint32_t hdrBw;
};

struct quensa_api_RxChannelParamsT {
    // The double inside rfFreq gives this record 8-byte alignment, and its 144 bytes are a
    // multiple of 8. Two of them can therefore stand back to back in a command block, at 96 and 96
    // + 144 = 240.
    uint32_t bwType;
    int32_t ifType;  // quensa_api_If_kHzT
    uint32_t loMode;
    quensa_api_GainT gain;
    // The gain record ends at 12 + 24 = 36, but rfFreq starts with a double. These bytes move it
    // to 40, a multiple of 8.
    uint8_t reserved36[4];
    quensa_api_RfFreqT rfFreq;
    quensa_api_DcOffsetTunerT dcOffsetTuner;
    uint8_t reserved68[4];
    quensa_api_DcOffsetT dcOffset;
    quensa_api_DecimationT decimation;
    uint8_t reserved77[3];
    quensa_api_AgcT agc;
    uint32_t adsbMode;
    quensa_api_TolvanBTunerParamsT tolvanB;
    uint8_t reserved105[3];
    quensa_api_TolvanDTunerParamsT tolvanD;
    quensa_api_TolvanETunerParamsT tolvanE;
    uint8_t slaveGainReset;
    uint8_t slaveRfReset;
    uint8_t reserved137[3];
    quensa_api_TolvanFTunerParamsT tolvanF;
};

enum quensa_api_If_kHzT : int32_t {
    // The negative value is the reason for a signed underlying type and for the signed ifType
    // field.
    quensa_api_IF_Undefined = -1,
    quensa_api_IF_Zero = 0,
    quensa_api_IF_0_450 = 450,
    quensa_api_IF_1_620 = 1620,
    quensa_api_IF_2_048 = 2048,
};

struct quensa_api_DeviceParamSetT {
    // Holds addresses and not copies, so it is usable only inside the process that owns the
    // records. What crosses to the service is the records themselves, embedded in a command block.
    quensa_api_DevParamsT* deviceParams;
    quensa_api_RxChannelParamsT* channelA;
    quensa_api_RxChannelParamsT* channelB;
};

struct quensa_api_InternalParamsT {
    uint8_t rfSelfTest[12];
    // Steers the service's overload reporting; the overload acknowledgement clears it.
    uint32_t overloadMessage;
    uint32_t slaveStop;
    // Brings the record to 12 + 4 + 4 + 4 = 24 bytes. In the device command block the error record
    // then starts at 384 + 24 = 408, aligned for its 64-bit time.
    uint8_t reserved[4];
};

// ---- Stream, callbacks, events, errors ----

struct quensa_api_StreamCbParamsT {
    uint32_t firstSample;
    uint32_t grChanged;
    uint32_t rfChanged;
    uint32_t fsChanged;
    uint32_t sampleCount;
};

struct quensa_api_GainCbParamT {
    // Unsigned here, while the gain parameters hold a signed field of the same name.
    uint32_t gRdB;
    uint32_t lnaReductionDb;
    double gainDb;
};

struct quensa_api_PowerOverloadCbParamT {
    uint32_t overloadState;  // 0 detected, 1 corrected
};

struct quensa_api_TolvanEModeCbParamT {
    uint32_t modeChange;
};

// All members start at offset 0, so writing one overwrites the others. The gain member sets the
// size, 4 + 4 + 8 = 16 bytes, and its double sets the alignment.
union quensa_api_EventParamsT {
    quensa_api_GainCbParamT gainParams;
    quensa_api_PowerOverloadCbParamT powerOverloadParams;
    quensa_api_TolvanEModeCbParamT tolvanEModeParams;
};

using quensa_api_StreamCallback_t = void (*)(int16_t* xi, int16_t* xq, quensa_api_StreamCbParamsT* params,
                                             uint32_t numSamples, uint32_t reset, void* cbContext);
using quensa_api_EventCallback_t = void (*)(quensa_api_EventT eventId, quensa_api_TunerSelectT tuner,
                                            quensa_api_EventParamsT* params, void* cbContext);

struct quensa_api_CallbackFnsT {
    // Plain function pointers cannot carry captured state, so whatever a callback needs has to
    // come through its cbContext argument. The addresses are valid in the client's process only.
    quensa_api_StreamCallback_t streamCallbackA;
    quensa_api_StreamCallback_t streamCallbackB;
    quensa_api_EventCallback_t eventCallback;
};

struct quensa_api_TimedErrorInfoT {
    // Also decides which of two records is newer: the service answers a last-error request with
    // the one whose time is greater, so a cleared record with time 0 loses to any real one.
    uint64_t time;  // microseconds, wall clock
    char file[256];
    char function[256];
    int32_t line;
    char message[1024];
    // The message ends at 524 + 1024 = 1548, and these bytes complete 1552, a multiple of 8.
    uint8_t reserved[4];
};

// What quensa_api_GetLastError hands out: an error record without its time.
struct quensa_api_ErrorInfoT {
    // Starts at offset 0 here and at 8 in the timed record. A pointer to one must not be cast to
    // the other.
    char file[256];
    char function[256];
    int32_t line;
    char message[1024];
};

// ---- Command blocks and ring slots ----

constexpr uint32_t quensa_api_MaxDevices = 16;

struct quensa_api_ServiceListPayloadT {
    // Set by the asking side. The service takes the smaller of this and quensa_api_MaxDevices, so
    // a larger number cannot make it write past the array.
    uint32_t maxDevices;
    // Read no entry at or beyond this index: the answer does not clear what an earlier command
    // left there. After a failed listing it is 0.
    uint32_t numDevices;
    quensa_api_DeviceT devices[quensa_api_MaxDevices];
};

struct quensa_api_ServiceSelectPayloadT {
    quensa_api_DeviceT device;
    // Filled by the service. It is zeroed before each selection runs, so a name left by an earlier
    // one cannot be mistaken for the answer.
    char rootName[32];
    uint8_t reserved;  // always sent as 0
};

union quensa_api_ServicePayloadT {
    // Each member starts at offset 8 of the command block, and the command number tells which one
    // holds data. An answer overwrites the request it belongs to.
    float version;
    quensa_api_ServiceListPayloadT list;
    quensa_api_ServiceSelectPayloadT select;
    quensa_api_DeviceT release;
    uint32_t logLevel;
    quensa_api_TimedErrorInfoT lastError;
    // As large as the largest member, the error record. The device list comes close, with 8 + 16 *
    // 96 = 1544 bytes.
    uint8_t bytes[1552];
};

// The service's command block, 1560 bytes of named shared memory.
struct quensa_api_ServiceCmdBlockT {
    uint32_t command;  // 1 to 6
    uint32_t status;   // quensa_api_ErrT written by the service
    quensa_api_ServicePayloadT payload;
};

// One device command block per selected device and role.
struct quensa_api_DeviceCmdBlockT {
    uint32_t command;  // 7 to 14
    uint32_t status;
    uint32_t logLevel;
    uint32_t tuner;
    uint32_t reason;
    uint32_t reasonExt;
    uint32_t internalReason;
    // Seven 32-bit words end at 28; devParams begins with a double and needs 32.
    uint8_t reserved28[4];
    quensa_api_DevParamsT devParams;
    quensa_api_RxChannelParamsT channel[2];
    quensa_api_InternalParamsT internalParams;
    quensa_api_TimedErrorInfoT lastError;
};

// With 2 bytes a sample, one array takes 16128 * 2 = 32256 bytes, the step between the four arrays
// of a slot.
constexpr uint32_t quensa_api_SlotSamples = 16128;
constexpr uint32_t quensa_api_RingSlots = 8;

struct quensa_api_DataSlotT {
    int16_t xiA[quensa_api_SlotSamples];
    int16_t xqA[quensa_api_SlotSamples];
    int16_t xiB[quensa_api_SlotSamples];
    int16_t xqB[quensa_api_SlotSamples];
    quensa_api_StreamCbParamsT paramsA;
    quensa_api_StreamCbParamsT paramsB;
    uint32_t reset;
    // Counted from 1 by the service; the client expects the previous number plus one.
    uint32_t blockNumber;
};

struct quensa_api_EventSlotT {
    uint32_t eventId;
    uint32_t tuner;
    quensa_api_EventParamsT params;
};

// ---- Layout checks ----

#define QUENSA_LAYOUT(T, field, off) static_assert(offsetof(T, field) == (off), #T "." #field)

// Copying a record byte by byte through shared memory is defined only for trivially copyable
// types. The condition extends to members, so the nested records are covered too.
static_assert(std::is_trivially_copyable_v<quensa_api_DeviceT> &&
              std::is_trivially_copyable_v<quensa_api_DevParamsT> &&
              std::is_trivially_copyable_v<quensa_api_RxChannelParamsT> &&
              std::is_trivially_copyable_v<quensa_api_InternalParamsT> &&
              std::is_trivially_copyable_v<quensa_api_TimedErrorInfoT> &&
              std::is_trivially_copyable_v<quensa_api_ServiceCmdBlockT> &&
              std::is_trivially_copyable_v<quensa_api_DeviceCmdBlockT> &&
              std::is_trivially_copyable_v<quensa_api_DataSlotT> &&
              std::is_trivially_copyable_v<quensa_api_EventSlotT>);

// A size check stands beside the offsets because the offsets alone would not notice a field
// appended after the last one listed.
static_assert(sizeof(quensa_api_DeviceT) == 96);
QUENSA_LAYOUT(quensa_api_DeviceT, SerNo, 0);
QUENSA_LAYOUT(quensa_api_DeviceT, hwVer, 64);
QUENSA_LAYOUT(quensa_api_DeviceT, tuner, 68);
QUENSA_LAYOUT(quensa_api_DeviceT, tolvanEMode, 72);
QUENSA_LAYOUT(quensa_api_DeviceT, tolvanERateHz, 80);
QUENSA_LAYOUT(quensa_api_DeviceT, dev, 88);

static_assert(sizeof(quensa_api_DeviceParamSetT) == 24);
QUENSA_LAYOUT(quensa_api_DeviceParamSetT, deviceParams, 0);
QUENSA_LAYOUT(quensa_api_DeviceParamSetT, channelA, 8);
QUENSA_LAYOUT(quensa_api_DeviceParamSetT, channelB, 16);

static_assert(sizeof(quensa_api_DevParamsT) == 64);
QUENSA_LAYOUT(quensa_api_DevParamsT, ppm, 0);
QUENSA_LAYOUT(quensa_api_DevParamsT, fsFreq.fsHz, 8);
QUENSA_LAYOUT(quensa_api_DevParamsT, fsFreq.syncUpdate, 16);
QUENSA_LAYOUT(quensa_api_DevParamsT, fsFreq.reCal, 17);
QUENSA_LAYOUT(quensa_api_DevParamsT, syncUpdate.atSample, 24);
QUENSA_LAYOUT(quensa_api_DevParamsT, syncUpdate.everySamples, 28);
QUENSA_LAYOUT(quensa_api_DevParamsT, resetRequests.gain, 32);
QUENSA_LAYOUT(quensa_api_DevParamsT, resetRequests.rf, 33);
QUENSA_LAYOUT(quensa_api_DevParamsT, resetRequests.fs, 34);
QUENSA_LAYOUT(quensa_api_DevParamsT, mode, 36);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanB.rfNotchEnable, 44);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanB.rfDabNotchEnable, 45);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanD.extRefOutputEn, 46);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanE.extRefOutputEn, 48);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanF.hdrEnable, 52);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanF.biasTEnable, 53);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanF.antennaSel, 56);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanF.rfNotchEnable, 60);
QUENSA_LAYOUT(quensa_api_DevParamsT, tolvanF.rfDabNotchEnable, 61);

// Offsets here depend on the fillers and on the packed TolvanE block. When one of them fails, look
// at the first failing offset, since the later ones shift with it.
static_assert(sizeof(quensa_api_RxChannelParamsT) == 144);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, bwType, 0);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, ifType, 4);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, loMode, 8);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.gRdB, 12);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.LNAstate, 16);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.syncUpdate, 17);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.minGr, 20);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.gainReport.current, 24);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.gainReport.highest, 28);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, gain.gainReport.lowest, 32);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, rfFreq.rfHz, 40);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, rfFreq.syncUpdate, 48);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffsetTuner.dcCal, 56);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffsetTuner.speedUp, 57);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffsetTuner.trackTime, 60);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffsetTuner.refreshRateTime, 64);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffset.DCenable, 72);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, dcOffset.IQenable, 73);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, decimation.on, 74);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, decimation.decimationFactor, 75);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, decimation.wideBandSignal, 76);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.enable, 80);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.setPoint_dBfs, 84);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.attackMs, 88);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.decayMs, 90);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.decayDelayMs, 92);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.decayThresholdDb, 94);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, agc.syncUpdate, 96);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, adsbMode, 100);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanB.biasTEnable, 104);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanD.biasTEnable, 108);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanD.amPortSel, 112);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanD.antennaSel, 116);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanD.rfNotchEnable, 120);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanE.biasTEnable, 124);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanE.tuner1AmPortSel, 128);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanE.tuner1AmNotchEnable, 132);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanE.rfNotchEnable, 133);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanE.rfDabNotchEnable, 134);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, slaveGainReset, 135);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, slaveRfReset, 136);
QUENSA_LAYOUT(quensa_api_RxChannelParamsT, tolvanF.hdrBw, 140);

static_assert(sizeof(quensa_api_InternalParamsT) == 24);
QUENSA_LAYOUT(quensa_api_InternalParamsT, overloadMessage, 12);
QUENSA_LAYOUT(quensa_api_InternalParamsT, slaveStop, 16);

static_assert(sizeof(quensa_api_StreamCbParamsT) == 20);
QUENSA_LAYOUT(quensa_api_StreamCbParamsT, firstSample, 0);
QUENSA_LAYOUT(quensa_api_StreamCbParamsT, grChanged, 4);
QUENSA_LAYOUT(quensa_api_StreamCbParamsT, rfChanged, 8);
QUENSA_LAYOUT(quensa_api_StreamCbParamsT, fsChanged, 12);
QUENSA_LAYOUT(quensa_api_StreamCbParamsT, sampleCount, 16);

static_assert(sizeof(quensa_api_CallbackFnsT) == 24);
QUENSA_LAYOUT(quensa_api_CallbackFnsT, streamCallbackA, 0);
QUENSA_LAYOUT(quensa_api_CallbackFnsT, streamCallbackB, 8);
QUENSA_LAYOUT(quensa_api_CallbackFnsT, eventCallback, 16);

static_assert(sizeof(quensa_api_EventParamsT) == 16);
QUENSA_LAYOUT(quensa_api_EventParamsT, gainParams.gRdB, 0);
QUENSA_LAYOUT(quensa_api_EventParamsT, gainParams.lnaReductionDb, 4);
QUENSA_LAYOUT(quensa_api_EventParamsT, gainParams.gainDb, 8);
QUENSA_LAYOUT(quensa_api_EventParamsT, powerOverloadParams.overloadState, 0);
QUENSA_LAYOUT(quensa_api_EventParamsT, tolvanEModeParams.modeChange, 0);

static_assert(sizeof(quensa_api_TimedErrorInfoT) == 1552);
QUENSA_LAYOUT(quensa_api_TimedErrorInfoT, time, 0);
QUENSA_LAYOUT(quensa_api_TimedErrorInfoT, file, 8);
QUENSA_LAYOUT(quensa_api_TimedErrorInfoT, function, 264);
QUENSA_LAYOUT(quensa_api_TimedErrorInfoT, line, 520);
QUENSA_LAYOUT(quensa_api_TimedErrorInfoT, message, 524);

// Two 32-bit words and the 1552-byte union.
static_assert(sizeof(quensa_api_ServiceCmdBlockT) == 1560);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, command, 0);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, status, 4);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.version, 8);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.list.maxDevices, 8);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.list.numDevices, 12);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.list.devices, 16);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.select.device, 8);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.select.rootName, 104);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.select.reserved, 136);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.release, 8);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.logLevel, 8);
QUENSA_LAYOUT(quensa_api_ServiceCmdBlockT, payload.lastError, 8);

// Adds up as 32 + 64 + 2 * 144 + 24 + 1552 = 1960.
static_assert(sizeof(quensa_api_DeviceCmdBlockT) == 1960);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, command, 0);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, status, 4);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, logLevel, 8);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, tuner, 12);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, reason, 16);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, reasonExt, 20);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, internalReason, 24);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, devParams, 32);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, channel, 96);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, channel[1], 240);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, internalParams, 384);
QUENSA_LAYOUT(quensa_api_DeviceCmdBlockT, lastError, 408);

// Four sample arrays take 4 * 32256 = 129024 bytes, the two parameter records 2 * 20, and the last
// two words 8, which makes 129072.
static_assert(sizeof(quensa_api_DataSlotT) == 129072);
QUENSA_LAYOUT(quensa_api_DataSlotT, xiA, 0);
QUENSA_LAYOUT(quensa_api_DataSlotT, xqA, 32256);
QUENSA_LAYOUT(quensa_api_DataSlotT, xiB, 64512);
QUENSA_LAYOUT(quensa_api_DataSlotT, xqB, 96768);
QUENSA_LAYOUT(quensa_api_DataSlotT, paramsA, 129024);
QUENSA_LAYOUT(quensa_api_DataSlotT, paramsA.sampleCount, 129040);
QUENSA_LAYOUT(quensa_api_DataSlotT, paramsB, 129044);
QUENSA_LAYOUT(quensa_api_DataSlotT, paramsB.sampleCount, 129060);
QUENSA_LAYOUT(quensa_api_DataSlotT, reset, 129064);
QUENSA_LAYOUT(quensa_api_DataSlotT, blockNumber, 129068);

static_assert(sizeof(quensa_api_EventSlotT) == 24);
QUENSA_LAYOUT(quensa_api_EventSlotT, eventId, 0);
QUENSA_LAYOUT(quensa_api_EventSlotT, tuner, 4);
QUENSA_LAYOUT(quensa_api_EventSlotT, params, 8);

#undef QUENSA_LAYOUT

/* A host of the engine library written in plain C that drives an open device and its receivers
 * through the flat entries, reaching the library only through dlopen/dlsym.
 *
 *   flatapi_c_devices <path of libKestrune.so> <recording.wav>
 *
 * The recording holds the four stations of tools/StationLayout.h. The host opens it as a "FILE"
 * device, adds one receiver per station through the device entries, sets the receivers' filters
 * through the receiver entries, and registers its audio, main display, power, stereo, RDS and
 * playback-statistics handlers through the director entries. It checks each receiver's tone in
 * its audio, the peak of each receiver's display line at its station, the stereo flag, the
 * decoded PI, programme service name and radio text, and the playback statistics up to the end of
 * the file. While the file plays it also sets, unsets and deletes callbacks in a loop, freeing the
 * state behind each one as soon as it is unset. Teardown: callbacks unset, directors deleted,
 * device stopped, receivers removed, device closed, root deleted. Exit status 0 when every check
 * held. */

#define _GNU_SOURCE
#include <errno.h>
#include <math.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "flatapi_c_support.h"
#include "tools/StationLayout.h"

/* Signatures of the host's handlers, one for each kind of director. The first argument of each is
   the receiver id, which is how one director object can serve several receivers: the handler finds
   its station from the id. */
typedef void (*AudioHost)(uint64_t, void*, uint32_t, uint32_t);
typedef void (*LineHost)(uint64_t, void*, uint32_t);
typedef void (*PowerHost)(uint64_t, float, float, float);
typedef void (*FlagHost)(uint64_t, uint32_t);
typedef void (*RdsHost)(uint64_t, int32_t, uint16_t, const char*, const char*, const char*, uint32_t);
typedef void (*PlaybackHost)(uint64_t, uint32_t, uint32_t, uint32_t);

/* X(name, result, (arguments)) declares a pointer `name` and binds it in BindAll(). */
#define ENTRIES(X)                                                                                      \
    X(new_CoreRadio, void*, (void))                                                                     \
    X(delete_CoreRadio, void, (void*))                                                                  \
    X(CoreRadio_OpenDevice, uint32_t, (void*, const char*, uint32_t, const char*, uint32_t, uint64_t*)) \
    X(CoreRadio_CloseDevice, uint32_t, (void*, uint64_t))                                               \
    X(CoreRadio_GetDevice, void*, (void*, uint64_t))                                                    \
    X(ICoreRadioDevice_Open, int32_t, (void*, const char*, uint32_t))                                   \
    X(ICoreRadioDevice_Start, uint32_t, (void*))                                                        \
    X(ICoreRadioDevice_Stop, uint32_t, (void*))                                                         \
    X(ICoreRadioDevice_GetDeviceCenterFrequency, uint64_t, (void*))                                     \
    X(ICoreRadioDevice_GetDeviceSampleRate, double, (void*))                                            \
    X(ICoreRadioDevice_SupportsStreamSeeking, uint32_t, (void*))                                        \
    X(ICoreRadioDevice_GetAvailableAntennas, void*, (void*))                                            \
    X(CoreRadioStringList_size, uint32_t, (void*))                                                      \
    X(delete_CoreRadioStringList, void, (void*))                                                        \
    X(ICoreRadioDevice_AddReceiver, uint32_t, (void*, uint64_t*))                                       \
    X(ICoreRadioDevice_RemoveReceiver, uint32_t, (void*, uint64_t))                                     \
    X(ICoreRadioDevice_StartReceiver, void, (void*, uint64_t))                                          \
    X(ICoreRadioDevice_GetReceiver, void*, (void*, uint64_t))                                           \
    X(ICoreRadioDevice_SetReceiverDemodulator, uint32_t, (void*, uint64_t, int32_t))                    \
    X(ICoreRadioDevice_SetReceiverTuneOffset, uint32_t, (void*, uint64_t, int64_t))                     \
    X(ICoreRadioDevice_SetReceiverBandwidth, uint32_t, (void*, uint64_t, uint32_t))                     \
    X(ICoreRadioDevice_SetDeviceRepeatEnable, uint32_t, (void*, uint32_t))                              \
    X(ICoreRadioDevice_GetDeviceRepeatEnabled, uint32_t, (void*))                                       \
    X(ICoreRadioDevice_SetDeviceSeek, uint32_t, (void*, uint32_t))                                      \
    X(ICoreRadioDevice_SetMainDisplayFftSize, void, (void*, uint32_t))                                  \
    X(ICoreRadioDevice_SetMainDisplayOutputWidth, void, (void*, uint64_t, uint32_t))                    \
    X(ICoreRadioDevice_SetMainDisplayTopLevel, void, (void*, uint64_t, int32_t))                        \
    X(ICoreRadioDevice_SetMainDisplayBottomLevel, void, (void*, uint64_t, int32_t))                     \
    X(ICoreRadioDevice_SetMainDisplayCenterOffset, void, (void*, uint64_t, int64_t, uint32_t))          \
    X(ICoreRadioReceiver_IsStarted, uint32_t, (void*))                                                  \
    X(ICoreRadioReceiver_GetReceiverId, uint64_t, (void*))                                              \
    X(ICoreRadioReceiver_GetDemodulator, int32_t, (void*))                                              \
    X(ICoreRadioReceiver_SetAgcEnable, void, (void*, uint32_t))                                         \
    X(ICoreRadioReceiver_SetSquelchEnable, void, (void*, uint32_t))                                     \
    X(ICoreRadioReceiver_SetAmLowCutFrequency, void, (void*, uint32_t))                                 \
    X(ICoreRadioReceiver_SetSsbLowCutFrequency, void, (void*, uint32_t))                                \
    X(ICoreRadioReceiver_SetNfmLowCutFrequency, void, (void*, uint32_t))                                \
    X(ICoreRadioReceiver_SetWfmStereoEnabled, void, (void*, uint32_t))                                  \
    X(ICoreRadioReceiver_SetWfmLowCutFrequency, void, (void*, uint32_t))                                \
    X(ICoreRadioReceiver_SetWfmHighCutFrequency, void, (void*, uint32_t))                               \
    X(ICoreRadioReceiver_SetWFmDeemphasisMode, void, (void*, int32_t))                                  \
    X(ICoreRadioReceiver_SetRdsDecoderEnable, void, (void*, uint32_t))                                  \
    X(ICoreRadioReceiver_ResetRdsDecoder, void, (void*))                                                \
    X(ICoreRadioReceiver_SetPowerMeasurementMode, void, (void*, int32_t))                               \
    X(ICoreRadioReceiver_SetAudioCallback, void, (void*, void*))                                        \
    X(ICoreRadioReceiver_SetMainDisplayFftCallback, void, (void*, void*))                               \
    X(ICoreRadioReceiver_SetPowerMeasurementCallback, void, (void*, void*))                             \
    X(ICoreRadioReceiver_SetWfmStereoCallback, void, (void*, void*))                                    \
    X(ICoreRadioReceiver_SetRdsUpdateCallback, void, (void*, void*))                                    \
    X(ICoreRadioReceiver_SetPlaybackStatsCallback, void, (void*, void*))                                \
    X(new_ICoreRadioReceiverAudioCallback, void*, (void))                                               \
    X(delete_ICoreRadioReceiverAudioCallback, void, (void*))                                            \
    X(ICoreRadioReceiverAudioCallback_director_connect, void, (void*, AudioHost))                       \
    X(new_ICoreRadioReceiverMainDisplayFftCallback, void*, (void))                                      \
    X(delete_ICoreRadioReceiverMainDisplayFftCallback, void, (void*))                                   \
    X(ICoreRadioReceiverMainDisplayFftCallback_director_connect, void, (void*, LineHost))               \
    X(new_ICoreRadioReceiverPowerMeasurementCallback, void*, (void))                                    \
    X(delete_ICoreRadioReceiverPowerMeasurementCallback, void, (void*))                                 \
    X(ICoreRadioReceiverPowerMeasurementCallback_director_connect, void, (void*, PowerHost))            \
    X(new_ICoreRadioReceiverWfmStereoCallback, void*, (void))                                           \
    X(delete_ICoreRadioReceiverWfmStereoCallback, void, (void*))                                        \
    X(ICoreRadioReceiverWfmStereoCallback_director_connect, void, (void*, FlagHost))                    \
    X(new_ICoreRadioReceiverRdsUpdateCallback, void*, (void))                                           \
    X(delete_ICoreRadioReceiverRdsUpdateCallback, void, (void*))                                        \
    X(ICoreRadioReceiverRdsUpdateCallback_director_connect, void, (void*, RdsHost))                     \
    X(ICoreRadioReceiverRdsUpdateCallback_Execute, void,                                                \
      (void*, uint64_t, int32_t, uint16_t, const char*, const char*, const char*, uint32_t))            \
    X(new_ICoreRadioReceiverPlaybackStatsCallback, void*, (void))                                       \
    X(delete_ICoreRadioReceiverPlaybackStatsCallback, void, (void*))                                    \
    X(ICoreRadioReceiverPlaybackStatsCallback_director_connect, void, (void*, PlaybackHost))

/* The one list is expanded twice, here to declare the pointers and in BindAll to fill them, so a
   new entry needs just one more X row and cannot be declared without being bound. */
ENTRIES(FLATAPI_DECLARE_ENTRY)

static void BindAll(void) {
    /* Handed to LoadEngine as a function pointer. No entry of the list may be called before it has
       run, since the pointers hold nothing until then. */
    ENTRIES(FLATAPI_BIND_ENTRY)
}

/* ---- error callbacks and texts ---------------------------------------------------------- */

static pthread_mutex_t reportMutex = PTHREAD_MUTEX_INITIALIZER;
/* Count and text of the error reports, both guarded by reportMutex. The count goes back to zero in
   TakeReports, but the text stays until the next report overwrites it. */
static int reportCount;
static char lastReport[512];

/* Shared end of the four error handlers. It keeps the number of reports and the text of the latest
   one, in the form "argument-null: null string" that main compares against. A null message is
   replaced because passing NULL to %s is undefined. */
static void Record(const char* kind, const char* message) {
    pthread_mutex_lock(&reportMutex);
    ++reportCount;
    snprintf(lastReport, sizeof(lastReport), "%s: %s", kind, message != NULL ? message : "(null)");
    pthread_mutex_unlock(&reportMutex);
}
static void OnGeneral(const char* message) {
    Record("general", message);
}
static void OnArgument(const char* message, const char* parameter) {
    Record("argument", message);
}
static void OnArgumentNull(const char* message, const char* parameter) {
    Record("argument-null", message);
}
/* Stores the second argument where the other handlers store the message, so a text comparison for
   this kind has to expect the parameter. */
static void OnArgumentOutOfRange(const char* message, const char* parameter) {
    Record("out-of-range", parameter);
}
/* The copy comes from malloc through strdup, so whoever takes it over has to release it with free. */
static char* MakeString(const char* text) {
    return strdup(text);
}

/* Reports since the last call, and the last one's text. */
static int TakeReports(char* last, size_t size) {
    /* Reading and resetting the count under one lock means a report from another thread is counted
       either in this call or in the next one, never lost or counted twice. When the result is 0,
       the text copied out is that of an older report. */
    pthread_mutex_lock(&reportMutex);
    const int count = reportCount;
    reportCount = 0;
    if (last != NULL) {
        snprintf(last, size, "%s", lastReport);
    }
    pthread_mutex_unlock(&reportMutex);
    return count;
}

/* ---- what the host's handlers received ---------------------------------------------------- */

enum { AM, NFM, USB, WFM, STATION_COUNT };
/* Values passed to SetReceiverDemodulator and expected back from GetDemodulator. They are separate
   from the array indices above: NFM is index 1 but demodulator 4, and WFM is index 3 but
   demodulator 5. */
enum { DEMOD_AM = 1, DEMOD_USB = 2, DEMOD_NFM = 4, DEMOD_WFM = 5 };

#define AUDIO_RATE 48000
#define AUDIO_KEEP (2 * AUDIO_RATE) /* frames kept: the last two seconds */
/* Bytes in one display line. The same constant is requested from the device in SetUpReceiver and
   required in OnMainDisplay, and the line checks compute their byte positions from it. */
#define LINE_WIDTH 512
#define ZOOM_STEP 8 /* scale 10^(0.15 * 8) = 15.85: a view of 31.5 kHz */

/* One station of the recording with its receiver. The first four fields are fixed by the table
   below, SetUpReceiver fills in id and receiver, and the rest starts at zero and is written by the
   handlers. */
struct Station {
    const char* name;
    int32_t demodulator;
    int64_t offsetHz;
    uint32_t bandwidth;
    /* Has to be assigned before a handler that looks it up can run. The stereo handler is
       registered on the WFM receiver after that receiver got its id, and the other looking-up
       handlers are registered after the set-up loop in main. */
    uint64_t id;
    void* receiver;

    /* Host side, under the host mutex. */
    float audio[2 * AUDIO_KEEP]; /* ring of interleaved frames */
    /* Total number of frames received, not a ring position. It keeps growing, and the slot to
       write is this value modulo AUDIO_KEEP. */
    size_t framesSeen;
    unsigned char line[LINE_WIDTH];
    long lines;
    long powerReports;
    long stereoReports;
    uint32_t stereo;
    long rdsUpdates;
    uint32_t pi;
    char ps[80];
    char rt[80];
    long calls; /* every handler call for this receiver */
};

/* The order has to match the index enum, because the code picks entries as stations[AM] or
   stations[WFM] while the set-up loop runs through them by number. */
static struct Station stations[STATION_COUNT] = {
    {.name = "AM", .demodulator = DEMOD_AM, .offsetHz = STATION_AM_OFFSET_HZ, .bandwidth = 6000},
    {.name = "NFM", .demodulator = DEMOD_NFM, .offsetHz = STATION_NFM_OFFSET_HZ, .bandwidth = 12500},
    {.name = "USB", .demodulator = DEMOD_USB, .offsetHz = STATION_USB_OFFSET_HZ, .bandwidth = 2800},
    {.name = "WFM", .demodulator = DEMOD_WFM, .offsetHz = STATION_WFM_OFFSET_HZ, .bandwidth = 200000},
};

/* Guards the host-side fields of the stations and the counters below, which engine threads write
   in the handlers while main waits on them or reads them. */
static pthread_mutex_t hostMutex = PTHREAD_MUTEX_INITIALIZER;
/* Has no static initialiser because it must use the monotonic clock. main initialises it with that
   attribute before the engine is loaded, so before a handler could signal it. */
static pthread_cond_t hostChanged;
/* Calls whose id matched no station. main expects this to stay 0 through the whole run. */
static long unknownIds;
static uint32_t playbackLength;
static uint32_t playbackMaxPosition;
static long playbackReports;
static int playbackEnded;

/* Caller holds hostMutex. */
static struct Station* StationOf(uint64_t id) {
    /* Looks the id up and also counts the call, so a handler should call it exactly once. The
       per-station count is what later shows whether a call arrived after the callbacks were unset. */
    for (int i = 0; i < STATION_COUNT; ++i) {
        if (stations[i].id == id) {
            ++stations[i].calls;
            return &stations[i];
        }
    }
    ++unknownIds;
    return NULL;
}

/* Appends interleaved stereo samples to the station's ring. count is a number of floats, not of
   frames: a count of 960 adds 480 frames. The loop condition i + 1 < count drops an unpaired last
   sample, so a count of 5 adds two frames. */
static void OnAudio(uint64_t id, void* samples, uint32_t count, uint32_t muted) {
    pthread_mutex_lock(&hostMutex);
    struct Station* s = StationOf(id);
    if (s != NULL) {
        const float* in = samples;
        for (uint32_t i = 0; i + 1 < count; i += 2) {
            /* Once two seconds have been stored the oldest frame is overwritten: with framesSeen
               at 96001 the slot is 1. */
            const size_t slot = s->framesSeen % AUDIO_KEEP;
            s->audio[2 * slot] = in[i];
            s->audio[2 * slot + 1] = in[i + 1];
            ++s->framesSeen;
        }
    }
    pthread_cond_broadcast(&hostChanged);
    pthread_mutex_unlock(&hostMutex);
}

static void OnMainDisplay(uint64_t id, void* line, uint32_t count) {
    pthread_mutex_lock(&hostMutex);
    struct Station* s = StationOf(id);
    /* A line of another width is dropped without being counted. This keeps the memcpy within the
       buffer, and EverythingReported then keeps waiting for lines of the requested width. */
    if (s != NULL && count == LINE_WIDTH) {
        memcpy(s->line, line, LINE_WIDTH);
        ++s->lines;
    }
    pthread_cond_broadcast(&hostChanged);
    pthread_mutex_unlock(&hostMutex);
}

/* Counts the report and ignores the values. It does not signal hostChanged; a waiter sees the new
   count when another handler, such as OnAudio, next wakes it. */
static void OnPower(uint64_t id, float sMeter, float powerDbm, float aboveNoise) {
    pthread_mutex_lock(&hostMutex);
    struct Station* s = StationOf(id);
    if (s != NULL) {
        ++s->powerReports;
    }
    pthread_mutex_unlock(&hostMutex);
}

/* Keeps the latest flag and the number of reports. EverythingReported needs the flag to be exactly
   1, and the final check also wants at least one report behind it. */
static void OnStereo(uint64_t id, uint32_t stereo) {
    pthread_mutex_lock(&hostMutex);
    struct Station* s = StationOf(id);
    if (s != NULL) {
        ++s->stereoReports;
        s->stereo = stereo;
    }
    pthread_cond_broadcast(&hostChanged);
    pthread_mutex_unlock(&hostMutex);
}

static void OnRds(uint64_t id, int32_t type, uint16_t pi, const char* ps, const char* rt, const char* pty,
                  uint32_t isAText) {
    pthread_mutex_lock(&hostMutex);
    struct Station* s = StationOf(id);
    if (s != NULL) {
        /* Each update carries what changed: the code, the service name or the radio text. */
        ++s->rdsUpdates;
        /* The type says which argument is meaningful, so just that field is stored and the others
           keep what earlier updates brought. A type outside 0 to 3 is counted but changes nothing. */
        switch (type) {
            /* Type 0 empties the three fields, so that RdsComplete cannot hold on values from
               before it and has to wait for fresh ones. */
            case 0:
                s->pi = 0;
                s->ps[0] = '\0';
                s->rt[0] = '\0';
                break;
            case 1:
                s->pi = pi;
                break;
            case 2:
                /* The text is copied, not kept as a pointer, so it stays readable after the
                   handler returns. More than 79 characters would be cut. */
                snprintf(s->ps, sizeof(s->ps), "%s", ps);
                break;
            case 3:
                snprintf(s->rt, sizeof(s->rt), "%s", rt);
                break;
        }
    }
    pthread_cond_broadcast(&hostChanged);
    pthread_mutex_unlock(&hostMutex);
}

static void OnPlayback(uint64_t id, uint32_t length, uint32_t position, uint32_t ended) {
    pthread_mutex_lock(&hostMutex);
    /* Called for its counting alone: the playback figures are kept for the whole device, not by
       station. */
    StationOf(id);
    ++playbackReports;
    playbackLength = length;
    /* The highest position is kept rather than the latest, because the position falls back when
       playback returns to the start of the file. */
    if (position > playbackMaxPosition) {
        playbackMaxPosition = position;
    }
    /* Sticky: a later report with ended at 0 does not clear it, so the waiting thread cannot miss
       the end. */
    playbackEnded = playbackEnded || ended != 0;
    pthread_cond_broadcast(&hostChanged);
    pthread_mutex_unlock(&hostMutex);
}

/* A time-out only guards against a hang: under ThreadSanitizer (on a busy machine) the engine runs
   many times slower than the recording's real time. */
#if defined(__SANITIZE_THREAD__)
#define TIMEOUT_SCALE 5
#else
#define TIMEOUT_SCALE 1
#endif

/* Waits until predicate() holds (checked under the host mutex) or the time-out passes. */
static int WaitFor(int (*predicate)(void), int seconds) {
    /* Returns 1 when the predicate held and 0 after the time-out. The deadline is an absolute
       monotonic time, matching the clock main gave hostChanged. Against the default real-time
       clock it would lie far in the past and the wait would end at once. */
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    /* A wait of 120 seconds stays 120 at scale 1 and becomes 600 at scale 5. */
    deadline.tv_sec += (time_t)seconds * TIMEOUT_SCALE;
    pthread_mutex_lock(&hostMutex);
    /* Tested once before waiting, because the condition may already hold and no further broadcast
       might come. */
    int ok = predicate();
    while (!ok) {
        /* Handlers broadcast for changes of many kinds, and wake-ups can also be spurious, so the
           predicate is tested after each one. As the deadline is absolute, frequent wake-ups do
           not lengthen the wait. */
        if (pthread_cond_timedwait(&hostChanged, &hostMutex, &deadline) == ETIMEDOUT) {
            /* One last look, since a handler may have changed the state between the time-out and
               this thread getting the mutex back. */
            ok = predicate();
            break;
        }
        ok = predicate();
    }
    pthread_mutex_unlock(&hostMutex);
    return ok;
}

/* Removes trailing spaces in place; a text of spaces alone becomes empty. The test n > 0 stops it
   from reading before the start of the buffer. */
static void TrimRight(char* text) {
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') {
        text[--n] = '\0';
    }
}

/* True when the code, the service name and the radio text all match the recording's. The caller
   holds hostMutex, both through WaitFor and in the final checks of main. */
static int RdsComplete(void) {
    struct Station* s = &stations[WFM];
    char rt[80];
    /* Works on a copy so that the stored radio text keeps its padding for the printed messages.
       The service name is compared exactly as received, trailing spaces included. */
    snprintf(rt, sizeof(rt), "%s", s->rt);
    TrimRight(rt);
    return s->pi == STATION_RDS_PI && strcmp(s->ps, STATION_RDS_PS) == 0 && strcmp(rt, STATION_RDS_RT) == 0;
}

/* Predicate for WaitFor. Each station needs a full ring of 96000 frames, three display lines and
   one power report; the WFM station also needs the stereo flag and its complete RDS data. The full
   ring also means that LastSecond has enough frames later. */
static int EverythingReported(void) {
    for (int i = 0; i < STATION_COUNT; ++i) {
        if (stations[i].framesSeen < AUDIO_KEEP || stations[i].lines < 3 || stations[i].powerReports == 0) {
            return 0;
        }
    }
    return stations[WFM].stereo == 1 && RdsComplete();
}

/* Gives the flag the function form WaitFor takes, so that it is read under hostMutex. */
static int PlaybackEnded(void) {
    return playbackEnded;
}

/* ---- measuring --------------------------------------------------------------------------- */

/* Power of one frequency in x (Goertzel). */
static double TonePower(const float* x, size_t n, double rate, double hz) {
    /* Phase step per sample. The recurrence below acts as a resonator at this frequency and needs
       one cosine for the whole run instead of a sine and cosine for each sample. */
    const double w = 2.0 * M_PI * hz / rate;
    const double c = 2.0 * cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    /* Squared magnitude of the frequency component, divided by n squared so that it does not grow
       with the length. A sine of amplitude 1 that fits a whole number of cycles into x gives 0.25. */
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / ((double)n * n);
}

/* Ascending order for qsort. The two comparisons give -1, 0 or 1; returning x - y as an int would
   turn a difference such as 0.3 into 0, which means equal. */
static int CompareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The strongest of the probe frequencies 100 Hz to 6 kHz (in steps of 20 Hz) in x, and how far it
 * stands above the median probe, in dB. */
static double StrongestTone(const float* x, size_t n, double* aboveMedianDb) {
    /* 5900 / 20 + 1 = 296 probes, the last one at 100 + 20 * 295 = 6000 Hz. With one second of
       audio a probe responds to a band of about 1 Hz, so a test tone should lie on this 20 Hz grid
       to be measured at full strength. */
    enum { PROBES = (6000 - 100) / 20 + 1 };
    double powers[PROBES], sorted[PROBES];
    int best = 0;
    for (int k = 0; k < PROBES; ++k) {
        powers[k] = TonePower(x, n, AUDIO_RATE, 100.0 + 20.0 * k);
        sorted[k] = powers[k];
        /* The strict comparison keeps the lowest frequency on a tie. For silent audio that is the
           100 Hz probe. */
        if (powers[k] > powers[best]) {
            best = k;
        }
    }
    /* Sorts the copy, because best is an index into the unsorted powers. The tiny addend in the
       next statement avoids dividing by zero: silence gives minus infinity dB, which fails a
       minimum in dB instead of yielding a NaN. */
    qsort(sorted, PROBES, sizeof(double), CompareDoubles);
    *aboveMedianDb = 10.0 * log10(powers[best] / (sorted[PROBES / 2] + 1e-300));
    return 100.0 + 20.0 * best;
}

/* The last second of one channel of a station's audio (caller holds hostMutex). */
static void LastSecond(const struct Station* s, int channel, float* out) {
    /* Copies the frames oldest first. At least AUDIO_RATE frames must have been seen; below that
       the unsigned subtraction wraps and picks unrelated slots. */
    const size_t frames = AUDIO_RATE;
    for (size_t i = 0; i < frames; ++i) {
        /* With framesSeen at 100000 the copy starts at slot 52000, runs to slot 95999 and goes on
           from slot 0 to slot 3999. */
        const size_t slot = (s->framesSeen - frames + i) % AUDIO_KEEP;
        out[i] = s->audio[2 * slot + channel];
    }
}

/* Median through a histogram of the 256 byte values, without sorting or changing the line. For 512
   bytes it returns the first value at which the running count reaches 257, the upper of the two
   middle values. */
static int Median(const unsigned char* line, int n) {
    int counts[256] = {0};
    for (int i = 0; i < n; ++i) {
        ++counts[line[i]];
    }
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += counts[v];
        if (seen > n / 2) {
            return v;
        }
    }
    /* Reached just for n = 0; otherwise the running count has passed n / 2 by the last value. */
    return 255;
}

/* The display line of a narrowband station (a view of the station's centre, ZOOM_STEP): the peak
 * byte, expected at the middle plus the peak's distance from the station's frequency. */
static void CheckNarrowbandLine(const struct Station* s, double peakOffsetHz, int toleranceBytes) {
    /* Width of the zoomed view in Hz. The exponent has to follow the scale that ZOOM_STEP asks of
       the device, or the expected byte moves away from the real one. */
    const double span = STATIONS_SAMPLE_RATE / pow(10.0, 0.15 * ZOOM_STEP);
    /* The station sits in the middle, at byte 256. In a view of 31.5 kHz a peak 1000 Hz above it
       is 1000 / 31500 * 512 = 16.25 bytes further right, so byte 272 is expected. */
    const int expected = (int)lround(LINE_WIDTH / 2.0 + peakOffsetHz / span * LINE_WIDTH);
    /* Finds the highest byte; among equal ones the leftmost wins, because the comparison is
       strict. */
    int peak = 0;
    for (int i = 1; i < LINE_WIDTH; ++i) {
        if (s->line[i] > s->line[peak]) {
            peak = i;
        }
    }
    const int median = Median(s->line, LINE_WIDTH);
    printf("%s: display peak %d at byte %d (expected %d +- %d), median %d\n", s->name, s->line[peak], peak,
           expected, toleranceBytes, median);
    CHECK(abs(peak - expected) <= toleranceBytes, "%s: display peak at byte %d, expected %d", s->name, peak,
          expected);
    /* The peak has to stand clearly out of the line and also stay below 255: at the top of the
       byte range a clipped peak could not be told from a correct one. */
    CHECK(s->line[peak] >= median + 40 && s->line[peak] < 255, "%s: display peak %d over a median of %d",
          s->name, s->line[peak], median);
}

/* Checks levels rather than the position of the peak, because a wideband FM signal moves across
   its deviation and its strongest byte differs from line to line. */
static void CheckWideLine(const struct Station* s) {
    /* The whole band, centre in the middle: the station covers +-100 kHz around its byte. */
    const double hzPerByte = (double)STATIONS_SAMPLE_RATE / LINE_WIDTH;
    const int expected = (int)lround(LINE_WIDTH / 2.0 + STATION_WFM_OFFSET_HZ / hzPerByte);
    /* The search covers 75 kHz on each side of the station. The window is not clamped, so the
       station's offset must leave that much room inside the line. */
    const int half = (int)(75000.0 / hzPerByte);
    int peak = expected;
    for (int i = expected - half; i <= expected + half; ++i) {
        if (s->line[i] > s->line[peak]) {
            peak = i;
        }
    }
    const int median = Median(s->line, LINE_WIDTH);
    printf("%s: display %d at the station's byte %d, peak %d at byte %d, median %d\n", s->name,
           s->line[expected], expected, s->line[peak], peak, median);
    CHECK(s->line[expected] >= median + 40, "%s: display at the station's byte %d is %d over a median of %d",
          s->name, expected, s->line[expected], median);
    CHECK(s->line[peak] >= median + 40, "%s: display peak %d over a median of %d", s->name, s->line[peak],
          median);
}

/* Checks that the strongest tone in the last second of one channel is the station's own and stands
   out from the other probes. The caller holds hostMutex. The static buffer keeps 192 kB off the
   stack. */
static void CheckAudio(const struct Station* s, int channel, double toneHz, double minimumDb) {
    static float x[AUDIO_RATE];
    CHECK(s->framesSeen >= AUDIO_RATE, "%s: %zu audio frames", s->name, s->framesSeen);
    /* Leaves before LastSecond, whose subtraction would wrap with less than one second of audio. */
    if (s->framesSeen < AUDIO_RATE) {
        return;
    }
    LastSecond(s, channel, x);
    double aboveMedian = 0.0;
    const double strongest = StrongestTone(x, AUDIO_RATE, &aboveMedian);
    printf("%s channel %d: strongest tone %.0f Hz, %.1f dB above the median\n", s->name, channel, strongest,
           aboveMedian);
    /* The tolerance is one probe step, so the neighbouring probe is still accepted. */
    CHECK(fabs(strongest - toneHz) <= 20.0, "%s channel %d: strongest tone %.0f Hz, expected %.0f Hz",
          s->name, channel, strongest, toneHz);
    CHECK(aboveMedian >= minimumDb, "%s channel %d: tone %.1f dB above the median", s->name, channel,
          aboveMedian);
}

/* Stereo: the tone of one channel stays out of the other. */
static void CheckSeparation(const struct Station* s) {
    static float left[AUDIO_RATE], right[AUDIO_RATE];
    /* Returns without a message; for the same station CheckAudio has already reported too few
       frames. */
    if (s->framesSeen < AUDIO_RATE) {
        return;
    }
    LastSecond(s, 0, left);
    LastSecond(s, 1, right);
    /* Power of the unwanted tone over that of the wanted one within the same channel, so the
       overall volume cancels out. The limit of -20 dB means the other channel's tone has at most a
       hundredth of the power. The right channel is measured with the tones swapped. */
    const double leftDb = 10.0 * log10(TonePower(left, AUDIO_RATE, AUDIO_RATE, STATION_WFM_RIGHT_TONE_HZ) /
                                       TonePower(left, AUDIO_RATE, AUDIO_RATE, STATION_WFM_LEFT_TONE_HZ));
    const double rightDb = 10.0 * log10(TonePower(right, AUDIO_RATE, AUDIO_RATE, STATION_WFM_LEFT_TONE_HZ) /
                                        TonePower(right, AUDIO_RATE, AUDIO_RATE, STATION_WFM_RIGHT_TONE_HZ));
    printf("%s: the other channel's tone at %.1f dB (left) and %.1f dB (right)\n", s->name, leftDb, rightDb);
    CHECK(leftDb < -20.0 && rightDb < -20.0, "%s: separation %.1f dB and %.1f dB", s->name, leftDb, rightDb);
}

/* ---- the unset-and-delete loop ----------------------------------------------------------- */

/* The state behind one registration, freed right after the callback is unset and deleted. */
struct LoopContext {
    /* Atomic because the engine's thread raises it while the main thread polls it. The sum is
       plain: it is written in the handler and not read by the main thread. */
    atomic_int entered;
    double sum;
};
/* The handler receives nothing but a receiver id, so it finds its state through this pointer. It
   is atomic since the main thread replaces it while the engine may be calling. */
static struct LoopContext* _Atomic loopContext;

static void OnLoopAudio(uint64_t id, void* samples, uint32_t count, uint32_t muted) {
    /* Loaded once, so that the whole call works on one context even if the pointer is changed
       meanwhile. */
    struct LoopContext* context = atomic_load(&loopContext);
    if (context == NULL) {
        return;
    }
    /* Counted before the work below, so that the waiting loop can go on to unset the callback
       while this call is still running. */
    atomic_fetch_add(&context->entered, 1);
    const float* in = samples;
    double sum = 0.0;
    /* The repeated passes do nothing for the result; they lengthen the call so that it is more
       likely to overlap with the unset. */
    for (int pass = 0; pass < 16; ++pass) {
        for (uint32_t i = 0; i < count; ++i) {
            sum += (double)in[i] * in[i];
        }
    }
    context->sum += sum; /* after the context was freed, the sanitizer reports this */
}

/* Tests that unsetting a callback waits for a call in progress. The state is freed right after the
   unset, so if SetAudioCallback returned while OnLoopAudio was still running, the handler would
   touch freed memory. */
static void SetUnsetDeleteLoop(void* receiver) {
    long entered = 0;
    for (int round = 0; round < 100; ++round) {
        struct LoopContext* context = calloc(1, sizeof(*context));
        /* Published before the callback is registered, so the first call of the round already
           finds its state. */
        atomic_store(&loopContext, context);
        void* audio = new_ICoreRadioReceiverAudioCallback();
        ICoreRadioReceiverAudioCallback_director_connect(audio, OnLoopAudio);
        ICoreRadioReceiver_SetAudioCallback(receiver, audio);
        /* Rounds 0, 10 and so on to 90 wait for a call; the others unset at once, which also
           covers a callback removed before it was used. */
        if (round % 10 == 0) {
            /* Until a call has begun, so that it still runs while the callback is unset below. */
            const time_t deadline = time(NULL) + 30;
            /* The limit of 30 seconds turns a receiver that delivers no audio into a failed check
               instead of a hang. */
            while (atomic_load(&context->entered) == 0 && time(NULL) < deadline) {
                sched_yield();
            }
        }
        /* The order matters: unset first, then delete the director, then withdraw the pointer, and
           free the state last. Deleting or freeing before the unset would leave the receiver with
           a callback whose memory is gone. */
        ICoreRadioReceiver_SetAudioCallback(receiver, NULL);
        delete_ICoreRadioReceiverAudioCallback(audio);
        atomic_store(&loopContext, NULL);
        entered += atomic_load(&context->entered);
        free(context);
    }
    /* The ten waiting rounds bring at least one call each when audio flows, hence the minimum of
       10. */
    CHECK(entered >= 10, "%ld calls reached the loop's callbacks", entered);
}

/* ---- the host ------------------------------------------------------------------------------ */

static char home[256];

/* HOME and ALSA configuration of our own: the settings go to a temporary folder, and the default
 * sound output is a card that does not exist, so audio inputs drop their audio instead of pacing
 * playback at real time. */
static void MakeHome(void) {
    /* Has to run before LoadEngine, so that the environment is in place before the library first
       reads its settings or the ALSA configuration. */
    MakeTemporaryHome(home, sizeof(home), "flatapi-c-devices");
    char path[400];
    snprintf(path, sizeof(path), "%s/asoundrc", home);
    FILE* rc = fopen(path, "w");
    /* Exit status 2 marks a problem with the set-up, as the usage error in main does. */
    if (rc == NULL) {
        perror(path);
        exit(2);
    }
    fputs(
        "pcm.!default {\n    type hw\n    card 31\n    device 0\n}\nctl.!default {\n    type hw\n    card "
        "31\n}\n",
        rc);
    fclose(rc);
    char top[400];
    snprintf(top, sizeof(top), "%s/alsa.conf", home);
    FILE* conf = fopen(top, "w");
    if (conf == NULL) {
        perror(top);
        exit(2);
    }
    /* ALSA reads this file in place of the system-wide configuration, and its hook then loads the
       asoundrc written above, so the machine's own sound cards do not affect the run. */
    fprintf(conf,
            "@hooks [\n    {\n        func load\n        files [ \"%s\" ]\n        errors false\n    }\n]\n",
            path);
    fclose(conf);
    setenv("ALSA_CONFIG_PATH", top, 1);
}

/* The stereo flag is reported only when it changes, so its handler is set before the receiver
 * starts. */
static void SetUpReceiver(void* device, struct Station* s, void* stereoHandler) {
    /* Writes the new receiver's id into the station. The calls below pass that id to the device,
       and the handlers use it to find the station. */
    CHECK(ICoreRadioDevice_AddReceiver(device, &s->id) == 1, "%s: add receiver", s->name);
    /* Demodulator first: a change to or from WFM rebuilds the receiver's channel, which then
     * needs its tuning again. */
    CHECK(ICoreRadioDevice_SetReceiverDemodulator(device, s->id, s->demodulator) == 1, "%s: demodulator",
          s->name);
    /* Despite its name this entry is given the absolute frequency, centre plus offset, while
       SetMainDisplayCenterOffset below takes the offset from the centre. */
    CHECK(
        ICoreRadioDevice_SetReceiverTuneOffset(device, s->id, (int64_t)STATIONS_CENTRE_HZ + s->offsetHz) == 1,
        "%s: tuning", s->name);
    CHECK(ICoreRadioDevice_SetReceiverBandwidth(device, s->id, s->bandwidth) == 1, "%s: bandwidth", s->name);
    s->receiver = ICoreRadioDevice_GetReceiver(device, s->id);
    CHECK(s->receiver != NULL, "%s: receiver", s->name);
    /* Without a receiver the calls below would pass a null pointer, so the program ends here. */
    if (s->receiver == NULL) {
        exit(1);
    }
    CHECK(ICoreRadioReceiver_GetReceiverId(s->receiver) == s->id, "%s: receiver id", s->name);
    CHECK(ICoreRadioReceiver_GetDemodulator(s->receiver) == s->demodulator, "%s: demodulator read back",
          s->name);

    /* Filters and audio through the receiver's own entries. */
    ICoreRadioReceiver_SetSquelchEnable(s->receiver, 0);
    ICoreRadioReceiver_SetAgcEnable(s->receiver, 1);
    ICoreRadioReceiver_SetPowerMeasurementMode(s->receiver, 1);
    /* Each demodulator has its own low-cut entry, and USB uses the SSB one. The WFM case also
       switches on stereo and the RDS decoder, which the checks on that station depend on. */
    switch (s->demodulator) {
        case DEMOD_AM:
            ICoreRadioReceiver_SetAmLowCutFrequency(s->receiver, 100);
            break;
        case DEMOD_NFM:
            ICoreRadioReceiver_SetNfmLowCutFrequency(s->receiver, 100);
            break;
        case DEMOD_USB:
            ICoreRadioReceiver_SetSsbLowCutFrequency(s->receiver, 100);
            break;
        case DEMOD_WFM:
            ICoreRadioReceiver_SetWfmStereoEnabled(s->receiver, 2); /* any non-zero value is true */
            ICoreRadioReceiver_SetWfmLowCutFrequency(s->receiver, 30);
            ICoreRadioReceiver_SetWfmHighCutFrequency(s->receiver, 15000);
            ICoreRadioReceiver_SetWFmDeemphasisMode(s->receiver, 50);
            ICoreRadioReceiver_SetRdsDecoderEnable(s->receiver, 1);
            break;
    }

    /* The receiver's own view of the main display. */
    ICoreRadioDevice_SetMainDisplayOutputWidth(device, s->id, LINE_WIDTH);
    ICoreRadioDevice_SetMainDisplayTopLevel(device, s->id, 20);
    ICoreRadioDevice_SetMainDisplayBottomLevel(device, s->id, -160);
    /* The WFM station is viewed with step 0, a scale of 10^0 = 1, which shows the whole band
       around the device's centre. The narrowband stations are centred and zoomed by ZOOM_STEP.
       CheckWideLine and CheckNarrowbandLine assume exactly these two views. */
    if (s->demodulator == DEMOD_WFM) {
        ICoreRadioDevice_SetMainDisplayCenterOffset(device, s->id, 0, 0);
    } else {
        ICoreRadioDevice_SetMainDisplayCenterOffset(device, s->id, s->offsetHz, ZOOM_STEP);
    }

    if (s->demodulator == DEMOD_WFM) {
        ICoreRadioReceiver_SetWfmStereoCallback(s->receiver, stereoHandler);
    }
    /* Started last, after the tuning, the filters, the view and the stereo handler are in place. */
    ICoreRadioDevice_StartReceiver(device, s->id);
    CHECK(ICoreRadioReceiver_IsStarted(s->receiver) == 1, "%s: started", s->name);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <path of libKestrune.so> <recording.wav>\n", argv[0]);
        return 2;
    }
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    /* Must match the clock WaitFor reads for its deadline. */
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&hostChanged, &attributes);
    MakeHome();

    /* Comes after MakeHome and before the first entry is used, as it is given BindAll together
       with the error handlers and the string maker. */
    LoadEngine(argv[1], BindAll, OnGeneral, OnArgument, OnArgumentNull, OnArgumentOutOfRange, MakeString);

    void* root = new_CoreRadio();
    uint64_t handle = 0;
    /* This entry returns 0 on success, while Start, Stop, AddReceiver and CloseDevice are expected
       to return 1. */
    CHECK(CoreRadio_OpenDevice(root, "FILE", 1, argv[2], 0, &handle) == 0, "open %s", argv[2]);
    void* device = CoreRadio_GetDevice(root, handle);
    CHECK(device != NULL, "device of handle %llu", (unsigned long long)handle);
    if (device == NULL) {
        return 1;
    }

    char last[512];
    CHECK(ICoreRadioDevice_Open(device, NULL, 0) != 0, "a null id opens nothing");
    /* Takes the expected report out of the count, so that the check near the end of main sees just
       the unexpected ones. */
    CHECK(TakeReports(last, sizeof(last)) == 1 && strcmp(last, "argument-null: null string") == 0,
          "report: %s", last);
    CHECK(ICoreRadioDevice_GetDeviceCenterFrequency(device) == STATIONS_CENTRE_HZ, "centre frequency");
    CHECK(ICoreRadioDevice_GetDeviceSampleRate(device) == STATIONS_SAMPLE_RATE, "sample rate");
    CHECK(ICoreRadioDevice_SupportsStreamSeeking(device) == 1, "seeking");
    void* antennas = ICoreRadioDevice_GetAvailableAntennas(device);
    /* The list is an object even when it is empty, so it is checked for null first and still has
       to be deleted by the host. */
    CHECK(antennas != NULL && CoreRadioStringList_size(antennas) == 0, "a file has no antennas");
    delete_CoreRadioStringList(antennas);

    /* Playback repeats until every station has been heard; then it runs from the start to the
     * end of the file once more. */
    CHECK(ICoreRadioDevice_SetDeviceRepeatEnable(device, 1) == 1, "repeat on");
    CHECK(ICoreRadioDevice_GetDeviceRepeatEnabled(device) == 1, "repeat on read back");
    ICoreRadioDevice_SetMainDisplayFftSize(device, 8192);
    CHECK(ICoreRadioDevice_Start(device) == 1, "start");
    /* Created ahead of the other directors because SetUpReceiver registers it before it starts the
       WFM receiver. */
    void* stereo = new_ICoreRadioReceiverWfmStereoCallback();
    ICoreRadioReceiverWfmStereoCallback_director_connect(stereo, OnStereo);
    for (int i = 0; i < STATION_COUNT; ++i) {
        SetUpReceiver(device, &stations[i], stereo);
    }

    /* Runs before OnAudio is registered, because the loop uses the same audio callback slot of the
       AM receiver and leaves it empty. */
    SetUnsetDeleteLoop(stations[AM].receiver);

    void* audio = new_ICoreRadioReceiverAudioCallback();
    void* display = new_ICoreRadioReceiverMainDisplayFftCallback();
    void* power = new_ICoreRadioReceiverPowerMeasurementCallback();
    void* rds = new_ICoreRadioReceiverRdsUpdateCallback();
    void* playback = new_ICoreRadioReceiverPlaybackStatsCallback();
    /* Each director is connected to its handler before a receiver gets it, so a call from the
       engine finds the handler in place. */
    ICoreRadioReceiverAudioCallback_director_connect(audio, OnAudio);
    ICoreRadioReceiverMainDisplayFftCallback_director_connect(display, OnMainDisplay);
    ICoreRadioReceiverPowerMeasurementCallback_director_connect(power, OnPower);
    ICoreRadioReceiverRdsUpdateCallback_director_connect(rds, OnRds);
    ICoreRadioReceiverPlaybackStatsCallback_director_connect(playback, OnPlayback);

    /* The RDS director's own entry checks its texts. */
    ICoreRadioReceiverRdsUpdateCallback_Execute(rds, 99, 3, 1, "PS", NULL, "PTY", 0);
    CHECK(TakeReports(last, sizeof(last)) == 1 && strcmp(last, "argument-null: null string") == 0,
          "report: %s", last);
    /* The id 99 belongs to no station, so a call that got through to OnRds would have raised
       unknownIds. */
    pthread_mutex_lock(&hostMutex);
    CHECK(unknownIds == 0, "a call with a null text reached the host");
    pthread_mutex_unlock(&hostMutex);

    /* The same three directors are registered on all four receivers; the handlers tell the
       stations apart by the id. */
    for (int i = 0; i < STATION_COUNT; ++i) {
        ICoreRadioReceiver_SetAudioCallback(stations[i].receiver, audio);
        ICoreRadioReceiver_SetMainDisplayFftCallback(stations[i].receiver, display);
        ICoreRadioReceiver_SetPowerMeasurementCallback(stations[i].receiver, power);
    }
    ICoreRadioReceiver_SetRdsUpdateCallback(stations[WFM].receiver, rds);
    /* The decoder reports the code and the texts as they change; starting it afresh now gives
     * this handler all of them. */
    ICoreRadioReceiver_ResetRdsDecoder(stations[WFM].receiver);

    /* Playback keeps repeating during this wait, so a station that needs longer than one pass,
       such as the one with RDS texts, can still complete. */
    CHECK(WaitFor(EverythingReported, 120), "every station reported (RDS PI %04x PS '%s' RT '%s', stereo %u)",
          stations[WFM].pi, stations[WFM].ps, stations[WFM].rt, stations[WFM].stereo);

    /* One receiver is enough, as the playback position belongs to the device. The handler is
       registered before repeat is switched off, so the report of the end cannot come before there
       is a handler for it. */
    ICoreRadioReceiver_SetPlaybackStatsCallback(stations[AM].receiver, playback);
    CHECK(ICoreRadioDevice_SetDeviceSeek(device, 0) == 1, "seek to the start");
    CHECK(ICoreRadioDevice_SetDeviceRepeatEnable(device, 0) == 1, "repeat off");
    CHECK(WaitFor(PlaybackEnded, 120), "playback reached the end of the file");

    /* Teardown: every callback unset, then the directors deleted; no call after the unset. */
    for (int i = 0; i < STATION_COUNT; ++i) {
        /* All the receivers are unset before a director is deleted: each of these is shared by
           four receivers, and deleting it after the first unset would leave the other three with a
           dangling pointer. */
        ICoreRadioReceiver_SetAudioCallback(stations[i].receiver, NULL);
        ICoreRadioReceiver_SetMainDisplayFftCallback(stations[i].receiver, NULL);
        ICoreRadioReceiver_SetPowerMeasurementCallback(stations[i].receiver, NULL);
    }
    ICoreRadioReceiver_SetWfmStereoCallback(stations[WFM].receiver, NULL);
    ICoreRadioReceiver_SetRdsUpdateCallback(stations[WFM].receiver, NULL);
    ICoreRadioReceiver_SetPlaybackStatsCallback(stations[AM].receiver, NULL);
    delete_ICoreRadioReceiverAudioCallback(audio);
    delete_ICoreRadioReceiverMainDisplayFftCallback(display);
    delete_ICoreRadioReceiverPowerMeasurementCallback(power);
    delete_ICoreRadioReceiverWfmStereoCallback(stereo);
    delete_ICoreRadioReceiverRdsUpdateCallback(rds);
    delete_ICoreRadioReceiverPlaybackStatsCallback(playback);

    /* Taken after the unset and compared again once the device is closed, so a late call during
       stop, removal or close shows up as a higher count. */
    long callsAfterUnset[STATION_COUNT];
    pthread_mutex_lock(&hostMutex);
    for (int i = 0; i < STATION_COUNT; ++i) {
        callsAfterUnset[i] = stations[i].calls;
    }
    pthread_mutex_unlock(&hostMutex);

    /* The device goes down from the inside out: stream stopped, receivers removed, device closed,
       and the root that owns the handle deleted last. */
    CHECK(ICoreRadioDevice_Stop(device) == 1, "stop");
    for (int i = 0; i < STATION_COUNT; ++i) {
        CHECK(ICoreRadioDevice_RemoveReceiver(device, stations[i].id) == 1, "%s: remove", stations[i].name);
    }
    /* The id of a removed receiver must no longer lead to an object, so the pointer in the station
       must not be used from here on. */
    CHECK(ICoreRadioDevice_GetReceiver(device, stations[AM].id) == NULL, "a removed receiver");
    CHECK(CoreRadio_CloseDevice(root, handle) == 1, "close");
    delete_CoreRadio(root);

    /* What the handlers received. */
    pthread_mutex_lock(&hostMutex);
    /* The engine is gone by now, but the measuring functions expect hostMutex to be held, so it
       stays locked until the last check on the received data. */
    CHECK(unknownIds == 0, "%ld calls with an unknown receiver id", unknownIds);
    for (int i = 0; i < STATION_COUNT; ++i) {
        CHECK(stations[i].calls == callsAfterUnset[i], "%s: %ld calls after its callbacks were unset",
              stations[i].name, stations[i].calls - callsAfterUnset[i]);
        CHECK(stations[i].powerReports > 0, "%s: power reports", stations[i].name);
    }
    /* The limit of 20 dB asks for a tone with at least a hundred times the power of the median
       probe. WFM is checked on both channels because each carries its own tone. */
    CheckAudio(&stations[AM], 0, STATION_AM_TONE_HZ, 20.0);
    CheckAudio(&stations[NFM], 0, STATION_NFM_TONE_HZ, 20.0);
    CheckAudio(&stations[USB], 0, STATION_USB_TONE_HZ, 20.0);
    CheckAudio(&stations[WFM], 0, STATION_WFM_LEFT_TONE_HZ, 20.0);
    CheckAudio(&stations[WFM], 1, STATION_WFM_RIGHT_TONE_HZ, 20.0);
    CheckSeparation(&stations[WFM]);
    /* An AM signal peaks at its carrier, in the middle of the view. A USB signal has no carrier,
       so its peak is the tone itself, above the station's frequency. */
    CheckNarrowbandLine(&stations[AM], 0.0, 3);
    CheckNarrowbandLine(&stations[USB], STATION_USB_TONE_HZ, 3);
    /* An FM signal can peak at any of its strong sidebands, so the tolerance is the deviation plus
       twice the tone, converted to bytes. If that sum were 3000 Hz, a view of 31.5 kHz would give
       48 bytes. */
    CheckNarrowbandLine(&stations[NFM], 0.0,
                        (int)(LINE_WIDTH * (STATION_NFM_DEVIATION_HZ + 2.0 * STATION_NFM_TONE_HZ) /
                              (STATIONS_SAMPLE_RATE / pow(10.0, 0.15 * ZOOM_STEP))));
    CheckWideLine(&stations[WFM]);
    CHECK(stations[WFM].stereo == 1 && stations[WFM].stereoReports >= 1, "stereo flag %u after %ld reports",
          stations[WFM].stereo, stations[WFM].stereoReports);
    printf("WFM: stereo %u, RDS PI %04X PS '%s' RT '%s'; playback length %u s, last second %u, ended %d\n",
           stations[WFM].stereo, stations[WFM].pi, stations[WFM].ps, stations[WFM].rt, playbackLength,
           playbackMaxPosition, playbackEnded);
    /* Tested again because updates went on arriving after the wait, through the seek and the last
       pass of the file, until the handler was unset. */
    CHECK(RdsComplete(), "RDS PI %04x PS '%s' RT '%s'", stations[WFM].pi, stations[WFM].ps, stations[WFM].rt);
    CHECK(playbackEnded && playbackLength == STATIONS_SECONDS, "playback length %u, ended %d", playbackLength,
          playbackEnded);
    /* Positions are whole seconds counted from 0, so a file of 10 seconds has to reach at least
       position 9. */
    CHECK(playbackMaxPosition + 1 >= STATIONS_SECONDS, "playback reached second %u", playbackMaxPosition);
    pthread_mutex_unlock(&hostMutex);

    /* The two provoked reports were taken when they occurred, so a count above 0 means an error
       during the run or the teardown. */
    CHECK(TakeReports(last, sizeof(last)) == 0, "unexpected report: %s", last);
    /* Removed after the engine has been deleted, since its settings live in this folder. */
    RemoveTemporaryHome(home);
    return FinishChecks();
}

/* A host of the engine library written in plain C: it knows nothing of the engine but the names
 * and signatures of the flat entry points, and reaches them only through dlopen/dlsym.
 *
 *   flatapi_c_host <path of libKestrune.so>
 *
 * It registers its error callbacks and string factory, creates the engine root, refreshes and
 * reads the device list, writes and reads settings sections under a temporary HOME (checking the
 * settings file with python3's json module), reads the constants, builds an FFT window, and sends
 * a table of null and out-of-range arguments, each of which must come back through exactly one
 * of its callbacks. Exit status 0 when every check held. */

#define _GNU_SOURCE
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "flatapi_c_support.h"

/* X(name, result, (arguments)) declares a pointer `name` and binds it in BindAll(). */
#define ENTRIES(X)                                                                                      \
    X(new_CoreRadio, void*, (void))                                                                     \
    X(delete_CoreRadio, void, (void*))                                                                  \
    X(CoreRadio_Start, uint32_t, (void*))                                                               \
    X(CoreRadio_OpenDevice, uint32_t, (void*, const char*, uint32_t, const char*, uint32_t, uint64_t*)) \
    X(CoreRadio_CloseDevice, uint32_t, (void*, uint64_t))                                               \
    X(CoreRadio_GetDevice, void*, (void*, uint64_t))                                                    \
    X(CoreRadio_RefreshDeviceList, uint32_t, (void*, uint32_t))                                         \
    X(CoreRadio_GetDeviceList, void*, (void*))                                                          \
    X(CoreRadio_CreateServer, uint32_t, (void*, const char*, const char*, uint32_t, uint64_t*))         \
    X(CoreRadio_GetAudioManager, void*, (void*))                                                        \
    X(CoreRadio_SetAudioMasterMute, void, (void*, uint32_t))                                            \
    X(CoreRadio_GetAudioMasterMute, uint32_t, (void*))                                                  \
    X(CoreRadio_GetGlobalSettingsConfig, char*, (void*))                                                \
    X(CoreRadio_SetGlobalSettingsConfig, uint32_t, (void*, const char*))                                \
    X(CoreRadio_GetDockWindowConfig, char*, (void*))                                                    \
    X(CoreRadio_SetDockWindowConfig, uint32_t, (void*, const char*, const char*))                       \
    X(CoreRadio_GetDeviceStateConfig, char*, (void*, const char*))                                      \
    X(CoreRadio_SetDeviceStateConfig, uint32_t, (void*, const char*, const char*))                      \
    X(CoreRadio_SetConfigServerList, uint32_t, (void*, void*))                                          \
    X(CoreRadio_GetSettingsPath, char*, (void*))                                                        \
    X(CoreRadio_GetBuildHash, char*, (void*))                                                           \
    X(CoreRadio_GetBuildType, char*, (void*))                                                           \
    X(CoreRadioDeviceList_size, uint32_t, (void*))                                                      \
    X(CoreRadioDeviceList_getFirstIter, void*, (void*))                                                 \
    X(CoreRadioDeviceList_getNextIter, void*, (void*, void*))                                           \
    X(CoreRadioDeviceList_getItem, void*, (void*, void*))                                               \
    X(CoreRadioDeviceList_deleteIter, void, (void*, void*))                                             \
    X(CoreRadioDeviceList_push_back, void, (void*, void*))                                              \
    X(new_CoreRadioDeviceList, void*, (void))                                                           \
    X(delete_CoreRadioDeviceList, void, (void*))                                                        \
    X(coreradio_device_t_type_get, char*, (void*))                                                      \
    X(coreradio_device_t_type_set, void, (void*, const char*))                                          \
    X(coreradio_device_t_displayName_get, char*, (void*))                                               \
    X(coreradio_device_t_id_get, char*, (void*))                                                        \
    X(coreradio_device_t_deviceType_get, uint32_t, (void*))                                             \
    X(coreradio_device_t_breadcrum_get, int32_t, (void*))                                               \
    X(new_coreradio_device_t, void*, (void))                                                            \
    X(delete_coreradio_device_t, void, (void*))                                                         \
    X(new_CoreRadioStringList, void*, (void))                                                           \
    X(delete_CoreRadioStringList, void, (void*))                                                        \
    X(CoreRadioStringList_push_back, void, (void*, const char*))                                        \
    X(CoreRadioStringList_Contains, uint32_t, (void*, const char*))                                     \
    X(CoreRadioAudioManager_CreateInput, uint32_t, (void*, uint32_t*, uint32_t))                        \
    X(CoreRadioAudioManager_SetInputVolume, uint32_t, (void*, uint32_t, uint32_t))                      \
    X(CoreRadioAudioManager_GetBufferMs, uint32_t, (void*))                                             \
    X(new_CoreRadioServerManager, void*, (void*))                                                       \
    X(CoreRadioServerManager_Execute, void, (void*, void*))                                             \
    X(delete_CoreRadioServerManager, void, (void*))                                                     \
    X(CoreRadioRdsGroupDecoder_SetUpdateCallback, void, (void*, void*))                                 \
    X(new_CoreRadioRdsGroupDecoder, void*, (void))                                                      \
    X(delete_CoreRadioRdsGroupDecoder, void, (void*))                                                   \
    X(new_CoreRadioBinsArray__SWIG_1, void*, (void*))                                                   \
    X(CoreRadioBinsArray_AddRange, void, (void*, void*))                                                \
    X(CoreRadioBinsArray_setitem, void, (void*, int32_t, uint8_t))                                      \
    X(new_CoreRadioBinsArray__SWIG_0, void*, (void))                                                    \
    X(delete_CoreRadioBinsArray, void, (void*))                                                         \
    X(new_CoreRadioFloatArray__SWIG_0, void*, (void))                                                   \
    X(new_CoreRadioFloatArray__SWIG_2, void*, (int32_t))                                                \
    X(delete_CoreRadioFloatArray, void, (void*))                                                        \
    X(CoreRadioFloatArray_Add, void, (void*, float))                                                    \
    X(CoreRadioFloatArray_AddRange, void, (void*, void*))                                               \
    X(CoreRadioFloatArray_size, uint32_t, (void*))                                                      \
    X(CoreRadioFloatArray_getitem, float, (void*, int32_t))                                             \
    X(CoreRadioFloatArray_GetRange, void*, (void*, int32_t, int32_t))                                   \
    X(CoreRadioFloatArray_Insert, void, (void*, int32_t, float))                                        \
    X(CoreRadioFloatArray_RemoveAt, void, (void*, int32_t))                                             \
    X(CoreRadioFloatArray_SetRange, void, (void*, int32_t, void*))                                      \
    X(CoreRadioFloatArray_Repeat, void*, (float, int32_t))                                              \
    X(CoreRadioFloatArray_Reverse__SWIG_1, void, (void*, int32_t, int32_t))                             \
    X(CoreRadioFftWindow_Build, void*, (uint32_t, uint32_t))                                            \
    X(CoreRadioFftWindow_GetCorrectionFactor, float, (uint32_t))                                        \
    X(CoreRadioFftWindow_Apply, void, (void*, void*, void*, uint32_t))                                  \
    X(TCPPORT_MIN_get, int32_t, (void))                                                                 \
    X(TCPPORT_MAX_get, int32_t, (void))                                                                 \
    X(IFGR_MIN_get, int32_t, (void))                                                                    \
    X(IFGR_MAX_get, int32_t, (void))                                                                    \
    X(IFAGC_MIN_get, int32_t, (void))                                                                   \
    X(IFAGC_MAX_get, int32_t, (void))                                                                   \
    X(MAX_CLIENTS_get, int32_t, (void))                                                                 \
    X(MIN_SETPOINT_get, int32_t, (void))                                                                \
    X(MAX_SETPOINT_get, int32_t, (void))                                                                \
    X(MIN_AGCPARAMS_get, int32_t, (void))                                                               \
    X(MAX_AGCPARAMS_get, int32_t, (void))                                                               \
    X(MAX_DECAYTHRESHOLD_get, int32_t, (void))                                                          \
    X(DEFAULT_PORT_get, char*, (void))                                                                  \
    X(DEFAULT_IP_get, char*, (void))                                                                    \
    X(DEFAULT_SAMPLERATE_get, char*, (void))                                                            \
    X(DEFAULT_FREQUENCY_get, char*, (void))                                                             \
    X(DEFAULT_BIAST_get, char*, (void))                                                                 \
    X(DEFAULT_ANTENNA_get, char*, (void))                                                               \
    X(DEFAULT_RFNOTCH_get, char*, (void))                                                               \
    X(DEFAULT_DABNOTCH_get, char*, (void))                                                              \
    X(DEFAULT_LNASTATE_get, char*, (void))                                                              \
    X(DEFAULT_IFGR_get, char*, (void))                                                                  \
    X(DEFAULT_IFAGC_get, char*, (void))                                                                 \
    X(DEFAULT_SETPOINT_get, char*, (void))                                                              \
    X(DEFAULT_AGCATTACK_get, char*, (void))                                                             \
    X(DEFAULT_AGCDECAY_get, char*, (void))                                                              \
    X(DEFAULT_AGCDECAYDELAY_get, char*, (void))                                                         \
    X(DEFAULT_AGCDECAYTHRESHOLD_get, char*, (void))                                                     \
    X(DEFAULT_PPMCORRECTION_get, char*, (void))                                                         \
    X(DEFAULT_CLIENTS_get, char*, (void))

/* The table is expanded twice, here for the declarations and in BindAll for the lookups, so a new
   entry needs one row in ENTRIES. dlsym returns an untyped address, so the signature in a row is
   taken on trust by the compiler and has to agree with the library's own. */
ENTRIES(FLATAPI_DECLARE_ENTRY)

static void BindAll(void) {
    /* BindAll is handed to LoadEngine as a callback. The entry pointers are first called through
       after LoadEngine has returned in main, and code placed before that must not use them. */
    ENTRIES(FLATAPI_BIND_ENTRY)
}

/* ---- host callbacks ------------------------------------------------------------------- */

enum ReportKind { kNone, kGeneral, kArgument, kArgumentNull, kArgumentOutOfRange };
/* Indexed by enum ReportKind, so the names have to stay in the order of the enumerators:
   kArgumentNull has the value 3 and selects "argument-null". A new kind needs its name at the same
   position. */
static const char* const kKindNames[] = {"none", "general", "argument", "argument-null",
                                         "argument-out-of-range"};

/* Holds the latest report by value. The two flags keep apart a null pointer and an empty text,
   which both end up as "" in the buffers; the cases with an "invalid range" message expect an
   empty parameter name, the null-string cases expect none. */
struct Report {
    enum ReportKind kind;
    int hasMessage;
    /* Longer texts are cut by snprintf to 511 characters and would then fail the strcmp in
       CheckArgumentErrors. The longest message expected there, kDecoderHookMessage, fits. */
    char message[512];
    int hasParameter;
    char parameter[64];
};

/* Each report overwrites the one before it, so this alone can't show that a call reported twice;
   reportCount is checked beside it for that. */
static struct Report lastReport;
static int reportCount;

/* Shared by the four callbacks. The texts are copied, so the checks that run after the engine call
   has returned don't depend on how long the engine keeps its strings. */
static void Record(enum ReportKind kind, const char* message, const char* parameter) {
    ++reportCount;
    lastReport.kind = kind;
    lastReport.hasMessage = message != NULL;
    /* A null pointer must not reach %s, where its behaviour is undefined, so it is replaced by an
       empty text and remembered in hasMessage. snprintf terminates the buffer even when it has to
       cut the text. */
    snprintf(lastReport.message, sizeof(lastReport.message), "%s", message != NULL ? message : "");
    lastReport.hasParameter = parameter != NULL;
    snprintf(lastReport.parameter, sizeof(lastReport.parameter), "%s", parameter != NULL ? parameter : "");
}

/* This kind carries no parameter name, so hasParameter becomes 0. No case in CheckArgumentErrors
   expects a general report; one arriving there fails the check of the kind. */
static void OnGeneral(const char* message) {
    Record(kGeneral, message, NULL);
}
/* This callback and the two after it have the same signature. If they were swapped in the
   LoadEngine call, the compiler could not notice, but the cases in CheckArgumentErrors would fail
   with the wrong kind. */
static void OnArgument(const char* message, const char* parameter) {
    Record(kArgument, message, parameter);
}
static void OnArgumentNull(const char* message, const char* parameter) {
    Record(kArgumentNull, message, parameter);
}
static void OnArgumentOutOfRange(const char* message, const char* parameter) {
    Record(kArgumentOutOfRange, message, parameter);
}

/* A running total that ClearReports leaves alone. A check notes the value before a call and
   compares the difference afterwards. */
static int stringsMade;

/* The string factory: a heap copy that the host owns and frees. */
static char* MakeString(const char* text) {
    /* Counted before the null test, so a call with a null text counts too, although it yields no
       string. */
    ++stringsMade;
    /* strdup allocates with malloc, which is why the host can release these texts with plain free.
       Null is passed through because strdup must not be given a null pointer. */
    return text != NULL ? strdup(text) : NULL;
}

/* Call this right before the calls whose reports are to be counted. Zeroing the struct sets kind
   to kNone, which is 0, so a call that reported nothing is printed as "none" rather than as the
   kind left over from an earlier call. */
static void ClearReports(void) {
    reportCount = 0;
    memset(&lastReport, 0, sizeof(lastReport));
}

/* Takes a text result, compares it and frees it. */
static int TextIs(char* text, const char* expected) {
    /* A null result counts as different, and the test for it comes first so that strcmp is not
       reached with a null pointer. */
    const int same = text != NULL && strcmp(text, expected) == 0;
    if (!same) {
        fprintf(stderr, "  text: \"%s\", expected \"%s\"\n", text != NULL ? text : "(null)", expected);
    }
    /* Runs on a match and on a mismatch, so a getter call can be written straight into the
       argument and nothing is left to free. The caller must not use the pointer afterwards. For a
       null text free does nothing. */
    free(text);
    return same;
}

/* ---- the steps ---------------------------------------------------------------------------- */

static void* root;
/* Filled by MakeTemporaryHome in main before the engine is loaded; CheckSettings builds the
   expected settings path from it. */
static char home[256];

/* Compares the constants with fixed values, so a change of one in the engine has to be repeated
   here. None of these getters takes the root. */
static void CheckConstants(void) {
    static const struct {
        const char* name;
        /* Points at the entry pointer instead of holding its value. The value is known only once
           BindAll has run, while a static table needs constant initializers, and the address of a
           file-scope variable is one. */
        int32_t (**get)(void);
        int32_t value;
    } integers[] = {
        {"TCPPORT_MIN", &TCPPORT_MIN_get, 1024},
        {"TCPPORT_MAX", &TCPPORT_MAX_get, 65535},
        {"IFGR_MIN", &IFGR_MIN_get, 20},
        {"IFGR_MAX", &IFGR_MAX_get, 59},
        {"IFAGC_MIN", &IFAGC_MIN_get, 0},
        {"IFAGC_MAX", &IFAGC_MAX_get, 4},
        {"MAX_CLIENTS", &MAX_CLIENTS_get, 8},
        {"MIN_SETPOINT", &MIN_SETPOINT_get, -72},
        {"MAX_SETPOINT", &MAX_SETPOINT_get, -20},
        {"MIN_AGCPARAMS", &MIN_AGCPARAMS_get, 0},
        {"MAX_AGCPARAMS", &MAX_AGCPARAMS_get, 1000},
        {"MAX_DECAYTHRESHOLD", &MAX_DECAYTHRESHOLD_get, 20},
    };
    /* These defaults come back as text even where they are numbers: the port is compared as
       "50000", so a different spelling of the same number would fail. */
    static const struct {
        const char* name;
        char* (**get)(void);
        const char* value;
    } texts[] = {
        {"DEFAULT_PORT", &DEFAULT_PORT_get, "50000"},
        {"DEFAULT_IP", &DEFAULT_IP_get, "0.0.0.0"},
        {"DEFAULT_SAMPLERATE", &DEFAULT_SAMPLERATE_get, "2000000"},
        {"DEFAULT_FREQUENCY", &DEFAULT_FREQUENCY_get, "100000000"},
        {"DEFAULT_BIAST", &DEFAULT_BIAST_get, "0"},
        {"DEFAULT_ANTENNA", &DEFAULT_ANTENNA_get, "0"},
        {"DEFAULT_RFNOTCH", &DEFAULT_RFNOTCH_get, "0"},
        {"DEFAULT_DABNOTCH", &DEFAULT_DABNOTCH_get, "0"},
        {"DEFAULT_LNASTATE", &DEFAULT_LNASTATE_get, "0"},
        {"DEFAULT_IFGR", &DEFAULT_IFGR_get, "40"},
        {"DEFAULT_IFAGC", &DEFAULT_IFAGC_get, "1"},
        {"DEFAULT_SETPOINT", &DEFAULT_SETPOINT_get, "-30"},
        {"DEFAULT_AGCATTACK", &DEFAULT_AGCATTACK_get, "500"},
        {"DEFAULT_AGCDECAY", &DEFAULT_AGCDECAY_get, "500"},
        {"DEFAULT_AGCDECAYDELAY", &DEFAULT_AGCDECAYDELAY_get, "200"},
        {"DEFAULT_AGCDECAYTHRESHOLD", &DEFAULT_AGCDECAYTHRESHOLD_get, "5"},
        {"DEFAULT_PPMCORRECTION", &DEFAULT_PPMCORRECTION_get, "0"},
        {"DEFAULT_CLIENTS", &DEFAULT_CLIENTS_get, "8"},
    };
    for (size_t i = 0; i < sizeof(integers) / sizeof(integers[0]); ++i) {
        /* The first dereference reads the entry pointer as it was bound at run time, the call then
           goes through it. */
        const int32_t value = (*integers[i].get)();
        CHECK(value == integers[i].value, "%s is %d, expected %d", integers[i].name, value,
              integers[i].value);
    }
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        /* Taken before the getter runs, to show below that one getter call goes through the string
           factory exactly once: if 12 texts were made before, 13 must be made after. */
        const int made = stringsMade;
        /* TextIs also frees the text, so the loop holds on to nothing between two entries. */
        CHECK(TextIs((*texts[i].get)(), texts[i].value), "%s", texts[i].name);
        CHECK(stringsMade == made + 1, "%s made %d texts", texts[i].name, stringsMade - made);
    }
}

/* The two values differ from build to build, so their form is checked and not their content. */
static void CheckBuildIdentity(void) {
    char* hash = CoreRadio_GetBuildHash(root);
    /* strspn counts the leading characters that belong to the given set, so together with the
       length it demands nine lower-case hex digits. "12ab34cd5" passes; "12AB34CD5" has the right
       length, but strspn stops at 2. */
    CHECK(hash != NULL && strlen(hash) == 9 && strspn(hash, "0123456789abcdef") == 9, "build hash \"%s\"",
          hash != NULL ? hash : "(null)");
    free(hash);
    char* type = CoreRadio_GetBuildType(NULL); /* the root is not used */
    CHECK(type != NULL && type[0] != '\0', "build type \"%s\"", type != NULL ? type : "(null)");
    free(type);
}

/* Walks the engine's device list through its iterator entries and expects one particular entry to
   be there, so the check can pass with no radio hardware attached. */
static void CheckDeviceList(void) {
    /* The refresh comes before the list is fetched, so that the entries examined below are the
       result of a completed enumeration. */
    CHECK(CoreRadio_RefreshDeviceList(root, 0) == 1, "refresh");
    void* list = CoreRadio_GetDeviceList(root);
    CHECK(list != NULL, "device list");
    /* The steps below hand the list on to other entries, so the function ends here instead of
       passing them a null pointer. */
    if (list == NULL) {
        return;
    }
    const uint32_t size = CoreRadioDeviceList_size(list);
    CHECK(size >= 1, "the list holds %u entries", size);

    int found = 0;
    uint32_t walked = 0;
    int fileIsLast = 0;
    /* A null iterator marks the end of the list, and for an empty list the loop would not run at
       all. */
    void* iter = CoreRadioDeviceList_getFirstIter(list);
    while (iter != NULL) {
        ++walked;
        void* entry = CoreRadioDeviceList_getItem(list, iter);
        /* The three texts are copies owned by the host and are freed in the same pass, before the
           iterator moves on. The entry itself is not deleted here: it belongs to the list. */
        char* type = coreradio_device_t_type_get(entry);
        char* name = coreradio_device_t_displayName_get(entry);
        char* id = coreradio_device_t_id_get(entry);
        /* Null is ruled out before strcmp; an entry without a type simply does not count as a file
           entry. */
        const int isFile = type != NULL && strcmp(type, "FILE") == 0;
        /* Both the type and the name have to match. Another entry of type FILE with a different
           name is tolerated and not counted in found. */
        if (isFile && name != NULL && strcmp(name, "IQ File") == 0) {
            ++found;
            CHECK(coreradio_device_t_deviceType_get(entry) == 1, "the IQ file entry opens a local IQ device");
            CHECK(id != NULL && id[0] == '\0', "the IQ file entry has an empty id");
            CHECK(coreradio_device_t_breadcrum_get(entry) == 0, "the IQ file entry has option 0");
        }
        /* Overwritten in each pass, so after the loop it describes the final entry alone. A FILE
           entry followed by one of another type leaves 0; with no entries at all it keeps its
           initial 0 and the check below fails. */
        fileIsLast = isFile;
        free(type);
        free(name);
        free(id);
        /* The successor is fetched before the current iterator is deleted, because getNextIter
           takes the current one as its argument. With the two calls swapped it would be given a
           deleted iterator. */
        void* next = CoreRadioDeviceList_getNextIter(list, iter);
        CoreRadioDeviceList_deleteIter(list, iter);
        iter = next;
    }
    /* Compares the number of steps with the size read before the walk, which catches an iteration
       that ends early or runs on beyond the last entry. */
    CHECK(walked == size, "walked %u of %u entries", walked, size);
    CHECK(found == 1, "found %d \"IQ File\" entries", found);
    CHECK(fileIsLast, "the FILE kind enumerates last");

    /* A second look without a refresh hands out the same engine-owned list. */
    CHECK(CoreRadio_GetDeviceList(root) == list, "the device list stays in place");
}

/* Returns the file's content as a terminated heap string which the caller frees, or null when the
   file can't be opened or the memory can't be allocated. */
static char* ReadFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    /* 65536 bytes, of which fread may fill 65535, so there is room for the terminator. Content
       beyond that is not read. */
    char* text = calloc(1, 1 << 16);
    if (text != NULL) {
        size_t length = fread(text, 1, (1 << 16) - 1, file);
        text[length] = '\0';
    }
    fclose(file);
    return text;
}

/* The steps depend on their order: the unset section has to be read before the first write, and
   the checks of the file at the end expect the values written in between. It also needs a HOME in
   which no settings were saved before. */
static void CheckSettings(void) {
    char expectedPath[300];
    /* The path is expected with its closing slash. home holds at most 255 characters and the added
       part is 10 long, so 300 bytes are enough. */
    snprintf(expectedPath, sizeof(expectedPath), "%s/.veltrix/", home);
    CHECK(TextIs(CoreRadio_GetSettingsPath(root), expectedPath), "settings path");
    CHECK(TextIs(CoreRadio_GetGlobalSettingsConfig(root), "null"), "a section never set reads null");

    /* The name is given as raw UTF-8 bytes, c3 a9 for U+00E9 and c2 b0 for U+00B0, to show that
       text outside ASCII survives the way through the engine. */
    CHECK(
        CoreRadio_SetGlobalSettingsConfig(root, "{\"volume\": 42, \"name\": \"Caf\xc3\xa9 \xc2\xb0\"}") == 1,
        "set global settings");
    CHECK(TextIs(CoreRadio_GetGlobalSettingsConfig(root),
                 "{\n   \"volume\": 42,\n   \"name\": \"Caf\xc3\xa9 \xc2\xb0\"\n}"),
          "global settings read back, indented by three spaces");

    CHECK(CoreRadio_SetDockWindowConfig(root, "{}", "2") == 1, "set dock window");
    /* The two arguments come back as one object. The layout is embedded as JSON, hence {} without
       quotes, while the version stays a string, hence "2" with them, and the version stands first. */
    CHECK(TextIs(CoreRadio_GetDockWindowConfig(root), "{\n   \"version\": \"2\",\n   \"layout\": {}\n}"),
          "dock window read back");

    /* Here the section is an array and not an object, with a whole number, a fraction, a boolean
       and a null, so the value types are covered as well. The key contains a space on purpose for
       the lookup in the file below. */
    CHECK(CoreRadio_SetDeviceStateConfig(root, "IQ File", "[1, 2.5, true, null]") == 1, "set device state");
    CHECK(TextIs(CoreRadio_GetDeviceStateConfig(root, "IQ File"), "[\n   1,\n   2.5,\n   true,\n   null\n]"),
          "device state read back");

    /* Invalid JSON is refused with a report and changes nothing. */
    ClearReports();
    /* The object breaks off after the comma. Its 43 differs from the stored 42, so a partly
       applied value would show in the two checks that follow. */
    CHECK(CoreRadio_SetGlobalSettingsConfig(root, "{\"volume\": 43,") == 0, "invalid JSON is refused");
    CHECK(reportCount == 1 && lastReport.kind == kArgument, "invalid JSON reported (%d reports, %s)",
          reportCount, kKindNames[lastReport.kind]);
    CHECK(TextIs(CoreRadio_GetGlobalSettingsConfig(root),
                 "{\n   \"volume\": 42,\n   \"name\": \"Caf\xc3\xa9 \xc2\xb0\"\n}"),
          "the section kept its value");

    /* The file on disk is valid JSON holding what was written. */
    char file[400];
    /* No slash is put before the file name because expectedPath already ends in one. */
    snprintf(file, sizeof(file), "%sconfig.json", expectedPath);
    char command[1024];
    snprintf(command, sizeof(command),
             "python3 -c 'import json, sys\n"
             "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
             "assert d[\"global_settings\"] == {\"volume\": 42, \"name\": \"Caf\\u00e9 \\u00b0\"}, d\n"
             "assert d[\"dock_window\"] == {\"version\": \"2\", \"layout\": {}}, d\n"
             "assert d[\"device_IQ File\"] == [1, 2.5, True, None], d' '%s'",
             file);
    /* system returns 0 only if the shell ran and python3 ended with status 0. A failed assert, an
       unreadable file or invalid JSON gives another status, and so does a machine without python3. */
    CHECK(system(command) == 0, "python3 reads %s", file);
    char* text = ReadFile(file);
    /* Looks for the raw spelling with one space after the colon, the form in which the getter
       returned the section above. A file that couldn't be read gives null and fails the check as
       well. */
    CHECK(text != NULL && strstr(text, "\"volume\": 43") == NULL, "the refused text is not in the file");
    free(text);
}

/* Works on a float vector of whatever origin; CheckArgumentErrors also uses it to read its own
   vector. The index has to be inside the vector, as the engine reports an error otherwise. */
static float Coefficient(void* window, int index) {
    return CoreRadioFloatArray_getitem(window, index);
}

/* Checks three things: the coefficients of several window types, the correction factors of two of
   them, and how a window is applied to samples made of pairs. */
static void CheckFftWindow(void) {
    /* With five points the third coefficient is the centre and the others mirror around it, so a
       shift by one place would show. Type 3 is not scaled to a centre of 1. Types 4 and 7 have the
       same coefficients and differ in the correction factor checked below. */
    static const struct {
        uint32_t type;
        float values[5];
    } windows[] = {
        {0, {0.0f, 0.3535534f, 1.0f, 0.3535534f, 0.0f}},
        {1, {0.0f, 0.1767767f, 1.0f, 0.1767767f, 0.0f}},
        {2, {0.0f, 0.211536f, 1.0f, 0.211536f, 0.0f}},
        {3, {-0.0446546f, -0.3253073f, 4.6952691f, -0.3253073f, -0.0446546f}},
        {4, {0.00006f, 0.21747f, 1.0f, 0.21747f, 0.00006f}},
        {7, {0.00006f, 0.21747f, 1.0f, 0.21747f, 0.00006f}},
    };
    for (size_t w = 0; w < sizeof(windows) / sizeof(windows[0]); ++w) {
        void* window = CoreRadioFftWindow_Build(windows[w].type, 5);
        CHECK(window != NULL && CoreRadioFloatArray_size(window) == 5, "window %u", windows[w].type);
        if (window == NULL) {
            /* Goes on with the next type, so one window that can't be built doesn't hide the
               results of the others. */
            continue;
        }
        for (int i = 0; i < 5; ++i) {
            const float value = Coefficient(window, i);
            /* The expected values are rounded decimals, so an exact comparison would fail on the
               last digits. */
            CHECK(fabsf(value - windows[w].values[i]) < 2e-6f,
                  "window %u coefficient %d is %.7f, expected %.7f", windows[w].type, i, value,
                  windows[w].values[i]);
        }
        /* The vector made by Build belongs to the host and has to be deleted here, once per type. */
        delete_CoreRadioFloatArray(window);
    }
    CHECK(fabsf(CoreRadioFftWindow_GetCorrectionFactor(4) - 2.38095f) < 1e-6f, "factor of type 4");
    /* 1.0 can be represented exactly in a float, so this factor is compared without a tolerance,
       unlike the rounded 2.38095 above. */
    CHECK(CoreRadioFftWindow_GetCorrectionFactor(7) == 1.0f, "factor of type 7");

    void* window = CoreRadioFftWindow_Build(0, 5);
    /* Five samples of two parts each, with opposite signs so that the parts can't be confused. The
       count passed to Apply is 5, the number of pairs and not of floats. */
    float source[10] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    float destination[10] = {0};
    CoreRadioFftWindow_Apply(destination, source, window, 5);
    /* Floats 4 and 5 are the two parts of sample 2, whose coefficient is 1, so 3 and -3 must come
       out unchanged. If the window were applied float by float, float 4 would meet coefficient 4,
       which is 0, and give 0 instead of 3. Float 0 is 1 times coefficient 0, which is 0. */
    CHECK(destination[0] == 0.0f && destination[4] == 3.0f && destination[5] == -3.0f,
          "window applied to both parts (%f %f %f)", destination[0], destination[4], destination[5]);
    delete_CoreRadioFloatArray(window);
}

/* ---- argument errors ------------------------------------------------------------------- */

static void* floats; /* 3 elements: 1, 2, 3 */
static void* longer; /* 4 elements */
static void* bins;   /* 2 elements */
/* The objects are kept at file scope because the functions in the case table take no arguments.
   CheckArgumentErrors creates them before its loop and deletes them at its end; outside that span
   the functions below must not be called. */
static void* record;
static void* deviceList;
static void* textList;
static void* decoder;
/* 777 is a marker. It is put back before each case, so a refused call that still writes its output
   variable is noticed. */
static uint64_t handle = 777;

/* Brings status numbers and returned pointers to one type, so a single column of the table can
   hold both. A null pointer becomes 0. */
#define RESULT(expression) ((intptr_t)(expression))

/* The kind is the one bad argument; the others are valid, so the single report can be traced to
   it. The next function does the same with the id. */
static intptr_t OpenWithNullKind(void) {
    return RESULT(CoreRadio_OpenDevice(root, NULL, 1, "", 0, &handle));
}
static intptr_t OpenWithNullId(void) {
    return RESULT(CoreRadio_OpenDevice(root, "FILE", 1, NULL, 0, &handle));
}
static intptr_t CreateServerWithNullId(void) {
    return RESULT(CoreRadio_CreateServer(root, "FILE", NULL, 0, &handle));
}
static intptr_t SetSettingsNull(void) {
    return RESULT(CoreRadio_SetGlobalSettingsConfig(root, NULL));
}
/* The text is present but malformed, so it must be reported as a plain argument error with the
   parameter "json" and not as a null argument. */
static intptr_t SetSettingsInvalid(void) {
    return RESULT(CoreRadio_SetGlobalSettingsConfig(root, "{oops"));
}
static intptr_t SetDockNullVersion(void) {
    return RESULT(CoreRadio_SetDockWindowConfig(root, "{}", NULL));
}
/* Key and value are both null, yet one report is expected: the engine has to stop at the first bad
   argument instead of reporting both. */
static intptr_t SetDeviceStateNullKey(void) {
    return RESULT(CoreRadio_SetDeviceStateConfig(root, NULL, NULL));
}
static intptr_t SetServerListNull(void) {
    return RESULT(CoreRadio_SetConfigServerList(root, NULL));
}
/* The entry returns nothing, so this function and the others around void entries return a fixed 0
   to match the table. What the case proves lies in the report. */
static intptr_t RecordTextNull(void) {
    coreradio_device_t_type_set(record, NULL);
    return 0;
}
static intptr_t DeviceListPushNull(void) {
    CoreRadioDeviceList_push_back(deviceList, NULL);
    return 0;
}
static intptr_t TextListPushNull(void) {
    CoreRadioStringList_push_back(textList, NULL);
    return 0;
}
static intptr_t TextListContainsNull(void) {
    return RESULT(CoreRadioStringList_Contains(textList, NULL));
}
/* The audio manager is taken from the live root, which leaves the null output pointer as the one
   bad argument. */
static intptr_t CreateInputNull(void) {
    return RESULT(CoreRadioAudioManager_CreateInput(CoreRadio_GetAudioManager(root), NULL, 0));
}
static intptr_t ServerManagerNullRoot(void) {
    return RESULT(new_CoreRadioServerManager(NULL));
}
/* The manager is built on the valid root, and creating or deleting it must not report anything, or
   the count would exceed one. The result is 0 when the manager was created; a null manager gives 1
   and fails the case. */
static intptr_t ServerExecuteNull(void) {
    void* manager = new_CoreRadioServerManager(root);
    CoreRadioServerManager_Execute(manager, NULL);
    delete_CoreRadioServerManager(manager);
    return RESULT(manager == NULL);
}
static intptr_t DecoderHookNull(void) {
    CoreRadioRdsGroupDecoder_SetUpdateCallback(decoder, NULL);
    return 0;
}
/* The copy and the AddRange below name the same element type differently in their messages,
   uint8_t here and unsigned char there. The table compares the texts exactly, so the two can't
   share one expected string. */
static intptr_t BinsCopyNull(void) {
    return RESULT(new_CoreRadioBinsArray__SWIG_1(NULL));
}
static intptr_t BinsAddRangeNull(void) {
    CoreRadioBinsArray_AddRange(bins, NULL);
    return 0;
}
static intptr_t FloatsAddRangeNull(void) {
    CoreRadioFloatArray_AddRange(floats, NULL);
    return 0;
}
/* Two samples of two floats each fill the array of four. Source and destination are the same valid
   buffer, so the missing window is the one thing to complain about. */
static intptr_t ApplyNullWindow(void) {
    float samples[4] = {0};
    CoreRadioFftWindow_Apply(samples, samples, NULL, 2);
    return 0;
}
static intptr_t CapacityNegative(void) {
    return RESULT(new_CoreRadioFloatArray__SWIG_2(-1));
}
/* The vector has three elements, so index 3 is the first one past the end. The comparison yields 0
   or 1, because a float cast straight to an integer would lose its fraction and a stray 0.5 would
   pass as 0. */
static intptr_t GetItemPastEnd(void) {
    return RESULT(CoreRadioFloatArray_getitem(floats, 3) != 0.0f);
}
static intptr_t GetItemNegative(void) {
    return RESULT(CoreRadioFloatArray_getitem(floats, -1) != 0.0f);
}
static intptr_t GetRangeNegativeCount(void) {
    return RESULT(CoreRadioFloatArray_GetRange(floats, 0, -1));
}
/* The count is 0, but a start of 4 lies beyond the end of three elements and is refused even
   though nothing would be copied. */
static intptr_t GetRangePastEnd(void) {
    return RESULT(CoreRadioFloatArray_GetRange(floats, 4, 0));
}
/* The start is valid and so is the count on its own; their sum of 4 exceeds the size of 3. */
static intptr_t GetRangeTooLong(void) {
    return RESULT(CoreRadioFloatArray_GetRange(floats, 2, 2));
}
static intptr_t RemoveAtSize(void) {
    CoreRadioFloatArray_RemoveAt(floats, 3);
    return 0;
}
/* Position 3 would be directly behind the last element; 4 leaves a gap and has to be refused. */
static intptr_t InsertPastEnd(void) {
    CoreRadioFloatArray_Insert(floats, 4, 9.0f);
    return 0;
}
/* Four elements written from position 0 would run one past the three that are there. The vector
   must not grow, and this is reported against "index" rather than as an invalid range. */
static intptr_t SetRangeTooLong(void) {
    CoreRadioFloatArray_SetRange(floats, 0, longer);
    return 0;
}
static intptr_t RepeatNegative(void) {
    return RESULT(CoreRadioFloatArray_Repeat(1.0f, -1));
}
/* Start 1 plus count 5 ends at 6, beyond the size of 3. Unlike the SetRange case this one is
   expected as "invalid range". */
static intptr_t ReverseTooLong(void) {
    CoreRadioFloatArray_Reverse__SWIG_1(floats, 1, 5);
    return 0;
}
/* Nothing is put into bins after it was created, so it has no elements and index 10 is outside it. */
static intptr_t BinsSetPastEnd(void) {
    CoreRadioBinsArray_setitem(bins, 10, 1);
    return 0;
}

/* The adjacent literals are joined into one text without separators, and the breaks fall inside a
   parameter type. The blanks at the ends of the pieces are therefore part of the message, and
   strcmp would notice a missing one. */
static const char kDecoderHookMessage[] =
    "std::function< void (CoreRadioRdsGroupDecoder::RdsUpdateType,uint16_t,std::string const &,std::string "
    "const "
    "&,std::string const &,bool) > const & is null";

static void CheckArgumentErrors(void) {
    record = new_coreradio_device_t();
    deviceList = new_CoreRadioDeviceList();
    textList = new_CoreRadioStringList();
    decoder = new_CoreRadioRdsGroupDecoder();
    floats = new_CoreRadioFloatArray__SWIG_0();
    longer = new_CoreRadioFloatArray__SWIG_0();
    bins = new_CoreRadioBinsArray__SWIG_0();
    /* The values 1, 2 and 3 are all different, so the check after the loop notices a removal, an
       insertion, a reversal or an overwrite by a call that should have been refused. */
    for (int i = 1; i <= 3; ++i) {
        CoreRadioFloatArray_Add(floats, (float)i);
    }
    for (int i = 0; i < 4; ++i) {
        CoreRadioFloatArray_Add(longer, 0.0f);
    }
    /* The valid counterpart of the Repeat case with count -1, showing that the entry does work
       with a proper count. */
    void* two = CoreRadioFloatArray_Repeat(7.0f, 2);
    CHECK(two != NULL && CoreRadioFloatArray_size(two) == 2, "repeat");
    delete_CoreRadioFloatArray(two);
    CoreRadioStringList_push_back(textList, "a");

    /* One row per refused call: what to run, the expected kind, message and parameter name, and
       the value the call must return. Null-argument rows expect a message and no parameter name,
       out-of-range rows the reverse, and kArgument rows expect both, with an empty name for
       invalid ranges. */
    static const struct {
        const char* what;
        intptr_t (*call)(void);
        enum ReportKind kind;
        const char* message;   /* NULL: no message expected */
        const char* parameter; /* NULL: no parameter name expected */
        intptr_t result;
    } cases[] = {
        {"OpenDevice, null kind", OpenWithNullKind, kArgumentNull, "null string", NULL, 6},
        {"OpenDevice, null id", OpenWithNullId, kArgumentNull, "null string", NULL, 6},
        {"CreateServer, null id", CreateServerWithNullId, kArgumentNull, "null string", NULL, 0},
        {"SetGlobalSettingsConfig, null", SetSettingsNull, kArgumentNull, "null string", NULL, 0},
        {"SetGlobalSettingsConfig, invalid", SetSettingsInvalid, kArgument, "invalid JSON text", "json", 0},
        {"SetDockWindowConfig, null version", SetDockNullVersion, kArgumentNull, "null string", NULL, 0},
        {"SetDeviceStateConfig, two nulls", SetDeviceStateNullKey, kArgumentNull, "null string", NULL, 0},
        {"SetConfigServerList, null", SetServerListNull, kArgumentNull,
         "std::list< coreradio_server_t > const & is null", NULL, 0},
        {"record text, null", RecordTextNull, kArgumentNull, "null string", NULL, 0},
        {"device list push, null", DeviceListPushNull, kArgumentNull, "coreradio_device_t const & is null",
         NULL, 0},
        {"text list push, null", TextListPushNull, kArgumentNull, "null string", NULL, 0},
        {"text list Contains, null", TextListContainsNull, kArgumentNull, "null string", NULL, 0},
        {"CreateInput, null id", CreateInputNull, kArgumentNull, "audioinput_t & is null", NULL, 0},
        {"server manager, null root", ServerManagerNullRoot, kArgumentNull, "CoreRadio & is null", NULL, 0},
        {"server Execute, null list", ServerExecuteNull, kArgumentNull,
         "std::list< std::string > const & is null", NULL, 0},
        {"RDS hook, null", DecoderHookNull, kArgumentNull, kDecoderHookMessage, NULL, 0},
        {"bins copy, null", BinsCopyNull, kArgumentNull, "std::vector< uint8_t > const & is null", NULL, 0},
        {"bins AddRange, null", BinsAddRangeNull, kArgumentNull,
         "std::vector< unsigned char > const & is null", NULL, 0},
        {"floats AddRange, null", FloatsAddRangeNull, kArgumentNull, "std::vector< float > const & is null",
         NULL, 0},
        {"window Apply, null", ApplyNullWindow, kArgumentNull, "std::vector< float > & is null", NULL, 0},
        {"capacity -1", CapacityNegative, kArgumentOutOfRange, NULL, "capacity", 0},
        {"getitem 3 of 3", GetItemPastEnd, kArgumentOutOfRange, NULL, "index", 0},
        {"getitem -1", GetItemNegative, kArgumentOutOfRange, NULL, "index", 0},
        {"GetRange count -1", GetRangeNegativeCount, kArgumentOutOfRange, NULL, "count", 0},
        {"GetRange from 4 of 3", GetRangePastEnd, kArgument, "invalid range", "", 0},
        {"GetRange 2+2 of 3", GetRangeTooLong, kArgument, "invalid range", "", 0},
        {"RemoveAt 3 of 3", RemoveAtSize, kArgumentOutOfRange, NULL, "index", 0},
        {"Insert at 4 of 3", InsertPastEnd, kArgumentOutOfRange, NULL, "index", 0},
        {"SetRange 4 onto 3", SetRangeTooLong, kArgumentOutOfRange, NULL, "index", 0},
        {"Repeat -1", RepeatNegative, kArgumentOutOfRange, NULL, "count", 0},
        {"Reverse 1+5 of 3", ReverseTooLong, kArgument, "invalid range", "", 0},
        {"bins setitem 10 of 0", BinsSetPastEnd, kArgumentOutOfRange, NULL, "index", 0},
    };

    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        /* Reports, marker and text count are set afresh for each row, so a failure in one row
           can't spill over into the next. */
        ClearReports();
        handle = 777;
        const int made = stringsMade;
        const intptr_t result = cases[i].call();
        /* Exactly one report is required: 0 means that the bad argument was accepted silently, 2
           that the engine went on after the first error. */
        CHECK(reportCount == 1, "%s: %d reports", cases[i].what, reportCount);
        CHECK(lastReport.kind == cases[i].kind, "%s: reported as %s, expected %s", cases[i].what,
              kKindNames[lastReport.kind], kKindNames[cases[i].kind]);
        /* Null in the table demands that the callback received a null pointer. An empty message
           would not satisfy it, because hasMessage would be 1. */
        if (cases[i].message == NULL) {
            CHECK(!lastReport.hasMessage, "%s: message \"%s\", expected none", cases[i].what,
                  lastReport.message);
        } else {
            CHECK(lastReport.hasMessage && strcmp(lastReport.message, cases[i].message) == 0,
                  "%s: message \"%s\", expected \"%s\"", cases[i].what, lastReport.message, cases[i].message);
        }
        if (cases[i].parameter == NULL) {
            CHECK(!lastReport.hasParameter, "%s: parameter \"%s\", expected none", cases[i].what,
                  lastReport.parameter);
        } else {
            /* An expected "" is a real demand too: the callback must have been given an empty name
               and not a null pointer. */
            CHECK(lastReport.hasParameter && strcmp(lastReport.parameter, cases[i].parameter) == 0,
                  "%s: parameter \"%s\", expected \"%s\"", cases[i].what, lastReport.parameter,
                  cases[i].parameter);
        }
        CHECK(result == cases[i].result, "%s: result %ld, expected %ld", cases[i].what, (long)result,
              (long)cases[i].result);
        CHECK(handle == 777, "%s: the handle variable was written", cases[i].what);
        /* A refused call has to return without going through the string factory. */
        CHECK(stringsMade == made, "%s: a text was made", cases[i].what);
    }

    /* Nothing of the above changed the vector. */
    CHECK(CoreRadioFloatArray_size(floats) == 3 && Coefficient(floats, 0) == 1.0f &&
              Coefficient(floats, 1) == 2.0f && Coefficient(floats, 2) == 3.0f,
          "the vector is unchanged");

    /* Unknown handles and ids are answers, not argument errors. */
    ClearReports();
    /* No call in this program is expected to open a device successfully, so 999 can't be the
       handle of one. */
    CHECK(CoreRadio_CloseDevice(root, 999) == 0, "closing an unknown handle");
    CHECK(CoreRadio_GetDevice(root, 999) == NULL, "an unknown device");
    CHECK(CoreRadioAudioManager_SetInputVolume(CoreRadio_GetAudioManager(root), 999, 50) == 0,
          "an unknown input");
    /* The kind is compared with regard to case: "file" is not "FILE". The result 6 is the one the
       null cases give as well, but here it must come without a report and with the marker
       untouched. */
    CHECK(CoreRadio_OpenDevice(root, "file", 1, "", 0, &handle) == 6 && handle == 777, "an unknown kind");
    CHECK(reportCount == 0, "%d reports for calls without argument errors", reportCount);

    /* Every object created at the top is released here, while the root still exists. The pointers
       keep their old values, so none of the case functions may run after this. */
    delete_coreradio_device_t(record);
    delete_CoreRadioDeviceList(deviceList);
    delete_CoreRadioStringList(textList);
    delete_CoreRadioRdsGroupDecoder(decoder);
    delete_CoreRadioFloatArray(floats);
    delete_CoreRadioFloatArray(longer);
    delete_CoreRadioBinsArray(bins);
}

/* Returns 2 for wrong usage, 1 when no root could be created, and otherwise what FinishChecks
   makes of the checks. */
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <path of libKestrune.so>\n", argv[0]);
        return 2;
    }

    /* A HOME of our own: the settings file goes there. */
    MakeTemporaryHome(home, sizeof(home), "flatapi-c-host");
    /* The callbacks and the string factory are handed over before the first engine call, so even
       an error during creation of the root has somewhere to go. */
    LoadEngine(argv[1], BindAll, OnGeneral, OnArgument, OnArgumentNull, OnArgumentOutOfRange, MakeString);

    root = new_CoreRadio();
    CHECK(root != NULL, "new root");
    /* All the checks below except the constants rely on the root, so there is nothing useful left
       to do without it. */
    if (root == NULL) {
        return 1;
    }
    CHECK(CoreRadio_Start(root) == 1, "start");
    CHECK(CoreRadioAudioManager_GetBufferMs(CoreRadio_GetAudioManager(root)) == 50, "buffer length");
    CoreRadio_SetAudioMasterMute(root, 2); /* any non-zero value is true */
    /* The flag is read back as 1 although 2 was set, so the engine must reduce it to a truth value
       instead of storing the number. */
    CHECK(CoreRadio_GetAudioMasterMute(root) == 1, "master mute");

    CheckConstants();
    CheckBuildIdentity();
    CheckDeviceList();
    CheckSettings();
    CheckFftWindow();
    CheckArgumentErrors();

    /* The engine goes away before the directory that holds its settings file is removed, so it
       can't find its files gone while it is still running. */
    delete_CoreRadio(root);

    RemoveTemporaryHome(home);
    return FinishChecks();
}

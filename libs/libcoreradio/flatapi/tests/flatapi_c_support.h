/* What the C hosts of the engine library share: counted checks, binding entries by name through
 * dlopen/dlsym, registering the host's error callbacks and string factory, and a HOME of their
 * own in a temporary folder.
 *
 * A host lists the entries it calls as X(name, result, (arguments)) in its own ENTRIES(X), declares
 * them with ENTRIES(FLATAPI_DECLARE_ENTRY), binds them in a function with
 * ENTRIES(FLATAPI_BIND_ENTRY) and hands that function to LoadEngine(). */

#ifndef FLATAPI_C_SUPPORT_H
#define FLATAPI_C_SUPPORT_H

#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

/* ---- checks ------------------------------------------------------------------------------ */

static int checks;
static int failures;

#define CHECK(condition, ...)                                                      \
    do {                                                                           \
        ++checks;                                                                  \
        if (!(condition)) {                                                        \
            ++failures;                                                            \
            fprintf(stderr, "FAILED %s:%d: %s: ", __FILE__, __LINE__, #condition); \
            fprintf(stderr, __VA_ARGS__);                                          \
            fputc('\n', stderr);                                                   \
        }                                                                          \
    } while (0)

/* The closing line of a host, and its exit status: 0 when every check held. */
static inline int FinishChecks(void) {
    printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? 0 : 1;
}

/* ---- binding ---------------------------------------------------------------------------- */

typedef void (*GeneralError)(const char*);
typedef void (*ArgumentError)(const char*, const char*);
typedef char* (*StringFactory)(const char*);

static void* library;

static inline void* Bind(const char* name) {
    void* address = dlsym(library, name);
    if (address == NULL) {
        fprintf(stderr, "entry %s not found: %s\n", name, dlerror());
        exit(2);
    }
    return address;
}

#define FLATAPI_DECLARE_ENTRY(name, result, arguments) static result(*name) arguments;
#define FLATAPI_BIND_ENTRY(name, result, arguments) *(void**)(&name) = Bind(#name);

/* The registration entries every host calls first. */
#define FLATAPI_HOST_ENTRIES(X)                                                                          \
    X(SWIGRegisterExceptionCallbacks_coreradiobackend, void,                                             \
      (GeneralError, GeneralError, GeneralError, GeneralError, GeneralError, GeneralError, GeneralError, \
       GeneralError, GeneralError, GeneralError, GeneralError))                                          \
    X(SWIGRegisterExceptionArgumentCallbacks_coreradiobackend, void,                                     \
      (ArgumentError, ArgumentError, ArgumentError))                                                     \
    X(SWIGRegisterStringCallback_coreradiobackend, void, (StringFactory))

FLATAPI_HOST_ENTRIES(FLATAPI_DECLARE_ENTRY)

/* Loads the library at path, binds the registration entries and, through bindEntries, the host's
 * own, and registers the host's callbacks: onGeneral for every general error, then the
 * argument, argument-null and argument-out-of-range callbacks and the string factory. A library or
 * entry that is missing ends the program with status 2. */
static inline void LoadEngine(const char* path, void (*bindEntries)(void), GeneralError onGeneral,
                              ArgumentError onArgument, ArgumentError onArgumentNull,
                              ArgumentError onArgumentOutOfRange, StringFactory makeString) {
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        exit(2);
    }
    FLATAPI_HOST_ENTRIES(FLATAPI_BIND_ENTRY)
    bindEntries();
    SWIGRegisterExceptionCallbacks_coreradiobackend(onGeneral, onGeneral, onGeneral, onGeneral, onGeneral,
                                                    onGeneral, onGeneral, onGeneral, onGeneral, onGeneral,
                                                    onGeneral);
    SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(onArgument, onArgumentNull, onArgumentOutOfRange);
    SWIGRegisterStringCallback_coreradiobackend(makeString);
}

/* ---- a HOME of the host's own --------------------------------------------------------------- */

/* Makes a new folder named after prefix under TMPDIR (or /tmp) into home and sets HOME to it; a
 * folder that cannot be made ends the program with status 2. */
static inline void MakeTemporaryHome(char* home, size_t size, const char* prefix) {
    const char* tmp = getenv("TMPDIR");
    snprintf(home, size, "%s/%s-XXXXXX", tmp != NULL && tmp[0] != '\0' ? tmp : "/tmp", prefix);
    if (mkdtemp(home) == NULL) {
        perror("mkdtemp");
        exit(2);
    }
    setenv("HOME", home, 1);
}

static inline void RemoveTemporaryHome(const char* home) {
    char command[400];
    snprintf(command, sizeof(command), "rm -rf '%s'", home);
    if (system(command) != 0) {
        fprintf(stderr, "could not remove %s\n", home);
    }
}

#endif

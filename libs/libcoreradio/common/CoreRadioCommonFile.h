#pragma once

#include <string>

// File-system helpers. Every operation reports success by its result and never throws.
class CoreRadioCommonFile {
public:
    // Creates one folder with mode 0700. True when it was created or something of that name
    // already exists.
    static bool make_dir(const char* path);

    // Creates every missing folder of the path (each with mode 0700); existing folders are left
    // as they are. True when the whole path exists as a folder afterwards.
    static bool make_dirs(const std::string& path);

    // Replaces the file's content in one step: the text goes to a new file beside it (created with
    // the given mode, whatever the umask), is flushed to disk and then renamed over the target, so
    // a reader or a crash mid-write sees either the old content or the new, never a part. False
    // when any step fails; the target is then left as it was.
    static bool write_file_atomically(const std::string& path, const std::string& text, unsigned mode);

    // Renames, replacing an existing target in one step.
    static bool rename_file(const char* from, const char* to);

    // Removes a file (the system call also removes an empty folder).
    static bool remove_file(const char* path);

    // Removes an empty folder.
    static bool remove_dir(const char* path);

    // True when the path, after following symbolic links, is a regular file or a socket; false
    // for a null path, a path that cannot be examined, a folder, a device or a pipe.
    static bool is_file(const char* path);
};

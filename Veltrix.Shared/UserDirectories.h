#pragma once

#include <optional>
#include <string>
#include <string_view>

// The user's folders as the freedesktop.org user-directories convention names them, read
// straight from user-dirs.dirs.
namespace user_directories {

// The home folder: HOME, else the password entry's; empty when neither is known.
std::string HomeFolder();

// The value of `key` (e.g. "XDG_DOCUMENTS_DIR") in the text of a user-dirs.dirs file, with a
// leading "$HOME/" replaced by `home`; nothing when the file has no such entry.
std::optional<std::string> ParseEntry(std::string_view fileText, std::string_view key, std::string_view home);

// The documents folder ("Documents" under the home folder when user-dirs.dirs names none), or
// the empty text when that folder does not exist.
std::string DocumentsFolder();

}  // namespace user_directories

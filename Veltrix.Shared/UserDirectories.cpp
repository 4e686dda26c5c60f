/*
 * Works out where the user's documents live. DocumentsFolder drives the work and asks HomeFolder
 * first, because the fallback paths and the $HOME/ expansion in ParseEntry both need the home
 * folder. ParseEntry sees only text and opens no file. A folder that cannot be determined comes
 * back as an empty string.
 */
#include "Veltrix.Shared/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace user_directories {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, hence the fixed size. The strings in entry point
    // into buf, so buf must outlive the copy of pw_dir.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

std::optional<std::string> ParseEntry(std::string_view fileText, std::string_view key,
                                      std::string_view home) {
    std::optional<std::string> result;
    std::istringstream lines{std::string(fileText)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view l(line);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) {
            l.remove_prefix(1);
        }
        if (l.empty() || l.front() == '#' || !l.starts_with(key)) {
            continue;
        }
        l.remove_prefix(key.size());
        // A longer key that merely begins with the wanted one is dropped here, as is a line with a
        // space before the equals sign.
        if (l.empty() || l.front() != '=') {
            continue;
        }
        l.remove_prefix(1);
        // The value is a double-quoted text in which a backslash escapes the next character.
        if (l.empty() || l.front() != '"') {
            continue;
        }
        l.remove_prefix(1);
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i] == '\\' && i + 1 < l.size()) {
                value += l[++i];
            } else if (l[i] == '"') {
                closed = true;
                break;
            } else {
                value += l[i];
            }
        }
        if (!closed) {
            continue;
        }
        if (value.starts_with("$HOME/")) {
            // Dropping five characters keeps the slash: with home /home/u, "$HOME/Docs" becomes
            // /home/u/Docs.
            value = std::string(home) + value.substr(5);
        }
        result = std::move(value);  // a later line for the same key wins, as in a shell
    }
    return result;
}

std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    std::filesystem::path configHome;
    // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        configHome = xdg;
    } else if (!home.empty()) {
        configHome = std::filesystem::path(home) / ".config";
    }

    std::optional<std::string> folder;
    if (!configHome.empty()) {
        std::ifstream file(configHome / "user-dirs.dirs");
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            folder = ParseEntry(text.str(), "XDG_DOCUMENTS_DIR", home);
        }
    }
    if (!folder) {
        if (home.empty()) {
            return {};
        }
        folder = (std::filesystem::path(home) / "Documents").string();
    }
    std::error_code ec;
    // With the error code argument a failed check yields false instead of an exception.
    return std::filesystem::is_directory(*folder, ec) ? *folder : std::string();
}

}  // namespace user_directories

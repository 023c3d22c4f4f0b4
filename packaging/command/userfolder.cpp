// The user's own game folder: its name from the XDG base directories, and making it.
#include "userfolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace command {

namespace {

// Names the player's game folder, makes it with its missing parents, and tells whether a folder
// lies in an installed tree or belongs to another user. Paths are compared by their real names, so
// links and folders not made yet are handled alike. Refusals come back as text, and making a
// folder undoes its own steps when one fails.
constexpr const char* folder_name = "ruckon97";
constexpr mode_t private_mode = 0700;

std::string home_folder(const Environment& env)
{
    const char* home = env("HOME");
    if (home && home[0] == '/') return home;
    // The password database also serves when HOME is empty or relative, since only an absolute
    // path is taken.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "";
}

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string cannot(const char* what, const std::string& folder, int error)
{
    return std::string("cannot ") + what + " the game folder " + folder + ": " +
           std::strerror(error);
}

// The folder and its parents that do not exist yet, outermost first.
std::vector<std::string> missing_folders(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string path = folder;
    struct stat st {};
    // Any failure other than ENOENT ends the climb and leaves mkdir to report it. As lstat does
    // not follow links, a dangling link counts as there.
    while (path.size() > 1 && lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        missing.insert(missing.begin(), path);
        const std::size_t slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return missing;
}

// The real name of `path`, which need not exist: that of its deepest existing folder, with the
// rest of the path after it. Empty when not even that can be found.
std::string real_name(const std::string& path)
{
    std::string head = path, rest;
    for (;;) {
        if (char* real = realpath(head.c_str(), nullptr)) {
            std::string name = real;
            std::free(real);
            // Under the root the rest already starts with a slash, so joining the two would double
            // it.
            return name == "/" ? rest.empty() ? "/" : rest : name + rest;
        }
        const std::size_t slash = head.rfind('/');
        if (slash == std::string::npos || head.size() <= 1) return "";
        // The last name moves from head to rest until realpath succeeds: for /a/b/c, where only /a
        // exists and links to /d, the result is /d/b/c.
        rest = head.substr(slash) + rest;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

void remove_folders(const std::vector<std::string>& made)
{
    // Innermost first, because rmdir takes only empty folders.
    for (auto f = made.rbegin(); f != made.rend(); ++f) rmdir(f->c_str());
}

}  // namespace

std::string user_folder_name(const Environment& env)
{
    const char* data_home = env("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/')
        return without_trailing_slashes(data_home) + "/" + folder_name;
    const std::string home = home_folder(env);
    if (home.empty()) return "";
    return without_trailing_slashes(home) + "/.local/share/" + folder_name;
}

std::optional<std::string> make_user_folder(const std::string& folder)
{
    std::vector<std::string> made;
    for (const std::string& f : missing_folders(folder)) {
        if (mkdir(f.c_str(), private_mode) != 0) {
            // Kept before the clean-up, whose rmdir calls may change errno.
            const int error = errno;
            remove_folders(made);
            return cannot("make", folder, error);
        }
        made.push_back(f);
    }
    struct stat st {};
    // Follows links, unlike the search for missing folders, so a link to a folder is accepted and
    // a dangling one fails here.
    if (stat(folder.c_str(), &st) != 0) {
        const int error = errno;
        remove_folders(made);
        return cannot("make", folder, error);
    }
    if (!S_ISDIR(st.st_mode)) return "the game folder " + folder + " is not a folder";
    if (access(folder.c_str(), W_OK | X_OK) != 0) return cannot("write in", folder, errno);
    return std::nullopt;
}

bool is_within(const std::string& inner, const std::string& outer)
{
    const std::string i = real_name(inner), o = real_name(outer);
    if (i.empty() || o.empty()) return false;
    // The slash after the prefix keeps /usr/lib/ruckon978 from counting as inside
    // /usr/lib/ruckon97. The root needs its own case, as its name already ends in that slash.
    return i == o || o == "/" ||
           (i.size() > o.size() && i.compare(0, o.size(), o) == 0 && i[o.size()] == '/');
}

std::string installed_tree_of(const std::string& folder, const std::string& installed,
                              const std::string& home)
{
    if (is_within(folder, installed)) return installed;
    const std::string real = real_name(installed);
    // The game folder is PREFIX/lib/ruckon97.
    const std::size_t game = real.rfind('/');
    const std::size_t lib =
        game == std::string::npos || game == 0 ? std::string::npos : real.rfind('/', game - 1);
    if (lib == std::string::npos) return "";
    const std::string prefix = lib == 0 ? "" : real.substr(0, lib);
    for (const char* tree : {"lib", "games", "bin", "share/doc", "share/applications",
                             "share/metainfo", "share/man", "share/icons"})
        if (const std::string t = prefix + "/" + tree; is_within(folder, t)) return t;
    // Anywhere else under the prefix, the prefix itself included, is the install's too; but a
    // prefix of ~/.local installs beside the player's own data folder, ~/.local/share, and a
    // prefix above the home folder (/) leaves the home the player's.
    const std::string top = prefix.empty() ? "/" : prefix;
    if (!is_within(folder, top)) return "";
    if (!home.empty() && is_within(folder, home + "/.local/share")) return "";
    if (!home.empty() && is_within(home, top) && real_name(home) != real_name(top) &&
        is_within(folder, home))
        return "";
    return top;
}

std::string not_the_players(const std::string& folder)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (st.st_uid != geteuid()) return "it belongs to another user";
    return "";
}

}  // namespace command

// The user's own game folder, where everything the game writes goes: found from the XDG base
// directories, made when missing, and refused when it cannot be written.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace command {

// The environment, as getenv() reads it; a function so that tests can give their own.
using Environment = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/ruckon97 when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/ruckon97 (the home folder from the password database when HOME is not
// set). Empty when there is no home folder at all.
std::string user_folder_name(const Environment& env);

// Makes `folder` and any missing folders above it (mode 0700), or takes it as it is. Returns
// the reason, naming the folder, when it is not a folder, cannot be made or cannot be written;
// whatever was made before a failure is taken away again.
std::optional<std::string> make_user_folder(const std::string& folder);

// Whether `inner` is `outer` or lies inside it, both by their real names; neither need exist.
bool is_within(const std::string& inner, const std::string& outer);

// The installed tree `folder` lies in, when it does: the installed game folder
// (PREFIX/lib/ruckon97), the rest of the install's own trees under the prefix (lib, games, bin,
// share/doc, share/applications, share/metainfo, share/man, share/icons), and anywhere else
// under the prefix, the prefix itself included, but for the player's own data folder
// (~/.local/share, for a prefix of ~/.local) and the home folder under a prefix above it.
// Empty when it lies in none.
std::string installed_tree_of(const std::string& folder, const std::string& installed,
                              const std::string& home);

// Why `folder`, which exists, may not be the player's game folder: "" when it is the player's
// own, else the reason (another user's folder).
std::string not_the_players(const std::string& folder);

}  // namespace command

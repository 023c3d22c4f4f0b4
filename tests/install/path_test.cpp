// Where the launcher's children look for the game directory's programs: the current directory
// first, then the installed game folder when the game runs installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "host/settings.h"
#include "host/shell.h"

namespace {

namespace fs = std::filesystem;

TEST(GameDirectoryPath, CurrentDirectoryThenTheInstalledFolder)
{
    const fs::path old = fs::current_path();
    const fs::path here = fs::temp_directory_path() / ("ruckon-path-" + std::to_string(getpid()));
    const fs::path odd = here / "a:b";
    const std::string lib = (here / "lib").string();
    fs::create_directories(odd);
    fs::create_directories(lib);
    struct Case {
        const char* what;
        fs::path cwd;
        const char* installed;  // nullptr: unset
        std::string path;
    };
    const Case cases[] = {
        {"not installed", here, nullptr, here.string()},
        {"installed", here, lib.c_str(), here.string() + ":" + lib},
        {"installed, empty", here, "", here.string()},
        {"an installed folder that cannot stand in PATH", here, odd.c_str(), here.string()},
        {"a current directory that cannot", odd, lib.c_str(), ".:" + lib},
    };
    for (const Case& c : cases) {
        fs::current_path(c.cwd);
        if (c.installed)
            setenv("RUCKON_INSTALLED", c.installed, 1);
        else
            unsetenv("RUCKON_INSTALLED");
        host::settings::read();  // settings are read once, at start-up
        EXPECT_EQ(host::game_directory_path(), c.path) << c.what;
    }
    unsetenv("RUCKON_INSTALLED");
    host::settings::read();
    fs::current_path(old);
    fs::remove_all(here);
}

}  // namespace

// A game folder for the files tests: the user's folder as the current directory, a folder of
// installed files under it (named by RUCKON_INSTALLED once install() is called), and a folder
// elsewhere for files that must not be touched.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "host/settings.h"
#include "support.h"

namespace files_test {

class GameFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        start_ = cwd;
        unsetenv("RUCKON_INSTALLED");
        host::settings::read();
        ASSERT_EQ(chdir(user.path().c_str()), 0);
    }
    void TearDown() override
    {
        unsetenv("RUCKON_INSTALLED");
        host::settings::read();
        EXPECT_EQ(chdir(start_.c_str()), 0);
    }

    // The settings are read once at a program's start; a test reads them again.
    void install()
    {
        setenv("RUCKON_INSTALLED", installed.path().c_str(), 1);
        host::settings::read();
    }
    std::string user_path(const std::string& name) const { return user / name; }
    std::string installed_path(const std::string& name) const { return installed / name; }

    // Every file of the installed folder with its bytes.
    std::map<std::string, std::string> installed_tree() const
    {
        std::map<std::string, std::string> tree;
        for (const std::string& name : names(installed.path()))
            tree[name] = testing_support::read_file(installed / name);
        return tree;
    }

    // Temporary files of replacements in the user's folder.
    int leftovers() const
    {
        int count = 0;
        for (const std::string& name : names(user.path()))
            count += name.size() == 16 && name.rfind(".rk97-", 0) == 0 &&
                     name.compare(12, 4, ".tmp") == 0;
        return count;
    }

    static std::vector<std::string> names(const std::string& folder)
    {
        std::vector<std::string> found;
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    found.emplace_back(e->d_name);
            closedir(dir);
        }
        return found;
    }

    testing_support::TempDir user, installed, elsewhere;

private:
    std::string start_;
};

}  // namespace files_test

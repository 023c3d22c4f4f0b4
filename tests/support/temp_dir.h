// A private temporary folder for one test.
#pragma once

#include <string>

namespace testing_support {

// A fresh folder (mode 0700) under $TMPDIR or /tmp, named after `stem`, removed with
// everything in it at the end of the scope, read-only files and folders included.
class TempDir {
public:
    explicit TempDir(const std::string& stem = "ruckon-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::string file(const std::string& name) const { return *this / name; }

private:
    std::string path_;
};

}  // namespace testing_support

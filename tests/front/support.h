// Helpers of the front-end tests: private folders, fixture pictures, scripts and program runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../support/support.h"

namespace fronttest {

// A fresh folder (mode 0700) removed with everything in it when the object goes.
using TempDir = testing_support::TempDir;

// The pictures the front end loads: a banded picture that uses only indices 1..200, so that
// nothing on it looks like a menu line to the mouse test.
void write_fixture_picture(const std::string& path);
void write_fixture_pictures(const std::string& dir);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool exists(const std::string& path);

// Input events in time order, from a cursor that moves on as events are added.
class Script {
public:
    Script& wait(int ms);
    // A key pressed and let go 40 ms later; the cursor moves on 150 ms.
    Script& key(int code);
    Script& key_down(int code);
    Script& key_up(int code);
    Script& type(const std::string& text);
    Script& mouse(int x, int y);
    Script& button(bool down);
    Script& click();
    Script& shot(const std::string& name);
    // The window's close button.
    Script& close();
    const std::string& text() const { return text_; }
    int now_ms() const { return t_; }

private:
    Script& line(const std::string& event);
    int t_ = 0;
    std::string text_;
};

struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs `program` headless in `cwd` with the script, its own runtime folder and these settings.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, const std::string& script,
                    const std::string& runtime_dir,
                    const std::map<std::string, std::string>& env = {});

std::vector<std::string> lines_of(const std::string& text);

}  // namespace fronttest

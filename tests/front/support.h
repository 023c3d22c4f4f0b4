// What the front-end tests add to the shared support: the fixture pictures, and a program run
// headless on a script with its own runtime folder.
#pragma once

#include <string>
#include <vector>

#include "environment.h"
#include "file_io.h"
#include "run.h"
#include "script.h"
#include "temp_dir.h"

namespace fronttest {

using testing_support::exists;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::Script;
using testing_support::TempDir;
using testing_support::write_file;
using Outcome = testing_support::RunResult;

// The pictures the front end loads: a banded picture that uses only indices 1..200, so that
// nothing on it looks like a menu line to the mouse test.
void write_fixture_picture(const std::string& path);
void write_fixture_pictures(const std::string& dir);

// Runs `program` headless in `cwd` with the script, its own runtime folder and these settings.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, const std::string& script,
                    const std::string& runtime_dir, const testing_support::Env& env = {});

}  // namespace fronttest

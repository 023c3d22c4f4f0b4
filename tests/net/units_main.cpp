// The units beside the lockstep run in this process on the headless host, each test on a fresh
// PC, in a private game folder.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "host/host.h"
#include "in_process.h"
#include "temp_dir.h"

namespace {

const bool registered = testing_support::run_tests_in_process([] {
    static const testing_support::TempDir folder("net-units");
    setenv("RUCKON_HOST", "headless", 1);
    if (chdir(folder.path().c_str()) != 0) throw std::runtime_error("cannot enter the folder");
    host::boot("net_unit_tests");
});

}  // namespace

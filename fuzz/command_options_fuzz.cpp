// ruckon97's options: any command line is either taken as one action with what it needs, or
// refused with a reason; a refused one never has an action of its own beyond the default.
#include <cstdint>
#include <cstdlib>

#include "fuzz_args.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::Args args("ruckon97", data, size);
    const command::Options o = command::parse(args.argc(), args.argv.data());
    const int argc = args.argc();
    if (argc == 1 && (o.action != command::Action::play || !o.error.empty())) std::abort();
    if (o.error.empty()) {
        const bool with_value =
            o.action == command::Action::setup || o.action == command::Action::host ||
            o.action == command::Action::join || o.action == command::Action::watch;
        if (argc > (with_value ? 3 : 2)) std::abort();
        // A game on two machines has the host to join or watch, and its port when one is given; the
        // host with none lets the command choose.
        const bool net = o.action == command::Action::join || o.action == command::Action::watch ||
                         (o.action == command::Action::host && argc == 3);
        if (net == o.net.empty()) std::abort();
        if ((o.action == command::Action::join || o.action == command::Action::watch) && argc != 3)
            std::abort();
        if (o.action == command::Action::setup && o.setup_chars.has_value() != (argc == 3))
            std::abort();
        if (o.action != command::Action::setup && o.setup_chars) std::abort();
    } else if (o.error.find('\'') == std::string::npos) {
        std::abort();  // the refusal quotes what it does not take
    }
    return 0;
}

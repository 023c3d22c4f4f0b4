// The volume keepers' port argument: whatever the command line, the port is one of the card's
// four or none, and only characters 3 to 5 of parameter 2 decide it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_args.h"
#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::Args args("mixstow", data, size);
    const int port = protocol::port_option(args.argc(), args.argv.data());
    if (port != 0 && port != 0x220 && port != 0x240 && port != 0x260 && port != 0x280) std::abort();
    if (port != 0) {
        const std::string& p = args.words[2];
        if (p.size() < 5 || std::strtol(p.substr(2, 3).c_str(), nullptr, 16) != port) std::abort();
        // Another first, second or sixth character changes nothing.
        std::string other = p;
        other[0] = other[0] == 'x' ? 'y' : 'x';
        if (other.size() > 5) other[5] = '?';
        args.words[2] = other;
        args.argv[2] = args.words[2].data();
        if (protocol::port_option(args.argc(), args.argv.data()) != port) std::abort();
    }
    return 0;
}

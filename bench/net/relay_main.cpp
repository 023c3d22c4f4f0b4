// The tests' relay as a program of its own, for the benchmark of a game on two machines:
//   net_relay HOST_PORT DELAY_MS JITTER_MS LOSS
// relays between a joiner and the host on 127.0.0.1:HOST_PORT, prints the port the joiner joins,
// and runs until its standard input closes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "relay.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: net_relay HOST_PORT DELAY_MS JITTER_MS LOSS\n");
        return 2;
    }
    net_tests::RelayOptions options;
    options.delay_ms = std::atoi(argv[2]);
    options.jitter_ms = std::atoi(argv[3]);
    options.loss = std::atof(argv[4]);
    net_tests::Relay relay(std::atoi(argv[1]), options);
    std::printf("%d\n", relay.port());
    std::fflush(stdout);
    char c = 0;
    while (read(0, &c, 1) > 0) {}
    return 0;
}

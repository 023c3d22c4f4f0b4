// The stop signals at their default action for a while: before the PC runs, a Ctrl+C or a stop
// signal ends the program as it would any program.
#pragma once

#include <csignal>
#include <iterator>

namespace net {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at their default action while this lives;
// their earlier actions come back after.
class DefaultSignals {
public:
    DefaultSignals();
    ~DefaultSignals();
    DefaultSignals(const DefaultSignals&) = delete;
    DefaultSignals& operator=(const DefaultSignals&) = delete;

    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

private:
    struct sigaction saved_[std::size(signals)]{};
};

}  // namespace net

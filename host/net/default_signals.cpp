/*
 * The constructor puts each listed signal at its default action and keeps the earlier one in the
 * same slot of saved_, from which the destructor restores it.
 */
#include "default_signals.h"

namespace net {

DefaultSignals::DefaultSignals()
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &plain, &saved_[i]);
}

DefaultSignals::~DefaultSignals()
{
    for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &saved_[i], nullptr);
}

}  // namespace net

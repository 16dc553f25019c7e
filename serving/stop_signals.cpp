/*
 * Builds the set of SIGTERM and SIGINT, blocks it in the calling thread and waits on it
 * synchronously with sigwait.
 */
#include "serving/stop_signals.h"

#include <csignal>

#include <pthread.h>

namespace serving {
namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void block_stop_signals()
{
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_for_stop_signal()
{
    const sigset_t set = stop_signals();
    int signal_number = 0;
    // sigwait returns only a signal from the set; signal_number stays 0 if the call itself fails.
    sigwait(&set, &signal_number);
    return signal_number;
}

} // namespace serving

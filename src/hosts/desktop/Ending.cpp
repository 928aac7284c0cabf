#include "hosts/desktop/Ending.hpp"

#include <csignal>

#include "hosts/common/files/Signals.hpp"

namespace quorevan::desktop {

namespace {

extern "C" void endAsTerminate(int) { std::raise(SIGTERM); }

}  // namespace

// Every signal that asks the game to end (the terminal closing, SIGUSR1, SIGALRM, ...) ends the
// run as SIGTERM does, through SDL's own handler. One ignored (nohup) or taken by SDL already is
// left alone.
void endRunsAsTheWindowCloses() {
    for (const int signal : files::signalsAskingToEnd()) {
        if (signal == SIGTERM || signal == SIGINT) continue;
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = endAsTerminate;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

void runEnded() {}

}  // namespace quorevan::desktop

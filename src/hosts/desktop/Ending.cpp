#include "hosts/desktop/Ending.hpp"

#include <csignal>

namespace quorevan::desktop {

namespace {

extern "C" void hangUpAsTerminate(int) { std::raise(SIGTERM); }

}  // namespace

void endRunsAsTheWindowCloses() {
    struct sigaction now {};
    if (::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
    struct sigaction handler {};
    handler.sa_handler = hangUpAsTerminate;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGHUP, &handler, nullptr);
}

void runEnded() {}

}  // namespace quorevan::desktop

#include "hosts/common/files/Signals.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace quorevan::files {

namespace {

// The names a signal handler removes: slots that are never freed, each holding a name or none,
// so a handler walks them without a lock. A name is taken out with an exchange by whichever
// comes first, the handler (which removes it) or its owner (which frees it).
struct Slot {
    std::atomic<char*> path{nullptr};
    Slot* next = nullptr;
};
std::atomic<Slot*> slots{nullptr};

// The signals whose default ends the program and that a handler can catch.
std::vector<int> endingSignals() {
    std::vector<int> found = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    found.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
    found.push_back(SIGIO);
#endif
#ifdef SIGPWR
    found.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) found.push_back(signal);
#endif
    return found;
}

extern "C" void removeTemporariesAndEnd(int signal) {
    const int saved = errno;
    for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
        if (char* path = slot->path.exchange(nullptr)) ::unlink(path);
    }
    // Ends as the signal would have ended it: it comes again once this handler returns.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    errno = saved;
}

void catchEndingSignals() {
    for (const int signal : endingSignals()) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0) continue;
        // What another part of the program (or the parent, ignoring it) chose stays.
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction handler {};
        handler.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

}  // namespace

std::vector<int> signalsAskingToEnd() {
    std::vector<int> found = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF};
#ifdef SIGSTKFLT
    found.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
    found.push_back(SIGIO);
#endif
#ifdef SIGPWR
    found.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) found.push_back(signal);
#endif
    return found;
}

void failWritesPastTheSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

NamedTemporary::NamedTemporary(const std::string& path) {
    static std::once_flag caught;
    std::call_once(caught, catchEndingSignals);
    char* copy = ::strdup(path.c_str());
    if (copy == nullptr) return;
    for (Slot* slot = slots.load(); slot != nullptr; slot = slot->next) {
        char* empty = nullptr;
        if (slot->path.compare_exchange_strong(empty, copy)) {
            slot_ = slot;
            return;
        }
    }
    auto* slot = new Slot;
    slot->path.store(copy);
    slot->next = slots.load();
    while (!slots.compare_exchange_weak(slot->next, slot)) {
    }
    slot_ = slot;
}

NamedTemporary& NamedTemporary::operator=(NamedTemporary&& other) noexcept {
    if (this != &other) {
        forget();
        slot_ = other.slot_;
        other.slot_ = nullptr;
    }
    return *this;
}

void NamedTemporary::forget() {
    if (slot_ == nullptr) return;
    std::free(static_cast<Slot*>(slot_)->path.exchange(nullptr));
    slot_ = nullptr;
}

HeldSignals::HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace quorevan::files

#include "hosts/common/files/Signals.hpp"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hosts/common/files/windows/Wide.hpp"

// Windows has no signals: what ends a program from outside is a console's Ctrl+C, Ctrl+Break,
// close, log-off or shut-down, each heard by a handler on a thread of its own.
namespace quorevan::files {

namespace {

// The temporaries with names, each slot holding one or none.
struct Slot {
    std::wstring path;
    bool used = false;
    Slot* next = nullptr;
};

std::recursive_mutex& held() {
    static std::recursive_mutex mutex;
    return mutex;
}
Slot* slots = nullptr;

BOOL WINAPI removeTemporaries(DWORD) {
    // Waits for a file being put in place to be in place.
    const std::lock_guard lock(held());
    for (Slot* slot = slots; slot != nullptr; slot = slot->next) {
        if (slot->used) ::DeleteFileW(slot->path.c_str());
        slot->used = false;
    }
    // The event goes on to the next handler, and the default one ends the program.
    return FALSE;
}

}  // namespace

// Windows' C runtime raises these two when a console asks (Ctrl+C, Ctrl+Break); the rest come
// to the console control handlers.
std::vector<int> signalsAskingToEnd() { return {SIGINT, SIGTERM, SIGBREAK}; }

void failWritesPastTheSizeLimit() {}

NamedTemporary::NamedTemporary(const std::string& path) {
    static std::once_flag caught;
    std::call_once(caught, [] { ::SetConsoleCtrlHandler(removeTemporaries, TRUE); });
    const std::lock_guard lock(held());
    Slot* slot = slots;
    while (slot != nullptr && slot->used) slot = slot->next;
    if (slot == nullptr) {
        slot = new Slot;
        slot->next = slots;
        slots = slot;
    }
    slot->path = windows::longName(std::filesystem::path(std::u8string(path.begin(), path.end())));
    slot->used = true;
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
    const std::lock_guard lock(held());
    static_cast<Slot*>(slot_)->used = false;
    slot_ = nullptr;
}

HeldSignals::HeldSignals() { held().lock(); }

HeldSignals::~HeldSignals() { held().unlock(); }

}  // namespace quorevan::files

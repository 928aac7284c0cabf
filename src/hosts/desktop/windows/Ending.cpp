#include "hosts/desktop/Ending.hpp"

#include <SDL.h>
#include <windows.h>

namespace quorevan::desktop {

namespace {

// Set once the program has written what it writes at the end.
HANDLE ended = nullptr;

BOOL WINAPI endAsTheWindowCloses(DWORD event) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Windows ends the program once this returns from a close, a log-off or a shut-down (and
    // after a few seconds anyway): first the run ends, as after Ctrl+C.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && ended != nullptr) {
        ::WaitForSingleObject(ended, 4000);
    }
    return TRUE;
}

}  // namespace

void endRunsAsTheWindowCloses() {
    ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(endAsTheWindowCloses, TRUE);
}

void runEnded() {
    if (ended != nullptr) ::SetEvent(ended);
}

}  // namespace quorevan::desktop

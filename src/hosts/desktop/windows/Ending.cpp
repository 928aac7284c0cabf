#include "hosts/desktop/Ending.hpp"

#include <SDL.h>
#include <windows.h>

namespace quorevan::desktop {

namespace {

// Set once the program has written what it writes at the end.
HANDLE ended = nullptr;

void quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

BOOL WINAPI endAsTheWindowCloses(DWORD event) {
    quit();
    // Windows ends the program once this returns from a close, a log-off or a shut-down (and
    // after a few seconds anyway): first the run ends, as after Ctrl+C.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && ended != nullptr) {
        ::WaitForSingleObject(ended, 4000);
    }
    return TRUE;
}

// A window hears the end of the player's session (log-off, shut-down) as messages, on the game's
// own thread: the run ends at its next look at the events, and the recording with it.
void SDLCALL endWithTheSession(void*, void*, unsigned int message, Uint64, Sint64) {
    if (message == WM_QUERYENDSESSION || message == WM_ENDSESSION) quit();
}

}  // namespace

void endRunsAsTheWindowCloses() {
    ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(endAsTheWindowCloses, TRUE);
    SDL_SetWindowsMessageHook(endWithTheSession, nullptr);
}

void runEnded() {
    if (ended != nullptr) ::SetEvent(ended);
}

}  // namespace quorevan::desktop

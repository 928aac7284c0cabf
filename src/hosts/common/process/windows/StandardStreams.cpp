/*
 * Gets descriptors 0, 1 and 2 open before anything uses them: the parent's console is tried first,
 * and what is still closed then goes to NUL and is flagged. Joining comes first, or streams the
 * console can serve would be reported as closed.
 */
#include "hosts/common/process/StandardStreams.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace quorevan::host {

namespace {

// A window program started from a console has none of its own there: it writes into that one,
// as a console program would (--help, --scores).
void joinTheConsoleItWasStartedFrom() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    // Both must be missing: with error sent to a file and only output absent, the reopening below
    // would take error away from its file.
    const bool none =
        (output == nullptr || output == INVALID_HANDLE_VALUE) && (error == nullptr || error == INVALID_HANDLE_VALUE);
    if (!none || ::AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    std::FILE* ignored = nullptr;
    ::_wfreopen_s(&ignored, L"CONOUT$", L"w", stdout);
    ::_wfreopen_s(&ignored, L"CONOUT$", L"w", stderr);
}

}  // namespace

bool reopenClosedStandardStreams(ClosedStreams& closed) {
    joinTheConsoleItWasStartedFrom();
    bool* const flags[] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) == -1 || ::_get_osfhandle(fd) == -2) {
            *flags[fd] = true;
            const int opened = ::_wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened == -1) return false;
            // The runtime picks the descriptor; when it is not fd, the handle is copied onto fd
            // and the spare one closed.
            if (opened != fd) {
                const bool moved = ::_dup2(opened, fd) == 0;
                ::_close(opened);
                if (!moved) return false;
            }
        }
        ::_setmode(fd, _O_BINARY);
    }
    return true;
}

void writesToAClosedPipeFail() {}

}  // namespace quorevan::host

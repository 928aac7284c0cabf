#include "hosts/common/process/StandardStreams.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quorevan::host {

bool reopenClosedStandardStreams(ClosedStreams& closed) {
    bool* const flags[] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) == -1 || ::_get_osfhandle(fd) == -2) {
            *flags[fd] = true;
            const int opened = ::_wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened == -1) return false;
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

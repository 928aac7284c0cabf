#include "hosts/desktop/Descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace quorevan::desktop {

void openMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open() takes the lowest free number, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

StandardErrorHushed::StandardErrorHushed() {
    std::fflush(stderr);
    saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ == -1) return;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null == -1) {
        close(saved_);
        saved_ = -1;
        return;
    }
    dup2(null, 2);
    close(null);
}

StandardErrorHushed::~StandardErrorHushed() {
    if (saved_ == -1) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
}

}  // namespace quorevan::desktop

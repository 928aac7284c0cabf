/*
 * Points descriptor 2 at /dev/null for an object's lifetime, or leaves it alone if duplicating it
 * or opening /dev/null fails.
 */
#include "hosts/desktop/Descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace quorevan::desktop {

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
    // Flushed before the switch back, so text still buffered goes to /dev/null too.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
}

}  // namespace quorevan::desktop

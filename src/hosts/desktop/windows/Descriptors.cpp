#include "hosts/desktop/Descriptors.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace quorevan::desktop {

StandardErrorHushed::StandardErrorHushed() {
    std::fflush(stderr);
    saved_ = ::_dup(2);
    if (saved_ == -1) return;
    const int null = ::_wopen(L"NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (null == -1) {
        ::_close(saved_);
        saved_ = -1;
        return;
    }
    ::_dup2(null, 2);
    ::_close(null);
}

StandardErrorHushed::~StandardErrorHushed() {
    if (saved_ == -1) return;
    std::fflush(stderr);
    ::_dup2(saved_, 2);
    ::_close(saved_);
}

}  // namespace quorevan::desktop

#include "hosts/desktop/X11Errors.hpp"

#if QUOREVAN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace quorevan::desktop {

#if QUOREVAN_HAVE_X11
namespace {

XErrorHandler xlibHandler = nullptr;
XIOErrorHandler xlibIoHandler = nullptr;
void (*lastWords)() = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

int onXIoError(Display* display) {
    if (lastWords != nullptr) lastWords();
    return xlibIoHandler != nullptr ? xlibIoHandler(display) : 0;
}

}  // namespace

void letSdlWakeupErrorsPass() { xlibHandler = XSetErrorHandler(&onXError); }

void whenDisplayLost(void (*last)()) {
    lastWords = last;
    if (xlibIoHandler == nullptr) xlibIoHandler = XSetIOErrorHandler(&onXIoError);
}
#else
void letSdlWakeupErrorsPass() {}
void whenDisplayLost(void (*)()) {}
#endif

}  // namespace quorevan::desktop

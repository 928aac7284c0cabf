#include "hosts/desktop/X11Errors.hpp"

#include <atomic>

#if QUOREVAN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace quorevan::desktop {

namespace {

// Xlib's handlers take no context: what they need is kept here, set once before SDL starts.
std::atomic<bool> gone{false};
void (*stopSoundAction)(void*) = nullptr;
void* stopSoundContext = nullptr;
std::atomic<void (*)()> lastWords{nullptr};

}  // namespace

bool windowGone() { return gone.load(); }

void whenDisplayLost(void (*last)()) { lastWords.store(last); }

#if QUOREVAN_HAVE_X11
namespace {

[[noreturn]] void endAtOnce(const char* why) {
    if (stopSoundAction != nullptr) stopSoundAction(stopSoundContext);
    if (void (*last)() = lastWords.load(); last != nullptr) last();
    char line[256];
    const int length = std::snprintf(line, sizeof line, "quorevan: %s\n", why);
    if (length > 0) {
        const ssize_t written = write(2, line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
        static_cast<void>(written);
    }
    // Not exit(): its clean-up would free what threads still use, and Xlib must not flush
    // into a connection that is gone.
    _exit(1);
}

int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        gone.store(true);
        return 0;
    }
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char why[200];
    std::snprintf(why, sizeof why, "X error: %s (request %d)", text, error->request_code);
    endAtOnce(why);
}

int onXConnectionLost(Display*) { endAtOnce("lost the connection to the display"); }

}  // namespace

void watchX11Errors(void (*stopSound)(void*), void* context) {
    stopSoundAction = stopSound;
    stopSoundContext = context;
    XSetErrorHandler(&onXError);
    XSetIOErrorHandler(&onXConnectionLost);
}
#else
void watchX11Errors(void (*stopSound)(void*), void* context) {
    stopSoundAction = stopSound;
    stopSoundContext = context;
}
#endif

}  // namespace quorevan::desktop

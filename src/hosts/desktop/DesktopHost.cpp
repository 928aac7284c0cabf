/*
 * Turns SDL's event queue into calls on the live host, and carries the host's pictures and
 * suspensions to the window. Events are read only in sleep() and poll(), which hand each one to
 * handle(); from there it goes to the live host directly, or by way of the window or gamepad
 * handler. Input, a closing window and settings due to be written therefore all wait for the next
 * such call. The keeper, session and gamepads are attached from outside and may be null, so each
 * use checks first.
 */
#include "hosts/desktop/DesktopHost.hpp"

#include <SDL.h>

#include "hosts/common/keys/PcCharacters.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/Gamepads.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/TestLog.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"

namespace quorevan::desktop {

// `live_` is handed `*this` while later members are still unbuilt. `windowKeys_` is declared after
// `live_`, so it can be added as a port only here in the body.
DesktopHost::DesktopHost(Video& video, Audio* audio, int framesPerSecond, bool pauseOnFocusLoss, TestLog* log)
    : video_(video), audio_(audio), live_(*this, audio, framesPerSecond, pauseOnFocusLoss) {
    live_.observe(log);
    live_.addPort(windowKeys_);
}

// The qualified name matters: a plain steadyNanoseconds() would find this member and call itself
// without end.
std::int64_t DesktopHost::steadyNanoseconds() { return desktop::steadyNanoseconds(); }

void DesktopHost::sleep(int ms) {
    // An event ends the wait early, so this can return well before `ms` has passed. poll() then
    // drains what else is queued and makes its window and settings checks, even when no event
    // came.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) handle(event);
    poll();
}

void DesktopHost::poll() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    // A window destroyed from outside is a window closed.
    if (windowGone()) live_.quit();
    if (keeper_ != nullptr) keeper_->writeIfDue(steadyNanoseconds());
}

void DesktopHost::present(const host::ShownPicture& picture) { video_.present(picture); }

void DesktopHost::suspended(bool suspended) { video_.setSuspended(suspended); }

bool DesktopHost::WindowKeys::takeKey(const host::KeyPress& press) {
    if (hostKeyFor(press) != HostKey::toggleFullscreen) return false;
    // A key held over the menu repeats: it toggles once.
    if (press.repeat) return true;
    const bool fullscreen = !host_.video_.fullscreen();
    // Without a session there is no menu choice to update, so the window is switched directly.
    if (host_.session_ != nullptr) {
        // As the menu's choice: applied, kept and shown in the menu.
        host_.session_->setChoice("fullscreen", fullscreen ? "yes" : "no");
    } else {
        host_.video_.setFullscreen(fullscreen);
    }
    return true;
}

void DesktopHost::handlePad(const SDL_Event& event) {
    if (gamepads_ == nullptr) return;
    // Runs before the session check on purpose: pads plugged in or pulled out while no session is
    // attached must still be opened and closed, or later events from them would find no pad.
    const auto pad = gamepads_->handle(event);
    if (!pad || session_ == nullptr) return;
    switch (pad->kind) {
        case PadEvent::Kind::added: break;
        case PadEvent::Kind::gone: session_->padGone(pad->pad); break;
        case PadEvent::Kind::button: session_->padButton(pad->pad, pad->button, pad->down); break;
        case PadEvent::Kind::stick: session_->padStick(pad->pad, pad->x, pad->y); break;
    }
}

void DesktopHost::handleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: live_.quit(); break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: live_.setHidden(true); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            live_.setHidden(false);
            video_.invalidate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: live_.setFocused(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: live_.setFocused(true); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            video_.invalidate();
            // The player's own size, kept once the resize rests.
            if (keeper_ != nullptr)
                keeper_->windowResized(video_.windowSize(), video_.fullscreenSized(video_.windowSize()),
                                       steadyNanoseconds());
            break;
        case SDL_WINDOWEVENT_EXPOSED: video_.invalidate(); break;
        default: break;
    }
}

void DesktopHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: live_.quit(); break;
        case SDL_WINDOWEVENT: handleWindow(event.window); break;
        case SDL_KEYDOWN:
            // The desktop's own repeat, and the text it types, the live host leaves out: held keys
            // repeat at the PC's pace (a menu standing the run still moves on with it).
            {
                host::KeyPress press = desktopKeyPress(event.key.keysym);
                press.repeat = event.key.repeat != 0;
                // Press and release are both keyed by scancode, the physical key. A keycode could
                // differ between the two if the layout changed while the key was held.
                live_.keyDown(event.key.keysym.scancode, press);
            }
            break;
        case SDL_KEYUP: live_.keyUp(event.key.keysym.scancode); break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: handlePad(event); break;
        case SDL_TEXTINPUT: live_.textTyped(host::typedTexts(event.text.text)); break;
        default: break;
    }
}

}  // namespace quorevan::desktop

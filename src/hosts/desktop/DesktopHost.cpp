/*
 * Feeds SDL's events to the live host and carries its requests back out to the window, the sound
 * and the settings. Both sleep() and poll() pass events through handle(), which offers each one to
 * an optional filter and then sorts it into window, key, pad or text. A menu choice takes effect
 * at once and then goes to the keeper to be remembered. Audio, keeper, menu and gamepads may each
 * be null, and the rest works without them.
 */
#include "hosts/desktop/DesktopHost.hpp"

#include <SDL.h>

#include "hosts/common/keys/PcCharacters.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/Gamepads.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/TestLog.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"

namespace quorevan::desktop {

DesktopHost::DesktopHost(Video& video, Audio* audio, int framesPerSecond, bool pauseOnFocusLoss, TestLog* log)
    : video_(video), audio_(audio), live_(*this, audio, framesPerSecond, pauseOnFocusLoss) {
    live_.observe(log);
    live_.addPort(windowKeys_);
}

std::int64_t DesktopHost::steadyNanoseconds() { return desktop::steadyNanoseconds(); }

void DesktopHost::sleep(int ms) {
    SDL_Event event;
    // Waiting on the event queue lets input end the wait early, so this can return before ms have
    // passed. The poll() below runs after a timeout as well, so a settings write that has come due
    // is not held up by a lack of events.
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
    host_.video_.toggleFullscreen();
    // Keeper and menu each hold their own fullscreen value, so both are given what the video
    // reports after the toggle. The menu's other choices are copied back unchanged.
    if (host_.keeper_ != nullptr) host_.keeper_->fullscreenChanged(host_.video_.fullscreen());
    if (host_.menu_ != nullptr) {
        host::MenuChoices choices = host_.menu_->menu().choices();
        choices.fullscreen = host_.video_.fullscreen();
        host_.menu_->menu().setChoices(choices);
    }
    return true;
}

void DesktopHost::applyChoice(host::MenuChoice choice, const host::MenuChoices& choices) {
    std::string_view key;
    switch (choice) {
        case host::MenuChoice::volume:
        case host::MenuChoice::mute:
            key = choice == host::MenuChoice::volume ? "volume" : "mute";
            if (audio_ != nullptr) {
                // Muting only sets the level to 0; choices.volume is untouched, so unmuting at 70
                // sets 70 again. The level must be set before preview(), which copies it as it
                // starts.
                audio_->setVolume(choices.mute ? 0 : choices.volume);
                // Heard as it slides, outside the game's sound, which stands still.
                if (choice == host::MenuChoice::volume) audio_->preview();
            }
            break;
        case host::MenuChoice::speaker:
            key = "speaker";
            if (audio_ != nullptr) {
                audio_->setSpeaker(choices.speaker);
                audio_->preview();
            }
            break;
        case host::MenuChoice::scaling:
            key = "scaling";
            video_.setScaling(choices.scaling);
            break;
        case host::MenuChoice::fullscreen:
            key = "fullscreen";
            video_.setFullscreen(choices.fullscreen);
            break;
    }
    if (keeper_ == nullptr) return;
    host::Choices kept;
    kept.volume = choices.volume;
    kept.mute = choices.mute;
    kept.speaker = choices.speaker;
    kept.scaling = choices.scaling;
    kept.fullscreen = choices.fullscreen;
    // One key and its text are handed over per call. Mute has its own key, so the volume kept
    // beside it survives muting.
    keeper_->choiceChanged(key, host::choiceText(kept, key));
}

void DesktopHost::keepBindings(const host::KeyBindings& bindings) {
    if (keeper_ != nullptr) keeper_->bindingsChanged(bindings);
}

void DesktopHost::handlePad(const SDL_Event& event) {
    if (gamepads_ == nullptr) return;
    const auto pad = gamepads_->handle(event, live_.padScreen());
    if (!pad) return;
    // A pad's departure is reported before its last set of keys is passed on.
    if (pad->gone) live_.padGone(pad->source);
    live_.padKeys(pad->source, pad->keys);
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
        // SDL sends this for sizes set by the program as well as by the player, and on entering
        // full screen; the fullscreen flag goes along with the size to tell these apart.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            video_.invalidate();
            // The player's own size, kept once the resize rests.
            if (keeper_ != nullptr)
                keeper_->windowResized(video_.windowSize(), video_.fullscreen(), steadyNanoseconds());
            break;
        case SDL_WINDOWEVENT_EXPOSED: video_.invalidate(); break;
        default: break;
    }
}

void DesktopHost::handle(const SDL_Event& event) {
    // A filter that returns true uses the event up: nothing below sees it, not even a quit.
    if (eventFilter_ && eventFilter_(event)) return;
    switch (event.type) {
        case SDL_QUIT: live_.quit(); break;
        case SDL_WINDOWEVENT: handleWindow(event.window); break;
        case SDL_KEYDOWN:
            // The desktop's own repeat is left out: held keys repeat at the PC's pace.
            // (heard only by what stands the run still: a menu moves on with it).
            desktopRepeat_ = event.key.repeat != 0;
            {
                host::KeyPress press = desktopKeyPress(event.key.keysym);
                press.repeat = desktopRepeat_;
                live_.keyDown(event.key.keysym.scancode, press);
            }
            break;
        case SDL_KEYUP:
            desktopRepeat_ = false;
            // Press and release are matched by scancode, the physical key, so a release still
            // finds its press if Shift or the layout changed in between.
            live_.keyUp(event.key.keysym.scancode);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: handlePad(event); break;
        case SDL_TEXTINPUT:
            // Text events carry no repeat flag, so the one from the latest key press is used, as
            // SDL sends the text after the press that made it. Holding a letter types it once; the
            // text of its repeats is dropped until a key up or a fresh press clears the flag.
            if (!desktopRepeat_) live_.textTyped(host::typedTexts(event.text.text));
            break;
        default: break;
    }
}

}  // namespace quorevan::desktop

// quorevan: the game in a desktop window, with the speaker's sound and the keyboard.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/Icon.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/Options.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/Watch.hpp"
#include "hosts/desktop/X11Errors.hpp"

using namespace quorevan;
using namespace quorevan::desktop;

namespace {

// SDL is shut down last, after everything that used it.
struct SdlSession {
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() { SDL_Quit(); }
};

int play(const Options& options) {
    SessionFiles files;
    if (std::string whyNot; !prepareSession(options, files, whyNot)) {
        std::fprintf(stderr, "quorevan: %s\n", whyNot.c_str());
        return 2;
    }
    // Without a GPU, SDL would present the window surface through a software OpenGL rasteriser
    // at many times the cost; a plain framebuffer is all a 320x200 picture needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Play keeps the keyboard busy; a game left waiting at a question may let the desktop blank.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    letSdlWakeupErrorsPass();
    const SdlSession session;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quorevan: cannot open a window: %s\n", SDL_GetError());
        files.record.abandon();
        return 1;
    }
    std::optional<Video> video;
    try {
        video.emplace(options.scale, options.fullscreen);
    } catch (const DisplayMissing& e) {
        std::fprintf(stderr, "quorevan: cannot open a window: %s\n", e.what());
        files.record.abandon();
        return 1;
    }
    video->setIcon(host::shipIcon(), host::iconSize);

    Audio audio;
    bool sound = false;
    if (!options.mute) {
        std::string whyNot;
        sound = audio.open(whyNot);
        if (!sound) std::fprintf(stderr, "quorevan: no sound (%s); playing silently\n", whyNot.c_str());
    }
    SDL_StartTextInput();

    DesktopHost host(*video, sound ? &audio : nullptr, options.framesPerSecond);
    return runSession(host, *video, options, files);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(arguments);
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        std::fprintf(stderr, "quorevan: %s\n", error->message.c_str());
        return 2;
    }
    if (const auto* info = std::get_if<InfoRequest>(&parsed)) {
        // Asked for text it could not give (a full disk, a closed output): not a success.
        if (std::fputs((*info == InfoRequest::help ? usageText() : versionText()).c_str(), stdout) == EOF ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "quorevan: cannot write '-': %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    return play(std::get<Options>(parsed));
}

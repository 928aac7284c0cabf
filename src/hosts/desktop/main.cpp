// quorevan: the game in a desktop window, with the speaker's sound and the keyboard.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/Icon.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/Options.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"

using namespace quorevan;
using namespace quorevan::desktop;

namespace {

// The PC's keyboard buffer held 15 keys.
constexpr std::size_t typeAheadKeys = 15;

// SDL is shut down last, after everything that used it.
struct SdlSession {
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() { SDL_Quit(); }
};

void tell(const std::optional<std::string>& line) {
    if (line) std::fprintf(stderr, "quorevan: %s\n", line->c_str());
}

int play(Options options) {
    // What the player chose last time, where the command line says nothing.
    const auto path = host::settingsPath([](const char* name) { return std::getenv(name); });
    host::SettingsFile file = path ? host::readSettingsFile(*path) : host::SettingsFile{};
    // One line for all that was wrong with them.
    std::optional<std::string> wrong = applySettings(file.settings, options);
    if (file.warning) wrong = wrong ? *file.warning + "; " + *wrong : *file.warning;
    tell(wrong);
    SettingsKeeper keeper(path, std::move(file));

    // Without a GPU, SDL would present the window surface through a software OpenGL rasteriser
    // at many times the cost; a plain framebuffer is all a 320x200 picture needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Play keeps the keyboard busy; a game left waiting at a question may let the desktop blank.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    letSdlWakeupErrorsPass();
    const SdlSession session;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quorevan: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    std::optional<Video> video;
    try {
        video.emplace(WindowSetup{options.scaling, options.scale, options.window, options.fullscreen});
    } catch (const DisplayMissing& e) {
        std::fprintf(stderr, "quorevan: cannot open a window: %s\n", e.what());
        return 1;
    }
    tell(video->note());
    if (!video->fullscreen()) keeper.windowOpened(video->windowSize());
    video->setIcon(host::shipIcon(), host::iconSize);

    Audio audio;
    bool sound = false;
    if (!options.mute) {
        std::string whyNot;
        sound = audio.open(whyNot, options.volume, options.speaker);
        if (!sound) std::fprintf(stderr, "quorevan: no sound (%s); playing silently\n", whyNot.c_str());
    }
    SDL_StartTextInput();

    DesktopHost host(*video, sound ? &audio : nullptr, options.framesPerSecond);
    auto program = std::make_unique<Program>(host, typeAheadKeys);
    host.attach(program->machine);
    host.keepSettings(keeper);
    try {
        runProgram(*program);
    } catch (const WindowClosed&) {
        // The player closed the window or interrupted the program: a normal end.
    }
    keeper.writePending();
    tell(keeper.takeError());
    return 0;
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
        std::fputs((*info == InfoRequest::help ? usageText() : versionText()).c_str(), stdout);
        return 0;
    }
    return play(std::get<Options>(parsed));
}

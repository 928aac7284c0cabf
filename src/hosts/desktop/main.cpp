// quorevan: the game in a desktop window, with the speaker's sound and the keyboard.
#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/files/Signals.hpp"
#include "hosts/common/picture/Icon.hpp"
#include "hosts/common/process/StandardStreams.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/Descriptors.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/Ending.hpp"
#include "hosts/desktop/Gamepads.hpp"
#include "hosts/desktop/Options.hpp"
#include "hosts/desktop/TestLog.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/Watch.hpp"
#include "hosts/desktop/X11Errors.hpp"
#include "hosts/script/Printable.hpp"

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

// SDL's video drivers that show nothing: taken only when the player names them.
bool showsNothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

bool askedFor(std::string_view driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = asked != nullptr ? asked : "";
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name.size() == driver.size() && SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// Why no window could be shown, in the player's terms: the display the environment named.
std::string noDisplayLine() {
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0' ? std::optional<std::string>(value) : std::nullopt;
    };
    if (const auto x = named("DISPLAY")) return "cannot open the display '" + *x + "' (no X server answers there)";
    if (const auto wayland = named("WAYLAND_DISPLAY")) {
        return "cannot open the display '" + *wayland + "' (no Wayland compositor answers there)";
    }
    return "cannot open a window: no display (DISPLAY is not set)";
}

// Whatever ends the program from inside Xlib stops the sound first.
struct SoundToStop {
    Audio* audio = nullptr;
    static void stop(void* self) {
        if (Audio* playing = static_cast<SoundToStop*>(self)->audio) playing->suspend();
    }
    // Forgets the audio before it goes.
    struct Registration {
        SoundToStop& slot;
        Registration(SoundToStop& s, Audio& audio) : slot(s) { slot.audio = &audio; }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { slot.audio = nullptr; }
    };
};

void tell(const std::optional<std::string>& line) {
    if (line) std::fprintf(stderr, "quorevan: %s\n", script::printable(*line).c_str());
}

int play(Options options) {
    SessionFiles files;
    if (std::string whyNot; !prepareSession(options, files, whyNot)) {
        tell(whyNot);
        return 2;
    }
    TestLog log;
    if (std::string whyNot; !log.open(whyNot)) {
        tell(whyNot);
        files.record.abandon();
        return 1;
    }
    // What the player chose last time, where the command line says nothing: read once.
    const auto path = host::settingsPath([](const char* name) { return std::getenv(name); });
    host::SettingsFile file = path ? host::readSettingsFile(*path) : host::SettingsFile{};
    const host::ChoicesRead read = host::readChoices(file.settings, options.given, options.choices);
    // One line for all that was wrong with them, and one for each gamepad line left out.
    std::optional<std::string> wrong = read.notUnderstood;
    if (wrong && path) wrong = path->string() + ": " + *wrong;
    if (file.warning) wrong = wrong ? *file.warning + "; " + *wrong : *file.warning;
    tell(wrong);
    for (const std::string& line : read.padLines) tell(path->string() + ": " + line);
    for (const std::string& line : read.keyLines) tell(path->string() + ": " + line);
    SettingsKeeper keeper(path, std::move(file));

    // Without a GPU, SDL would present the window surface through a software OpenGL rasteriser
    // at many times the cost; a plain framebuffer is all a 320x200 picture needs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Play keeps the keyboard busy; a game left waiting at a question may let the desktop blank.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SoundToStop soundToStop;
    watchX11Errors(&SoundToStop::stop, &soundToStop);
    const SdlSession session;
    int initialised = 0;
    {
        // Display libraries that find no display say so themselves (Wayland's without a
        // runtime folder): ours is the one line.
        const StandardErrorHushed hushed;
        initialised = SDL_Init(SDL_INIT_VIDEO);
    }
    if (initialised != 0) {
        std::fprintf(stderr, "quorevan: cannot open a window: %s\n", SDL_GetError());
        files.record.abandon();
        return 1;
    }
    endRunsAsTheWindowCloses();
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr && showsNothing(driver) && !askedFor(driver)) {
        std::fprintf(stderr, "quorevan: %s\n", noDisplayLine().c_str());
        files.record.abandon();
        return 1;
    }
    std::optional<Video> video;
    try {
        const host::Choices& c = options.choices;
        video.emplace(WindowSetup{c.scaling, c.scale, c.window, c.fullscreen});
    } catch (const DisplayMissing& e) {
        tell(std::string("cannot open a window: ") + e.what());
        files.record.abandon();
        return 1;
    }
    tell(video->note());
    if (!video->fullscreen()) keeper.windowOpened(video->windowSize());
    video->setIcon(host::shipIcon(), host::iconSize);

    // Muted is a volume of zero on an open device, so that unmuting is heard at once.
    Audio audio;
    bool sound = false;
    {
        std::string whyNot;
        {
            // The sound system's own complaints about a missing device: ours is the one line.
            const StandardErrorHushed hushed;
            const host::Choices& c = options.choices;
            sound = audio.open(whyNot, c.mute ? 0 : c.volume, c.speaker);
        }
        if (!sound && !options.choices.mute) tell("no sound (" + whyNot + "); playing silently");
    }
    std::optional<SoundToStop::Registration> registered;
    if (sound) registered.emplace(soundToStop, audio);
    SDL_StartTextInput();

    DesktopHost host(*video, sound ? &audio : nullptr, options.choices.framesPerSecond,
                     options.choices.pauseOnFocusLoss, log.on() ? &log : nullptr);
    host.keepSettings(keeper);
    Gamepads gamepads;
    if (gamepads.available()) host.attachGamepads(gamepads);
    const int status = runSession(host, *video, sound ? &audio : nullptr, options, files, keeper);
    keeper.writePending();
    tell(keeper.takeError());
    return status;
}

// The best games, one a line; a damaged or unreadable index is one line and status 1.
int showScores(bool outputClosed) {
    const auto folder = fame::fameFolder([](const char* name) { return std::getenv(name); });
    if (!folder) {
        std::fputs("quorevan: no hall of fame: neither XDG_DATA_HOME nor HOME is set\n", stderr);
        return 1;
    }
    const fame::Scores scores = fame::scoresText(*folder);
    if (scores.warning) {
        std::fprintf(stderr, "quorevan: %s\n", scores.warning->c_str());
        return 1;
    }
    if (scores.text.empty()) {
        std::fprintf(stderr, "quorevan: no game finished yet (the hall of fame is kept in '%s')\n",
                     folder->string().c_str());
        return 0;
    }
    if (outputClosed || std::fputs(scores.text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quorevan: cannot write '-': %s\n",
                     outputClosed ? "standard output is closed" : std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Noted as /dev/null takes its place: text asked for there can never be given.
    host::ClosedStreams closed;
    host::reopenClosedStandardStreams(closed);
    // A file size limit or a pipe whose reader went away is a failed write (the recording says
    // so), not the end of the game.
    files::failWritesPastTheSizeLimit();
    host::writesToAClosedPipeFail();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(arguments);
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        tell(error->message);
        return 2;
    }
    if (const auto* info = std::get_if<InfoRequest>(&parsed)) {
        // Hall of fame: --scores reads the folder (Folder.hpp).
        if (*info == InfoRequest::scores) return showScores(closed.output);
        if (closed.output) {
            std::fputs("quorevan: cannot write '-': standard output is closed\n", stderr);
            return 1;
        }
        // Asked for text it could not give (a full disk, a closed output): not a success.
        if (std::fputs((*info == InfoRequest::help ? usageText() : versionText()).c_str(), stdout) == EOF ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "quorevan: cannot write '-': %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    const int status = play(std::get<Options>(parsed));
    runEnded();
    return status;
}

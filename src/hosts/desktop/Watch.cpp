#include "hosts/desktop/Watch.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include "flow/Program.hpp"
#include "hosts/common/picture/Shots.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/session/ViewerKeys.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"
#include "hosts/script/ScriptFile.hpp"

namespace quorevan::desktop {

namespace {

// How long the title names a screenshot just saved.
constexpr std::uint32_t noticeMilliseconds = 3000;
constexpr const char* windowTitle = "QUOREVAN";

// The recording to close should the display go away (Xlib then ends the program at once).
host::Recorder* closingRecorder = nullptr;
void closeRecording() {
    if (closingRecorder != nullptr) closingRecorder->finish();
}

// The window's title: the game's name, what is being watched, and a notice for a moment.
class TitleLine {
public:
    explicit TitleLine(Video& video) : video_(video) {}
    ~TitleLine() {
        if (timer_ != 0) SDL_RemoveTimer(timer_);
    }

    void status(const std::string& text) {
        status_ = text;
        show();
    }
    void notice(const std::string& text) {
        notice_ = text;
        if (timer_ != 0) SDL_RemoveTimer(timer_);
        timer_ = SDL_AddTimer(noticeMilliseconds, &TitleLine::noticeOver, this);
        show();
    }
    // The event the notice's timer sends, taken here.
    bool take(const SDL_Event& event) {
        if (event.type != SDL_USEREVENT || event.user.data1 != this) return false;
        timer_ = 0;
        notice_.clear();
        show();
        return true;
    }

private:
    static std::uint32_t noticeOver(std::uint32_t, void* self) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.data1 = self;
        SDL_PushEvent(&event);
        return 0;
    }
    void show() {
        std::string title = windowTitle;
        const std::string& line = notice_.empty() ? status_ : notice_;
        if (!line.empty()) title += " - " + line;
        if (title != shown_) video_.setTitle(title);
        shown_ = title;
    }

    Video& video_;
    std::string status_;
    std::string notice_;
    std::string shown_ = windowTitle;
    SDL_TimerID timer_ = 0;
};

}  // namespace

RecordFile::~RecordFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool RecordFile::open(const std::string& path, std::string& whyNot) {
    path_ = path;
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        whyNot = "cannot write '" + path + "': it is a folder";
        return false;
    }
    // Not emptied yet: a window that cannot open must leave an old recording as it was.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        whyNot = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        whyNot = "cannot write '" + path + "'";
        return false;
    }
    created_ = !existed;
    return true;
}

void RecordFile::start() {
    if (file_ != nullptr && ::ftruncate(::fileno(file_), 0) != 0) writeFailed();
}

void RecordFile::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (created_) ::unlink(path_.c_str());
}

void RecordFile::write(std::string_view text) {
    if (file_ == nullptr || failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) writeFailed();
}

void RecordFile::restart() {
    if (file_ == nullptr || failed_) return;
    std::fflush(file_);
    if (::ftruncate(::fileno(file_), 0) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) writeFailed();
}

void RecordFile::writeFailed() {
    failed_ = true;
    std::fprintf(stderr, "quorevan: cannot write '%s': %s; the recording stops here\n", path_.c_str(),
                 std::strerror(errno));
}

bool prepareSession(const Options& options, SessionFiles& files, std::string& whyNot) {
    if (!options.play.empty()) {
        auto loaded = script::loadScript(options.play);
        if (auto* message = std::get_if<std::string>(&loaded)) {
            whyNot = *message;
            return false;
        }
        files.script = std::move(std::get<script::Script>(loaded));
    }
    if (!options.shots.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.shots, error)) {
            whyNot = "--shots needs a folder, and '" + options.shots + "' is none";
            return false;
        }
        files.shots = options.shots;
    }
    // Last, so that a file made for the recording is made only when all else is in order.
    if (!options.record.empty() && !files.record.open(options.record, whyNot)) return false;
    return true;
}

// F12 and Print Screen save the picture.
class ScreenshotKeys final : public host::PortLayer {
public:
    explicit ScreenshotKeys(std::function<void()> shoot) : shoot_(std::move(shoot)) {}
    bool takeKey(const host::KeyPress& press) override {
        if (hostKeyFor(press) != HostKey::screenshot) return false;
        shoot_();
        return true;
    }

private:
    std::function<void()> shoot_;
};

int runSession(DesktopHost& host, Video& video, const Options& options, SessionFiles& files) {
    host::LiveHost& live = host.live();
    host::SessionHost session(live, options.choices.framesPerSecond);
    std::optional<host::Recorder> recorder;
    if (files.record.isOpen()) {
        files.record.start();
        recorder.emplace(files.record, host::recordingHeading("quorevan", std::time(nullptr)));
        session.record(&*recorder);
        closingRecorder = &*recorder;
        whenDisplayLost(&closeRecording);
    }
    TitleLine title(video);
    session.onStatus([&](const std::string& line) { title.status(line); });
    if (files.script) session.watch(std::move(*files.script));

    std::unique_ptr<Program> program;
    const auto shoot = [&] {
        if (program == nullptr) return;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const auto saved = host::saveShot(files.shots.empty() ? host::defaultShotFolder() : files.shots,
                                          program->machine.screen, local);
        if (const auto* error = std::get_if<host::ShotError>(&saved)) {
            std::fprintf(stderr, "quorevan: %s\n", error->message.c_str());
            title.notice("no picture saved");
        } else {
            title.notice("saved " + std::get<std::filesystem::path>(saved).string());
        }
    };
    host.filterEvents([&](const SDL_Event& event) { return title.take(event); });
    // The port's menu hears the keys before the screenshots and the viewer: Esc opens it on
    // every screen, a watched script's too.
    const host::Choices& c = options.choices;
    host::MenuLayer::Hooks hooks;
    hooks.choice = [&](host::MenuChoice choice, const host::MenuChoices& now) { host.applyChoice(choice, now); };
    hooks.keys = [&](const host::KeyBindings& bindings) { host.keepBindings(bindings); };
    host::MenuLayer menu(live, host::MenuChoices{c.volume, c.mute, c.speaker, c.scaling, video.fullscreen()}, c.keys,
                         std::move(hooks));
    menu.watchingWhen([&] { return session.watching(); });
    host.attachMenu(&menu);
    ScreenshotKeys screenshots(shoot);
    host::ViewerKeys viewer(session);
    live.addPort(menu);
    live.addPort(screenshots);
    live.addPort(viewer);

    host::playSession(session, program, [&](Program& started, std::uint64_t) { live.attach(started.machine); });
    live.removePort(viewer);
    live.removePort(screenshots);
    live.removePort(menu);
    host.attachMenu(nullptr);
    if (recorder) recorder->finish();
    closingRecorder = nullptr;
    host.filterEvents(nullptr);
    return files.record.failed() ? 1 : 0;
}

}  // namespace quorevan::desktop

#include "hosts/desktop/Watch.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

#include "flow/Program.hpp"
#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/picture/Shots.hpp"
#include "hosts/common/process/Clock.hpp"
#include "hosts/common/session/KeepGames.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/session/ViewerKeys.hpp"
#include "hosts/common/settings/Settings.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"
#include "hosts/script/Printable.hpp"

namespace quorevan::desktop {

namespace {

// How long the title names a screenshot just saved.
constexpr std::uint32_t noticeMilliseconds = 3000;
constexpr const char* windowTitle = "QUOREVAN";

// The recording to close should the display go away (Xlib then ends the program at once,
// with no window left to tell anything in).
host::Recorder* closingRecorder = nullptr;
RecordFile* closingFile = nullptr;
void closeRecording() {
    if (closingFile != nullptr) closingFile->onStop(nullptr);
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
    // Stays as long as the window: what the player must know (the recording stopped).
    void trouble(const std::string& text) {
        trouble_ = text;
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
        if (!trouble_.empty()) title += " - " + trouble_;
        const std::string& line = notice_.empty() ? status_ : notice_;
        if (!line.empty()) title += " - " + line;
        if (title != shown_) video_.setTitle(title);
        shown_ = title;
    }

    Video& video_;
    std::string trouble_;
    std::string status_;
    std::string notice_;
    std::string shown_ = windowTitle;
    SDL_TimerID timer_ = 0;
};

}  // namespace

RecordFile::~RecordFile() = default;

bool RecordFile::open(const std::string& path, std::string& whyNot) {
    path_ = path;
    auto prepared = files::LineLog::prepare(path);
    if (const auto* why = std::get_if<std::string>(&prepared)) {
        whyNot = "cannot write '" + path + "': " + *why;
        return false;
    }
    log_ = std::move(std::get<std::unique_ptr<files::LineLog>>(prepared));
    return true;
}

void RecordFile::start() {
    if (log_ != nullptr && !failed_) stopped(log_->start());
}

void RecordFile::abandon() { log_.reset(); }

void RecordFile::write(std::string_view text) {
    if (log_ != nullptr && !failed_) stopped(log_->append(text));
}

void RecordFile::restart() {
    if (log_ != nullptr && !failed_) stopped(log_->restart());
}

void RecordFile::stopped(const std::optional<std::string>& why) {
    if (!why) return;
    failed_ = true;
    std::fprintf(stderr, "quorevan: %s\n",
                 script::printable("cannot write '" + path_ + "': " + *why +
                                   "; the recording stops here, with the whole lines before")
                     .c_str());
    if (told_) told_("recording stopped: " + *why);
}

std::vector<files::OwnFile> ownFiles() {
    const auto environment = [](const char* name) { return std::getenv(name); };
    std::vector<files::OwnFile> own;
    if (const auto settings = host::settingsPath(environment)) own.push_back({*settings, "the settings file"});
    if (const auto fame = fame::fameFolder(environment)) {
        own.push_back({*fame / std::string(fame::indexName), "the hall of fame's index"});
        own.push_back({*fame / "games", "a game the hall of fame keeps", true});
    }
    return own;
}

bool prepareSession(const Options& options, SessionFiles& files, std::string& whyNot) {
    if (!options.play.empty()) {
        auto opened = script::ScriptFile::open(options.play);
        if (auto* message = std::get_if<std::string>(&opened)) {
            whyNot = *message;
            return false;
        }
        files.script = std::move(std::get<std::unique_ptr<script::ScriptFile>>(opened));
    }
    if (!options.shots.empty()) {
        std::error_code error;
        const auto status = std::filesystem::status(options.shots, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            whyNot = "--shots: the folder '" + options.shots + "' does not exist";
            return false;
        }
        if (error) {
            whyNot = "--shots: cannot look at '" + options.shots + "': " + error.message();
            return false;
        }
        if (status.type() != std::filesystem::file_type::directory) {
            whyNot = "--shots: '" + options.shots + "' is not a folder";
            return false;
        }
        files.shots = options.shots;
    }
    // Last, so that a pipe is opened only when all else is in order.
    if (!options.record.empty()) {
        if (!files.record.open(options.record, whyNot)) return false;
        const files::Destination& where = *files.record.destination();
        if (files.script && where.exists && files.script->readsFile(where.device, where.inode)) {
            files.record.abandon();
            whyNot = "cannot write '" + options.record + "': it is the script to watch";
            return false;
        }
        // A recording over the game's own files would empty them.
        if (const auto own = files::ownFileAt(where, ownFiles())) {
            files.record.abandon();
            whyNot = "cannot write '" + options.record + "': it is " + *own;
            return false;
        }
    }
    return true;
}

// F12 and Print Screen save the picture.
class ScreenshotKeys final : public host::PortLayer {
public:
    explicit ScreenshotKeys(std::function<void()> shoot) : shoot_(std::move(shoot)) {}
    bool takeKey(const host::KeyPress& press) override {
        if (hostKeyFor(press) != HostKey::screenshot) return false;
        if (!press.repeat) shoot_();
        return true;
    }

private:
    std::function<void()> shoot_;
};

int runSession(DesktopHost& host, Video& video, const Options& options, SessionFiles& files) {
    host::LiveHost& live = host.live();
    host::SessionHost session(live, options.choices.framesPerSecond);
    TitleLine title(video);
    // Hall of fame: every session is recorded, in memory at least, and each game the player
    // finishes is kept with the recording up to its end.
    host::StringSink kept;
    host::TeeSink recording(kept, files.record);
    if (files.record.isOpen()) {
        files.record.onStop([&](const std::string& line) { title.trouble(line); });
        files.record.start();
    }
    std::optional<host::Recorder> recorder;
    recorder.emplace(recording, host::recordingHeading("quorevan", std::time(nullptr)));
    session.record(&*recorder);
    if (files.record.isOpen()) {
        closingRecorder = &*recorder;
        closingFile = &files.record;
        whenDisplayLost(&closeRecording);
    }
    session.onStatus([&](const std::string& line) { title.status(line); });
    const auto fameFolder = fame::fameFolder([](const char* name) { return std::getenv(name); });
    const auto keep = [&](const fame::FinishedGame& game, std::string_view text, std::int64_t now) {
        return fame::keepGameInFolder(fameFolder, game, text, now);
    };
    session.onGameEnd(host::keepFinishedGames(kept, *recorder, keep, [&](const fame::Kept& k) {
        if (k.warning) std::fprintf(stderr, "quorevan: %s\n", k.warning->c_str());
        if (k.rank != 0) title.notice("hall of fame: number " + std::to_string(k.rank));
    }));
    if (files.script) session.watch(std::move(files.script));

    std::unique_ptr<Program> program;
    const auto shoot = [&] {
        if (program == nullptr) return;
        const std::tm local = host::localTime(static_cast<std::int64_t>(std::time(nullptr)));
        const auto saved = host::saveShot(files.shots.empty() ? host::defaultShotFolder() : files.shots,
                                          program->machine.screen, local);
        if (const auto* error = std::get_if<host::ShotError>(&saved)) {
            std::fprintf(stderr, "quorevan: %s\n", script::printable(error->message).c_str());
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
    // The hall of fame as it stands whenever its page opens; a game picked is named with how to
    // watch it (watching it here would end the player's own recording).
    std::vector<std::string> hallRecordings;
    std::set<std::string> hallTold;
    menu.menu().setHallOfFame([&] {
        std::vector<std::string> lines;
        hallRecordings.clear();
        if (!fameFolder) return lines;
        const fame::Shown shown = fame::hallOfFame(*fameFolder);
        if (shown.warning) {
            menu.menu().hallOfFameTrouble(*shown.warning);
            // Once a session on standard error, with the path in full.
            if (hallTold.insert(*shown.warning).second) {
                std::fprintf(stderr, "quorevan: %s\n", script::printable(*shown.warning).c_str());
            }
        }
        for (const fame::Row& row : shown.rows) {
            lines.push_back(row.line);
            hallRecordings.push_back(row.recording);
        }
        return lines;
    });
    menu.onWatch([&](int entry) {
        if (entry >= 0 && static_cast<std::size_t>(entry) < hallRecordings.size())
            title.notice("watch it with: quorevan --play " + hallRecordings[static_cast<std::size_t>(entry)]);
    });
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
    closingFile = nullptr;
    files.record.onStop(nullptr);
    host.filterEvents(nullptr);
    return files.record.failed() ? 1 : 0;
}

}  // namespace quorevan::desktop

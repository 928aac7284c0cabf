#include "hosts/desktop/Watch.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <variant>

#include "flow/Program.hpp"
#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/picture/Shots.hpp"
#include "hosts/common/process/Clock.hpp"
#include "hosts/common/session/PortSession.hpp"
#include "hosts/common/settings/Settings.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"
#include "hosts/script/Printable.hpp"

namespace quorevan::desktop {

namespace {

constexpr const char* windowTitle = "QUOREVAN";

// The recording to close should the display go away (Xlib then ends the program at once,
// with no window left to tell anything in).
host::Recorder* closingRecorder = nullptr;
RecordFile* closingFile = nullptr;
void closeRecording() {
    if (closingFile != nullptr) closingFile->onStop(nullptr);
    if (closingRecorder != nullptr) closingRecorder->finish();
}

// The window's title: the game's name, what is being watched, and what stays wrong.
class TitleLine {
public:
    explicit TitleLine(Video& video) : video_(video) {}

    void status(const std::string& text) {
        status_ = text;
        show();
    }
    // Stays as long as the window: what the player must know (the recording stopped).
    void trouble(const std::string& text) {
        trouble_ = text;
        show();
    }

private:
    void show() {
        std::string title = windowTitle;
        if (!trouble_.empty()) title += " - " + trouble_;
        if (!status_.empty()) title += " - " + status_;
        if (title != shown_) video_.setTitle(title);
        shown_ = title;
    }

    Video& video_;
    std::string trouble_;
    std::string status_;
    std::string shown_ = windowTitle;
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
        auto opened = host::ScriptFile::open(options.play);
        if (auto* message = std::get_if<std::string>(&opened)) {
            whyNot = *message;
            return false;
        }
        files.script = std::move(std::get<std::unique_ptr<host::ScriptFile>>(opened));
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

// The desktop's devices as the session asks them: the audio device, the window, the title, the
// standard error.
class WindowDevices final : public host::PortDevices {
public:
    WindowDevices(Video& video, Audio* audio, TitleLine& title) : video_(video), audio_(audio), title_(title) {}

    void setSound(int volumePercent, bool mute, host::Speaker speaker, bool preview) override {
        if (audio_ == nullptr) return;
        audio_->setVolume(mute ? 0 : volumePercent);
        audio_->setSpeaker(speaker);
        // Heard as it changes, outside the game's sound, which stands still.
        if (preview) audio_->preview();
    }
    void setPicture(host::Scaling scaling, bool fullscreen) override {
        video_.setScaling(scaling);
        video_.setFullscreen(fullscreen);
    }
    void status(const std::string& line) override { title_.status(line); }
    void warn(const std::string& line) override {
        std::fprintf(stderr, "quorevan: %s\n", script::printable(line).c_str());
    }

private:
    Video& video_;
    Audio* audio_;
    TitleLine& title_;
};

int runSession(DesktopHost& host, Video& video, Audio* audio, const Options& options, SessionFiles& files,
               host::SettingsKeeper& keeper) {
    host::LiveHost& live = host.live();
    TitleLine title(video);
    WindowDevices devices(video, audio, title);
    fame::FolderHall hall(fame::fameFolder([](const char* name) { return std::getenv(name); }));
    if (files.record.isOpen()) files.record.start();
    host::PortSession session(live, options.choices, devices, hall, keeper,
                              {"quorevan", files.record.isOpen() ? &files.record : nullptr});
    if (files.record.isOpen()) {
        // Told over the picture, and kept in the title for as long as the window stays.
        files.record.onStop([&](const std::string& line) {
            title.trouble(line);
            session.notice(line);
        });
        closingRecorder = &session.recorder();
        closingFile = &files.record;
        whenDisplayLost(&closeRecording);
    }
    if (files.script) session.session().watch(std::move(files.script));

    const auto shoot = [&] {
        const Program* program = session.program();
        if (program == nullptr) return;
        const std::tm local = host::localTime(static_cast<std::int64_t>(std::time(nullptr)));
        const auto saved = host::saveShot(files.shots.empty() ? host::defaultShotFolder() : files.shots,
                                          program->machine.screen, local);
        if (const auto* error = std::get_if<host::ShotError>(&saved)) {
            std::fprintf(stderr, "quorevan: %s\n", script::printable(error->message).c_str());
            session.notice("no picture saved");
        } else {
            session.notice("saved " + std::get<std::filesystem::path>(saved).filename().string());
        }
    };
    ScreenshotKeys screenshots(shoot);
    session.addLayer(screenshots);
    host.attachSession(&session);
    session.run();
    host.attachSession(nullptr);
    closingRecorder = nullptr;
    closingFile = nullptr;
    files.record.onStop(nullptr);
    return files.record.failed() ? 1 : 0;
}

}  // namespace quorevan::desktop

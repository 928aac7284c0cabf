#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/files/LineLog.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/ScriptFile.hpp"
#include "hosts/common/settings/SettingsKeeper.hpp"
#include "hosts/desktop/Options.hpp"

namespace quorevan::desktop {

class Audio;
class DesktopHost;
class Video;

// A recording written as the session goes into whatever the player named (a file, made or
// emptied when the window opens; a pipe; a device): every key is out when its frame ends, and
// the file holds whole lines only. A write that fails stops the recording there, once told.
class RecordFile final : public host::RecordingSink {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Checks where the name leads (a pipe is opened now); nothing is made yet. False with a
    // one-line reason.
    bool open(const std::string& path, std::string& whyNot);
    // The window is open: a file is made, or emptied.
    void start();
    // Nothing was recorded (the window never opened): no file was made for it.
    void abandon();
    bool isOpen() const { return log_ != nullptr; }
    bool failed() const { return failed_; }
    const files::Destination* destination() const { return log_ ? &log_->destination() : nullptr; }
    // Told once, when the recording stops: a few words for the window's title.
    void onStop(std::function<void(const std::string&)> told) { told_ = std::move(told); }

    void write(std::string_view text) override;
    void restart() override;

private:
    void stopped(const std::optional<std::string>& why);

    std::string path_;
    std::unique_ptr<files::LineLog> log_;
    bool failed_ = false;
    std::function<void(const std::string&)> told_;
};

// What the command line asks of a session, checked before the window opens.
struct SessionFiles {
    std::unique_ptr<host::ScriptFile> script;
    RecordFile record;
    std::filesystem::path shots;
};

// The files the game keeps for itself, which no --record may name.
std::vector<files::OwnFile> ownFiles();
// False with the one line to print when a file or folder given cannot be used.
bool prepareSession(const Options& options, SessionFiles& files, std::string& whyNot);

// Plays the port's session in the window until the player leaves or closes it: watches the
// script, records, keeps the hall of fame and the settings, and saves screenshots on F12 or
// Print Screen. `audio` may be null (no sound). Returns the exit status.
int runSession(DesktopHost& host, Video& video, Audio* audio, const Options& options, SessionFiles& files,
               host::SettingsKeeper& keeper);

}  // namespace quorevan::desktop

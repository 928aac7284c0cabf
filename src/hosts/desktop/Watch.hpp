#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "hosts/common/session/Recorder.hpp"
#include "hosts/desktop/Options.hpp"
#include "hosts/script/Script.hpp"

namespace quorevan::desktop {

class DesktopHost;
class Video;

// A recording file written as the session goes: every key is out and flushed when it is read.
class RecordFile final : public host::RecordingSink {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens (creating, not yet emptying) the file; false with a one-line reason.
    bool open(const std::string& path, std::string& whyNot);
    // The window is open: the file starts empty.
    void start();
    // Nothing was recorded (the window never opened): a file made for it goes again.
    void abandon();
    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return failed_; }

    void write(std::string_view text) override;
    void restart() override;

private:
    void writeFailed();

    std::string path_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool failed_ = false;
};

// What the command line asks of a session, checked before the window opens.
struct SessionFiles {
    std::optional<script::Script> script;
    RecordFile record;
    std::filesystem::path shots;
};

// False with the one line to print when a file or folder given cannot be used.
bool prepareSession(const Options& options, SessionFiles& files, std::string& whyNot);

// Plays the session in the window until the player leaves or closes it: watches the script
// (the viewer's keys: right held x8, left 10 s back, space hold, Return take over), records,
// and saves screenshots on F12 or Print Screen. Returns the exit status.
int runSession(DesktopHost& host, Video& video, const Options& options, SessionFiles& files);

}  // namespace quorevan::desktop

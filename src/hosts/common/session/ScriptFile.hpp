#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "hosts/script/ScriptSource.hpp"

namespace quorevan::host {

// A script in a file ("-": standard input), read as the runner reads it: through once to check
// it before anything plays, then again a line at a time whenever it is asked for from its start.
// A plain file is read where it is; a pipe or a device is kept, as it is checked, in an unnamed
// spool file.
class ScriptFile final : public script::ScriptSource {
public:
    // The script, or the one line that says why it cannot be had: "cannot read script 'FILE':
    // why", or "FILE:LINE: what is wrong" for a bad line.
    static std::variant<std::unique_ptr<ScriptFile>, std::string> open(const std::string& path);

    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    ~ScriptFile() override;

    script::LineSource& fromStart() override;
    std::uint64_t keyCount() const override { return keys_; }
    // Whether it is read from this file where it is (a file written meanwhile would change it).
    bool readsFile(dev_t device, ino_t inode) const { return inPlace_ && device_ == device && inode_ == inode; }

private:
    // What a reading that fails later (the file changed under it) gives: the script ends there.
    class UpToFailure final : public script::LineSource {
    public:
        explicit UpToFailure(int fd) : reader_(fd) {}
        bool next(script::ScriptLine& line) override { return reader_.next(line); }
        std::optional<std::uint64_t> endFrame() const override { return reader_.endFrame(); }

    private:
        script::ScriptReader reader_;
    };

    ScriptFile() = default;

    int fd_ = -1;
    bool owned_ = false;  // not standard input
    bool inPlace_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t start_ = 0;
    std::uint64_t keys_ = 0;
    std::optional<UpToFailure> reader_;
};

}  // namespace quorevan::host

#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorevan::replay {

// One output of a run, written under a temporary name beside the file it becomes and put
// in place only when the whole run succeeded, so a failed run leaves nothing half-written.
// Standard output ("-"), and a target that is not a plain file (a device, a pipe), get
// their bytes from an unlinked spool file, copied out at the end.
class StagedOutput {
public:
    // The output named `name` on the command line, with its store open; or the reason it
    // can never be written.
    static std::variant<std::unique_ptr<StagedOutput>, std::string> open(const std::string& name);

    // An interrupted run (SIGINT, SIGTERM, SIGHUP) removes its temporaries before it ends.
    static void removeTemporariesOnSignals();

    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput();

    const std::string& name() const { return name_; }
    bool toStandardOutput() const { return name_ == "-"; }
    bool copiedOut() const { return copyOut_; }
    bool discarded() const { return fd_ < 0; }
    // Whether both names end in the same file (different spellings, links, standard output
    // sent to the file).
    bool sameFileAs(const StagedOutput& other) const;
    bool isFile(dev_t device, ino_t inode) const { return exists_ && device_ == device && inode_ == inode; }

    // A failed write is kept and reported by commit().
    void write(std::string_view bytes);
    // For a writer that needs a stdio stream; false when it reports a failure.
    void writeThrough(const std::function<bool(std::FILE*)>& writer);
    // Puts the output in place: the reason it could not be, or nothing.
    std::optional<std::string> commit();
    // Drops whatever was written; the target is left as it was.
    void discard();

private:
    StagedOutput() = default;
    void forgetTemporary();

    std::string name_;       // as given
    std::string target_;     // the file it becomes, links followed; empty for standard output
    std::string temporary_;  // the store beside the target; empty for a spool or once gone
    bool copyOut_ = false;   // spooled: copied to the target (or standard output) at the end
    bool exists_ = false;    // the target was there already: device_ and inode_ are its own
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0;
    int fd_ = -1;
    int error_ = 0;
    int slot_ = -1;  // where a signal finds the temporary's name
};

}  // namespace quorevan::replay

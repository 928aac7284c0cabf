#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/files/Destination.hpp"
#include "hosts/common/files/Signals.hpp"

namespace quorevan::files {

// A file written at leisure and put in place at the end, whole, or not at all: nothing of it is
// seen before then.
// - A file to replace is written to an unnamed temporary in its folder (O_TMPFILE), linked and
//   renamed over the old one at the end, with the old one's mode: however the program ends
//   before that (SIGKILL too), nothing is left. Where the file system has no unnamed files the
//   temporary has a hidden name, removed by any catchable signal.
// - Anything else (a file written in place, a device, a pipe, a descriptor) gets its bytes
//   from an unnamed spool file in $TMPDIR (or /tmp), copied out at the end.
class StagedFile {
public:
    // The store for `where`, open; or why it cannot be had.
    static std::variant<std::unique_ptr<StagedFile>, std::string> open(const Destination& where);

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    const Destination& destination() const { return where_; }
    // Neither put in place nor dropped yet.
    bool pending() const { return fd_ >= 0; }
    // Whether the bytes are copied out at the end rather than renamed into place.
    bool spooled() const { return where_.way != Way::replace; }

    // A failed write is kept and reported by commit(), and by failure() at once.
    void write(std::string_view bytes);
    // For a writer that needs a stdio stream; false when it reports a failure.
    void writeThrough(const std::function<bool(std::FILE*)>& writer);
    // Why a write failed, once one has.
    std::optional<std::string> failure() const;
    // Puts it in place, `durable` on the disk before it replaces the old file: the reason it
    // could not be, or nothing. The target is as it was when it fails (a stream may have had
    // part of it).
    std::optional<std::string> commit(bool durable = false);
    // Drops what was written; the target is left as it was.
    void discard();

private:
    explicit StagedFile(const Destination& where) : where_(where) {}
    bool copyOut(int to);
    void putInPlace(bool durable);
    bool settle(int fd, bool durable);
    void nameTemporary();

    Destination where_;
    int fd_ = -1;
    bool unnamed_ = false;   // an O_TMPFILE beside the target
    std::string temporary_;  // the hidden name beside the target, where there is no O_TMPFILE
    NamedTemporary remembered_;
    int error_ = 0;
};

}  // namespace quorevan::files

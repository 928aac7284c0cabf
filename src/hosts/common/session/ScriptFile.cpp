#include "hosts/common/session/ScriptFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/files/Io.hpp"
#include "hosts/common/files/System.hpp"

namespace quorevan::host {

using script::LineSource;
using script::ScriptError;
using script::ScriptLine;
using script::ScriptReader;

std::variant<std::unique_ptr<ScriptFile>, std::string> ScriptFile::open(const std::string& path) {
    const auto cannot = [&](const std::string& why) { return "cannot read script '" + path + "': " + why; };
    std::unique_ptr<ScriptFile> script(new ScriptFile());
    int from = STDIN_FILENO;
    if (path != "-") {
        from = files::openToRead(files::pathFromUtf8(path));
        if (from < 0) return cannot(std::strerror(errno));
        script->fd_ = from;
        script->owned_ = true;
    }
    struct stat st {};
    if (::fstat(from, &st) != 0) return cannot(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return cannot("it is a folder");
    // Standard input may have been read from already: the script starts where it stands.
    const off_t start = S_ISREG(st.st_mode) ? ::lseek(from, 0, SEEK_CUR) : -1;
    ScriptReader reader(from);
    int spool = -1;
    if (start < 0) {
        // Read once only: kept as it is read, to be read again from the copy.
        std::string why;
        spool = files::openSpool(why);
        if (spool < 0) return cannot(why);
        reader.copyInto(spool);
    }
    ScriptLine line;
    while (reader.next(line)) {
    }
    if (spool >= 0) {
        if (script->owned_) ::close(from);
        script->fd_ = spool;
        script->owned_ = true;
    } else {
        script->start_ = start;
        script->inPlace_ = true;
        script->device_ = st.st_dev;
        script->inode_ = st.st_ino;
    }
    if (const ScriptError* error = reader.failure()) return describeError(*error, path);
    script->fd_ = script->fd_ < 0 ? from : script->fd_;
    script->keys_ = reader.keysRead();
    return script;
}

ScriptFile::~ScriptFile() {
    reader_.reset();
    if (owned_ && fd_ >= 0) ::close(fd_);
}

LineSource& ScriptFile::fromStart() {
    reader_.reset();
    // A seek that fails leaves a reading that ends at once: the watch is over.
    if (::lseek(fd_, start_, SEEK_SET) != start_) ::lseek(fd_, 0, SEEK_END);
    reader_.emplace(fd_);
    return *reader_;
}

}  // namespace quorevan::host

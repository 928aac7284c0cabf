// The files room, the places and the calendar as Windows has them, run under Wine: built with the
// Windows programs (cmake/Windows.cmake) and run by tests/windows. Prints one line a check that
// fails and "N passed, N failed"; status 1 when any failed.
//   quorevan-windows-test FOLDER    (an empty folder to work in, as Windows names it)
#include "hosts/common/files/Files.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/files/System.hpp"
#include "hosts/common/process/Clock.hpp"
#include "hosts/common/settings/Settings.hpp"

using namespace quorevan;
namespace fs = std::filesystem;

namespace {

int passed = 0;
int failed = 0;

void check(bool holds, const std::string& what) {
    if (holds) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string contents(const fs::path& path) {
    const files::SmallFile file = files::readSmallFile(path, 1 << 20);
    return file.error ? "<" + *file.error + ">" : file.missing ? "<missing>" : file.contents;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

void replacing(const fs::path& work) {
    // New, then over the old one: whole each time, bytes as given (no carriage return added),
    // nothing left beside it.
    const fs::path file = work / "state.json";
    check(!files::replaceFile(file, "one\n"), "a new file is written");
    check(contents(file) == "one\n", "a new file holds its bytes");
    check(!files::replaceFile(file, "two\nlines\n"), "an old file is replaced");
    check(contents(file) == "two\nlines\n", "the replaced file holds the new bytes, no CRLF");
    check(namesIn(work) == std::vector<std::string>{"state.json"}, "no temporary is left beside it");

    // A read-only file stays as it is, with one line that names it.
    const fs::path kept = work / "kept.txt";
    check(!files::replaceFile(kept, "mine\n"), "the file to keep is written");
    ::SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY);
    const auto refused = files::replaceFile(kept, "theirs\n");
    check(refused && refused->starts_with("cannot write '"), "a read-only file is refused in one line");
    check(contents(kept) == "mine\n", "a read-only file is left as it was");
    ::SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A hidden file keeps its attributes when replaced.
    const fs::path hidden = work / "hidden.txt";
    check(!files::replaceFile(hidden, "a\n"), "the hidden file is written");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    check(!files::replaceFile(hidden, "b\n"), "a hidden file is replaced");
    check((::GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0, "the replaced file is still hidden");

    // Bad names: one line each, nothing made.
    const struct {
        fs::path path;
        std::string why;
    } bad[] = {
        {work / "no such folder" / "x.txt", "no such folder"},
        {work, "it is a folder"},
    };
    for (const auto& [path, why] : bad) {
        const auto said = files::replace(path, "x");
        check(said && *said == why, utf8(path) + ": " + (said ? *said : "written"));
    }
    check(!fs::exists(work / "no such folder"), "no folder is made for a file");
}

void names(const fs::path& work) {
    // A name beyond the code page's letters, and one past the old 260-character limit.
    const fs::path greek = work / fs::path(u8"\u03c0\u03c4\u03ae\u03c3\u03b7 \u00e9t\u00e9.txt");
    check(!files::replaceFile(greek, "\xcf\x80\n"), "a file with a Greek name is written");
    check(contents(greek) == "\xcf\x80\n", "a file with a Greek name is read back");
    check(::GetFileAttributesW(greek.c_str()) != INVALID_FILE_ATTRIBUTES, "the Greek name is the file's own");
    const auto refusedGreek = files::replaceFile(work / fs::path(u8"\u03c0") / "x.txt", "x");
    check(refusedGreek &&
              *refusedGreek == "cannot write '" + utf8(work / fs::path(u8"\u03c0") / "x.txt") + "': no such folder",
          "a Greek name is told in UTF-8 when it cannot be written: " + refusedGreek.value_or("written"));
    const auto located = files::locate(utf8(greek));
    check(std::holds_alternative<files::Destination>(located), "a Greek name given as UTF-8 is found");

    fs::path deep = work;
    for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    check(utf8(deep).size() > 300, "the deep folder's name is long");
    bool made = true;
    fs::path at = work;
    for (int i = 0; i < 6; ++i) made = made && files::makeFolder(at /= std::string(60, static_cast<char>('a' + i)));
    check(made, "the deep folder is made");
    const fs::path distant = deep / "distant.txt";
    check(!files::replaceFile(distant, "deep\n"), "a file past 260 characters is written");
    check(contents(distant) == "deep\n", "a file past 260 characters is read back");
}

void creating(const fs::path& work) {
    // New names only, never over a file: the first free one.
    const fs::path shots = work / "shots";
    fs::create_directory(shots);
    check(!files::replaceFile(shots / "shot-1.png", "taken"), "the first name is taken");
    const auto made = files::createNew(
        shots, [](int n) { return "shot-" + std::to_string(n) + ".png"; }, 5,
        [](std::FILE* out) { return std::fputs("new", out) >= 0; });
    check(std::holds_alternative<fs::path>(made) && std::get<fs::path>(made).filename() == "shot-2.png",
          "createNew takes the first free name");
    check(contents(shots / "shot-1.png") == "taken", "createNew leaves a taken name as it was");
    check(contents(shots / "shot-2.png") == "new", "createNew writes its bytes");
    check(namesIn(shots) == std::vector<std::string>{"shot-1.png", "shot-2.png"}, "createNew leaves no temporary");
    const auto full = files::createNew(
        shots, [](int n) { return "shot-" + std::to_string(n) + ".png"; }, 2,
        [](std::FILE* out) { return std::fputs("more", out) >= 0; });
    check(std::holds_alternative<std::string>(full), "createNew with every name taken says why");
    check(namesIn(shots).size() == 2, "createNew with every name taken leaves nothing");
}

void reading(const fs::path& work) {
    check(files::readSmallFile(work / "none.txt", 10).missing, "a missing file is missing, no error");
    check(!files::replaceFile(work / "long.txt", std::string(100, 'x')), "the long file is written");
    const files::SmallFile tooLong = files::readSmallFile(work / "long.txt", 10);
    check(tooLong.tooLong && tooLong.contents.empty(), "a file past the limit is refused");
}

void logs(const fs::path& work) {
    const fs::path path = work / "game.txt";
    auto prepared = files::LineLog::prepare(utf8(path));
    check(std::holds_alternative<std::unique_ptr<files::LineLog>>(prepared), "a log is prepared");
    if (!std::holds_alternative<std::unique_ptr<files::LineLog>>(prepared)) return;
    auto& log = *std::get<std::unique_ptr<files::LineLog>>(prepared);
    check(!fs::exists(path), "a prepared log is not made yet");
    check(!log.start() && !log.append("keys y\nat 3 ") && !log.append("6\n"), "a log is written as it goes");
    check(contents(path) == "keys y\nat 3 6\n", "the log holds its lines, no CRLF");
    check(!log.restart() && !log.append("again\n"), "a log starts over");
    check(contents(path) == "again\n", "the log started over holds only what came after");

    // The file is this log's alone: a second is refused, and the first goes on writing.
    auto second = files::LineLog::prepare(utf8(path));
    check(std::holds_alternative<std::string>(second) &&
              std::get<std::string>(second) == "another quorevan is writing it",
          "a second log into the same file is refused");
    check(!log.append("more\n") && contents(path) == "again\nmore\n", "the first log writes on past its lock");
}

void hallOfFame(const fs::path& work) {
    // Two holders of the hall's lock cannot both have it.
    const fs::path hall = work / "hall";
    fs::create_directory(hall);
    auto first = std::make_unique<files::FolderLock>();
    check(!first->take(hall), "the hall is locked");
    HANDLE lockFile =
        ::CreateFileW((hall / "lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED whole{};
    const bool second =
        ::LockFileEx(lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    check(!second, "a second lock on the hall is refused while the first is held");
    first.reset();
    const bool afterwards =
        ::LockFileEx(lockFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    check(afterwards, "the hall's lock is free once let go");
    ::CloseHandle(lockFile);

    check(files::makeFolder(hall / "games") && files::makeFolder(hall / "games"), "a folder is made, once");
    check(!files::nameTaken(hall / "games" / "x.txt"), "a free name is free");
    check(files::nameTaken(hall / "games"), "a folder's name is taken");

    // The recordings: plain files only; one removed, a folder of that name never.
    check(!files::replaceFile(hall / "games" / "b.txt", "b") && !files::replaceFile(hall / "games" / "a.txt", "a"),
          "two recordings are written");
    files::makeFolder(hall / "games" / "c.txt");
    auto listed = files::plainFilesIn(hall / "games");
    std::sort(listed.begin(), listed.end());
    check(listed == std::vector<std::string>{"a.txt", "b.txt"}, "the plain files are listed, not a folder");
    files::removeOwnPlainFile(hall / "games", "a.txt");
    files::removeOwnPlainFile(hall / "games", "c.txt");
    check(namesIn(hall / "games") == std::vector<std::string>{"b.txt", "c.txt"},
          "a plain file is removed, a folder not");
    check(files::plainFilesIn(hall / "none").empty(), "a missing folder lists nothing");
}

void places() {
    const auto env = [](const char* local, const char* roaming) {
        return [=](const char* name) -> const char* {
            if (std::string(name) == "LOCALAPPDATA") return local;
            if (std::string(name) == "APPDATA") return roaming;
            return nullptr;
        };
    };
    const struct {
        const char* local;
        const char* roaming;
        std::optional<fs::path> fame;
        std::optional<fs::path> settings;
    } cases[] = {
        {"C:\\L", "C:\\R", fs::path("C:\\L\\QUOREVAN"), fs::path("C:\\R\\QUOREVAN\\settings")},
        {nullptr, "C:\\R", fs::path("C:\\R\\QUOREVAN"), fs::path("C:\\R\\QUOREVAN\\settings")},
        {"", "", std::nullopt, std::nullopt},
        {nullptr, nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto lookup = env(c.local, c.roaming);
        check(fame::fameFolder(lookup) == c.fame,
              std::string("the hall of fame's place with LOCALAPPDATA ") + (c.local ? c.local : "unset"));
        check(host::settingsPath(lookup) == c.settings,
              std::string("the settings' place with APPDATA ") + (c.roaming ? c.roaming : "unset"));
    }
}

void calendar() {
    // 2001-09-09 01:46:40 UTC is 1000000000 s; a date past 2038 stays right.
    const struct {
        std::int64_t seconds;
        int year, month, day, hour, minute, second;
    } cases[] = {{0, 1970, 1, 1, 0, 0, 0}, {1000000000, 2001, 9, 9, 1, 46, 40}, {4102444800, 2100, 1, 1, 0, 0, 0}};
    for (const auto& c : cases) {
        const std::tm utc = host::utcTime(c.seconds);
        check(utc.tm_year + 1900 == c.year && utc.tm_mon + 1 == c.month && utc.tm_mday == c.day &&
                  utc.tm_hour == c.hour && utc.tm_min == c.minute && utc.tm_sec == c.second,
              "the UTC date of " + std::to_string(c.seconds));
        check(host::utcSeconds(utc) == c.seconds, "the seconds of the UTC date of " + std::to_string(c.seconds));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorevan-windows-test FOLDER\n", stderr);
        return 2;
    }
    const fs::path work = files::pathFromUtf8(argv[1]);
    std::error_code error;
    if (!fs::is_directory(work, error) || !fs::is_empty(work, error)) {
        std::fprintf(stderr, "quorevan-windows-test: '%s' is no empty folder\n", argv[1]);
        return 2;
    }
    const struct {
        const char* name;
        void (*part)(const fs::path&);
    } parts[] = {{"replacing", replacing}, {"names", names}, {"creating", creating},
                 {"reading", reading},     {"logs", logs},   {"fame", hallOfFame}};
    for (const auto& [name, part] : parts) {
        fs::create_directory(work / name);
        part(work / name);
    }
    places();
    calendar();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

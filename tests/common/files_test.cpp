/*
 * Checks how file names are resolved and how files are then written without losing what was there.
 * A name first goes through locate, which gives either a destination with the way to write it or a
 * reason for refusing; staged files, in-place writes and line logs build on that. The tests work
 * in a folder of their own, and those that need signals or size limits run their body in a forked
 * child, so that the test program survives. Some steps run as an ordinary player, because
 * permissions do not hold root back.
 */
#include "hosts/common/files/Files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "hosts/script/Printable.hpp"
#include "support/AsPlayer.hpp"

namespace quorevan::files {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
        char pattern[] = "/tmp/quorevan-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may leave this folder without write permission, and then its content could not be
        // deleted. Most tests never make it, so the error is ignored.
        fs::permissions(folder_ / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }
    static Way wayOf(const std::variant<Destination, std::string>& located) {
        // The reason is fetched only if the check fails, and in that case the variant does hold
        // one. After a failure the function still has to return something, and the failed check is
        // already recorded.
        EXPECT_TRUE(std::holds_alternative<Destination>(located)) << std::get<std::string>(located);
        return std::holds_alternative<Destination>(located) ? std::get<Destination>(located).way : Way::replace;
    }
    static std::string refusal(const std::variant<Destination, std::string>& located) {
        // An empty text means that the name was not refused; the refusals tested here have a text
        // that is not empty.
        return std::holds_alternative<std::string>(located) ? std::get<std::string>(located) : "";
    }
    // Ends the child that runs it by a signal, as the tests that send one expect.
    static int endedBy(const std::function<void()>& body) {
        // The child gets a copy of the test's state and leaves through _exit, so it neither runs
        // the test framework's cleanup nor removes the shared folder. What it does to files stays
        // visible to the parent.
        const pid_t child = ::fork();
        if (child == 0) {
            body();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A signal comes back as its positive number, an exit status as a negative one, and a
        // normal end as 0. A body that calls _exit(4) gives -4 and so cannot be confused with
        // signal 4.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    }
    fs::path folder_;
};

TEST_F(Files, ANameLeadsWhereTheKernelWouldOpenIt) {
    put(folder_ / "plain", "old\n");
    fs::create_symlink("plain", folder_ / "to-plain");
    // Points to a file that does not exist. Writing through such a link creates its target, so the
    // target's path is what locate must give.
    fs::create_symlink("not-yet", folder_ / "to-new");
    fs::create_symlink("loop-b", folder_ / "loop-a");
    fs::create_symlink("loop-a", folder_ / "loop-b");
    fs::create_directory(folder_ / "sub");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    EXPECT_EQ(wayOf(locate((folder_ / "plain").string())), Way::replace);
    EXPECT_EQ(std::get<Destination>(locate((folder_ / "to-plain").string())).path, folder_ / "plain");
    EXPECT_EQ(std::get<Destination>(locate((folder_ / "to-new").string())).path, folder_ / "not-yet");
    EXPECT_EQ(std::get<Destination>(locate((folder_ / "sub" / ".." / "plain").string())).path, folder_ / "plain");
    const Destination fresh = std::get<Destination>(locate((folder_ / "new").string()));
    EXPECT_FALSE(fresh.exists);
    // Matches what a plain open would give a new file: with a umask of 022 the mode is 0644.
    EXPECT_EQ(fresh.mode, 0666 & ~currentUmask());
    EXPECT_EQ(wayOf(locate("/dev/null")), Way::stream);
    // Three spellings of the same open descriptor. They must be written through the descriptor and
    // not replaced like a file, even when output has been redirected to one.
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const auto located = locate(name);
        EXPECT_EQ(wayOf(located), Way::descriptor) << name;
        if (std::holds_alternative<Destination>(located)) {
            EXPECT_EQ(std::get<Destination>(located).descriptor, 1);
        }
    }
    const auto piped = locate("/dev/fd/" + std::to_string(pipeEnds[1]));
    EXPECT_EQ(wayOf(piped), Way::descriptor);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    EXPECT_EQ(refusal(locate("")), "no file name");
    EXPECT_EQ(refusal(locate((folder_ / "nowhere" / "x").string())), "no such folder");
    // The part before the last is a plain file here, and the answer is the same as for a folder
    // that is missing.
    EXPECT_EQ(refusal(locate((folder_ / "plain" / "x").string())), "no such folder");
    EXPECT_EQ(refusal(locate((folder_ / "sub").string())), "it is a folder");
    EXPECT_EQ(refusal(locate((folder_ / "sub/").string())), "it is a folder");
    EXPECT_EQ(refusal(locate((folder_ / "loop-a").string())), std::strerror(ELOOP));
    // The same name was accepted while the pipe was open. Nothing has taken over the number since,
    // so now it refers to nothing.
    EXPECT_EQ(refusal(locate("/dev/fd/" + std::to_string(pipeEnds[1]))), std::strerror(EBADF));
}

// Writability is the file's own; where it cannot be renamed over, it is written where it is.
TEST_F(Files, AFileIsJudgedByItselfAndItsFolder) {
    const fs::path closed = folder_ / "closed";
    fs::create_directory(closed);
    put(folder_ / "ro", "read only\n");
    put(closed / "w", "writable\n");
    ::chmod((folder_ / "ro").c_str(), 0444);
    // Ownership is handed over while the folder is still open; the mode that closes it is set
    // afterwards.
    for (const auto& path : {folder_, closed, folder_ / "ro", closed / "w"}) ASSERT_TRUE(test::givePlayer(path));
    ::chmod(closed.c_str(), 0555);
    // Each check returns its own number, so the status says which one failed, and 0 means that all
    // passed.
    const int status = test::asPlayer([&] {
        // The folder is writable, so a rename over this file would succeed. It is refused all the
        // same, because the file itself is marked read only.
        if (refusal(locate((folder_ / "ro").string())) != std::strerror(EACCES)) return 1;
        if (wayOf(locate((closed / "w").string())) != Way::inPlace) return 2;
        if (refusal(locate((closed / "new").string())) != std::strerror(EACCES)) return 3;
        // Written where it is, its inode, owner and mode stay.
        if (replaceFile(closed / "w", "new\n")) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(closed / "w"), "new\n");
    EXPECT_EQ(contents(folder_ / "ro"), "read only\n");
    // Needs root, since the file must belong to someone other than the player. In a sticky folder
    // only the owner of the file, the owner of the folder or root may rename over it, although
    // everybody may write the file.
    if (::geteuid() == 0) {
        // Another's file in a sticky folder: not the player's to rename over.
        const fs::path sticky = folder_ / "sticky";
        fs::create_directory(sticky);
        ::chmod(sticky.c_str(), 01777);
        put(sticky / "shared", "shared\n");
        ::chmod((sticky / "shared").c_str(), 0666);
        struct stat before {};
        ::stat((sticky / "shared").c_str(), &before);
        EXPECT_EQ(test::asPlayer([&] {
                      if (wayOf(locate((sticky / "shared").string())) != Way::inPlace) return 1;
                      return replaceFile(sticky / "shared", "theirs\n") ? 2 : 0;
                  }),
                  0);
        struct stat after {};
        ::stat((sticky / "shared").c_str(), &after);
        EXPECT_EQ(contents(sticky / "shared"), "theirs\n");
        // The same inode and owner show that the text was written into the existing file. A
        // replacement would have a new inode and belong to the player.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 0u);
    }
}

// Nothing of a staged file is seen before it is put in place; it comes with the old one's mode.
TEST_F(Files, AStagedFileIsUnseenUntilItIsPutInPlace) {
    put(folder_ / "out", "old\n");
    ::chmod((folder_ / "out").c_str(), 0640);
    auto staged = StagedFile::open(std::get<Destination>(locate((folder_ / "out").string())));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<StagedFile>>(staged));
    StagedFile& file = *std::get<std::unique_ptr<StagedFile>>(staged);
    // Large enough that some of it is likely to have left any buffer, and still neither a second
    // name nor a changed old file may show.
    file.write(std::string(100000, 'x'));
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    EXPECT_EQ(contents(folder_ / "out"), "old\n");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
    EXPECT_EQ(contents(folder_ / "out"), std::string(100000, 'x'));
    struct stat st {};
    ::stat((folder_ / "out").c_str(), &st);
    // The new content sits in a new file, so the old mode has to be carried over; otherwise a file
    // closed to others could become readable to them.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A staged file that is given up leaves no trace, not even an empty file under the name it was
    // meant for.
    auto dropped = StagedFile::open(std::get<Destination>(locate((folder_ / "never").string())));
    std::get<std::unique_ptr<StagedFile>>(dropped)->write("never\n");
    std::get<std::unique_ptr<StagedFile>>(dropped)->discard();
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

// Where a temporary has a name, any catchable signal that ends the program removes it, however
// many there are; a handler the program set itself, or an ignored signal, is left as it was.
TEST_F(Files, ANamedTemporaryGoesWithTheSignalThatEndsTheProgram) {
    // The signals are of different kinds, not just the usual ones for ending a program. Each pass
    // must leave the folder empty, or the next one would fail on what remains.
    for (const int signal : {SIGUSR1, SIGALRM, SIGTERM, SIGHUP, SIGVTALRM}) {
        const int ended = endedBy([&] {
            // The signal ends the child before this vector is destroyed, so the files cannot be
            // removed by destructors; the signal handling has to do it. The 1500 entries show that
            // the list has no small fixed size.
            std::vector<NamedTemporary> remembered;
            for (int i = 0; i < 1500; ++i) {
                const fs::path path = folder_ / ("temporary-" + std::to_string(i));
                put(path, "x");
                remembered.emplace_back(path.string());
            }
            ::raise(signal);
        });
        EXPECT_EQ(ended, signal);
        EXPECT_EQ(names(), std::vector<std::string>{}) << strsignal(signal);
    }
    const int ignored = endedBy([&] {
        // Set before the temporary is remembered, because that is when an ignored signal has to be
        // noticed and left alone. The child then lives through the raise.
        std::signal(SIGUSR2, SIG_IGN);
        put(folder_ / "kept", "x");
        NamedTemporary remembered((folder_ / "kept").string());
        ::raise(SIGUSR2);
        // Gives up the claim on the file, so that it outlives the object and can be found by the
        // parent.
        remembered.forget();
    });
    EXPECT_EQ(ignored, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"kept"});
}

// Held signals come once the outputs are all in place, not between two of them.
TEST_F(Files, HeldSignalsComeAfterwards) {
    const int ended = endedBy([&] {
        {
            // The signal raised next stays pending while this object lives and arrives when the
            // inner block ends. Both files in the block are therefore written, and the one after
            // it is not.
            const HeldSignals held;
            ::raise(SIGTERM);
            put(folder_ / "first", "1");
            put(folder_ / "second", "2");
        }
        put(folder_ / "after", "3");
    });
    EXPECT_EQ(ended, SIGTERM);
    EXPECT_EQ(names(), (std::vector<std::string>{"first", "second"}));
}

// A log that cannot be written on keeps its whole lines, and nothing after them.
TEST_F(Files, ALogCutsBackToItsLastWholeLine) {
    const fs::path path = folder_ / "log";
    EXPECT_EQ(endedBy([&] {
                  // Going past the size limit normally ends a program with SIGXFSZ. After this
                  // call the write fails with EFBIG instead, which the log can react to. Both this
                  // and the limit apply to the whole process, so they are set in a child.
                  failWritesPastTheSizeLimit();
                  auto prepared = LineLog::prepare(path.string());
                  LineLog& log = *std::get<std::unique_ptr<LineLog>>(prepared);
                  if (log.start()) ::_exit(1);
                  // The first two appends come to 28 and then 32 bytes and fit into 40. The third
                  // adds 18, of which the first is the line break that completes "at 12 6 6" at
                  // byte 33. The file is cut back to those 33 bytes, without the start of the next
                  // line.
                  const rlimit limit{40, RLIM_INFINITY};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  if (log.append("# heading\nkeys y space\nat 12")) ::_exit(2);
                  if (log.append(" 6 6")) ::_exit(3);
                  const auto why = log.append("\nat 20 4 4 4 4 4 4");
                  if (!why || *why != std::strerror(EFBIG) || !log.failed()) ::_exit(4);
                  // Nothing more goes in.
                  if (log.append("\n")) ::_exit(5);
              }),
              0);
    EXPECT_EQ(contents(path), "# heading\nkeys y space\nat 12 6 6\n");
}

TEST_F(Files, ALogGoesWhereverItsNameLeads) {
    // Nothing is made until the log starts.
    const fs::path path = folder_ / "log";
    // Preparing only checks where the name leads. A log that is dropped before it starts must
    // leave no empty file behind.
    auto prepared = LineLog::prepare(path.string());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LineLog>>(prepared));
    std::get<std::unique_ptr<LineLog>>(prepared).reset();
    EXPECT_EQ(names(), std::vector<std::string>{});
    // An old file is emptied where it is.
    put(path, "an old recording\n");
    ::chmod(path.c_str(), 0600);
    prepared = LineLog::prepare(path.string());
    LineLog& file = *std::get<std::unique_ptr<LineLog>>(prepared);
    EXPECT_FALSE(file.start());
    EXPECT_FALSE(file.append("keys y\n"));
    // Empties the log and goes on in the same file, so only what is appended afterwards remains.
    EXPECT_FALSE(file.restart());
    EXPECT_FALSE(file.append("keys n\n"));
    EXPECT_EQ(contents(path), "keys n\n");
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    auto null = LineLog::prepare("/dev/null");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LineLog>>(null));
    EXPECT_FALSE(std::get<std::unique_ptr<LineLog>>(null)->start());
    EXPECT_FALSE(std::get<std::unique_ptr<LineLog>>(null)->append("keys y\n"));

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The log keeps a descriptor of its own: the test closes its end right after this, and the
    // append below still reaches the pipe.
    auto piped = LineLog::prepare("/dev/fd/" + std::to_string(ends[1]));
    ::close(ends[1]);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LineLog>>(piped));
    LineLog& pipe = *std::get<std::unique_ptr<LineLog>>(piped);
    EXPECT_FALSE(pipe.append("keys y\n"));
    // What went into a pipe is gone: a log cannot start over there.
    EXPECT_TRUE(pipe.restart());
    std::get<std::unique_ptr<LineLog>>(piped).reset();
    // Filled with zeros, so that the seven bytes read end in one and can be compared as a string.
    char got[16] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 7);
    EXPECT_STREQ(got, "keys y\n");
    ::close(ends[0]);
}

// A new file is named only once whole, never over another, and a writer that fails leaves none.
TEST_F(Files, ANewFileTakesTheFirstFreeNameWhole) {
    // Takes the first number, so the first new file must become shot-2, and this one must keep its
    // text.
    put(folder_ / "shot-1", "taken\n");
    const auto nameFor = [](int n) { return "shot-" + std::to_string(n); };
    const auto write = [](const char* text) { return [text](std::FILE* out) { return std::fputs(text, out) >= 0; }; };
    // The check runs inside the writer, at the moment when the text has been handed over but the
    // file has no name yet.
    const auto made = createNew(folder_, nameFor, 3, [&](std::FILE* out) {
        // While it is written, nothing new is to be seen.
        return std::fputs("new\n", out) >= 0 && names() == std::vector<std::string>{"shot-1"};
    });
    ASSERT_TRUE(std::holds_alternative<fs::path>(made)) << std::get<std::string>(made);
    EXPECT_EQ(std::get<fs::path>(made), folder_ / "shot-2");
    EXPECT_EQ(contents(folder_ / "shot-1"), "taken\n");
    EXPECT_EQ(contents(folder_ / "shot-2"), "new\n");
    EXPECT_TRUE(std::holds_alternative<fs::path>(createNew(folder_, nameFor, 3, write("third\n"))));
    // The numbers 1 to 3 are taken by now, and 3 is the last one allowed, so the search ends with
    // an error instead of going on.
    EXPECT_EQ(std::get<std::string>(createNew(folder_, nameFor, 3, write("fourth\n"))), std::strerror(EEXIST));
    // The limit of 9 leaves shot-4 free, so this can fail only through the writer, and no shot-4
    // may appear.
    EXPECT_TRUE(std::holds_alternative<std::string>(createNew(folder_, nameFor, 9, [](std::FILE*) { return false; })));
    EXPECT_EQ(names(), (std::vector<std::string>{"shot-1", "shot-2", "shot-3"}));
    EXPECT_TRUE(std::holds_alternative<std::string>(createNew(folder_ / "missing", nameFor, 3, write("x"))));
}

// The result tells apart a file that is missing, one that is too long, and one that cannot be
// read, so that a caller can treat a missing file as normal.
TEST_F(Files, ASmallFileIsReadWithALimitAndNeverWaitedOn) {
    put(folder_ / "small", "volume = 3\n");
    put(folder_ / "big", std::string(5000, '\n'));
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    const SmallFile small = readSmallFile(folder_ / "small", 4096);
    EXPECT_EQ(small.contents, "volume = 3\n");
    EXPECT_FALSE(small.error);
    const SmallFile big = readSmallFile(folder_ / "big", 4096);
    // A file over the limit gives no content at all, not its first 4096 bytes, which could be
    // taken for the whole.
    EXPECT_TRUE(big.tooLong);
    EXPECT_TRUE(big.contents.empty());
    // Reports no useful size and never ends, so the limit has to hold while reading and not just
    // against the size asked for beforehand.
    EXPECT_TRUE(readSmallFile("/dev/zero", 4096).tooLong);
    // Opening a pipe that nobody writes to would normally block; the test would hang here if the
    // reader waited.
    EXPECT_TRUE(readSmallFile(folder_ / "fifo", 4096).error);
    EXPECT_TRUE(readSmallFile(folder_, 4096).error);
    EXPECT_TRUE(readSmallFile(folder_ / "none", 4096).missing);
    EXPECT_TRUE(readSmallFile(folder_ / "small" / "none", 4096).missing);
}

// Two windows recording into one file would mix their lines: the second is refused, whether
// the file was there before either (its lock is taken as it is made) or not.
TEST_F(Files, ALogIsItsFilesAlone) {
    // Gives the log, or null when the name was refused; a log holds its lock for as long as it
    // lives.
    const auto logAt = [](const fs::path& path) {
        auto prepared = LineLog::prepare(path.string());
        return std::holds_alternative<std::unique_ptr<LineLog>>(prepared)
                   ? std::move(std::get<std::unique_ptr<LineLog>>(prepared))
                   : nullptr;
    };
    put(folder_ / "old.txt", "keys y\n");
    auto first = logAt(folder_ / "old.txt");
    ASSERT_NE(first, nullptr);
    // The file exists, so the lock is already taken when a log is prepared, and the second one is
    // refused before it can empty anything.
    const auto second = LineLog::prepare((folder_ / "old.txt").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    EXPECT_EQ(std::get<std::string>(second), "another quorevan is writing it");
    EXPECT_EQ(contents(folder_ / "old.txt"), "keys y\n");
    // Destroying the first log gives up the lock, and the same file can then be recorded into
    // again.
    first.reset();
    EXPECT_NE(logAt(folder_ / "old.txt"), nullptr);

    // Neither log finds a file, so both can be prepared. The one that starts first makes the file
    // and locks it, and the other learns of it only from start().
    auto a = logAt(folder_ / "new.txt");
    auto b = logAt(folder_ / "new.txt");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_FALSE(a->start());
    EXPECT_FALSE(a->append("keys a\n"));
    EXPECT_EQ(b->start(), "another quorevan is writing it");
    // Reports no new error, yet nothing of it reaches the file, as the content below shows.
    EXPECT_FALSE(b->append("keys b\n"));
    EXPECT_EQ(contents(folder_ / "new.txt"), "keys a\n");
}

// A name for writing that leads to one of the program's own files, through a link or by
// another path, is named for what it is.
TEST_F(Files, ANameLeadingToAnOwnFileIsKnown) {
    fs::create_directories(folder_ / "data" / "games");
    put(folder_ / "settings", "volume = 4\n");
    put(folder_ / "data" / "games" / "a.txt", "keys y\n");
    fs::create_symlink(folder_ / "settings", folder_ / "link");
    fs::create_symlink(folder_ / "data", folder_ / "data-link");
    // The last value tells whether the entry is a folder whose files count as own, as for games/,
    // or a single file.
    const std::vector<OwnFile> own = {{folder_ / "settings", "the settings file", false},
                                      {folder_ / "data" / "scores", "the index", false},
                                      {folder_ / "data" / "games", "a kept game", true}};
    // Names reach the same file directly, through a link, through a linked folder or with a dot in
    // the path, and some do not exist yet. The last two must not match: one is a neighbour in the
    // same folder, the other merely begins with the name of an own file.
    const std::pair<fs::path, const char*> cases[] = {
        {folder_ / "settings", "the settings file"},
        {folder_ / "link", "the settings file"},
        {folder_ / "." / "settings", "the settings file"},
        {folder_ / "data" / "scores", "the index"},  // not there yet
        {folder_ / "data-link" / "scores", "the index"},
        {folder_ / "data" / "games" / "a.txt", "a kept game"},
        {folder_ / "data-link" / "games" / "b.txt", "a kept game"},
        {folder_ / "data" / "other.txt", ""},
        {folder_ / "settings2", ""},
    };
    for (const auto& [name, what] : cases) {
        const auto located = locate(name.string());
        ASSERT_TRUE(std::holds_alternative<Destination>(located)) << name;
        EXPECT_EQ(ownFileAt(std::get<Destination>(located), own).value_or(""), what) << name;
    }
}

// Unlike the hall's score lines, which escape every byte outside ASCII, this keeps valid UTF-8
// letters as they are and escapes control characters and broken bytes.
TEST(Printable, ControlBytesAreShownAndTextIsNot) {
    // The control character U+009B is valid UTF-8 as c2 9b, so checking that the bytes are well
    // formed is not enough. The text with a zero byte is built with its length, eight, because it
    // would otherwise end at the zero.
    const std::pair<std::string, std::string> cases[] = {
        {"plain 'name' 1.txt", "plain 'name' 1.txt"},
        {"\x1b]0;TITLE\x07", "\\x1b]0;TITLE\\x07"},
        {"tab\there\nnewline", "tab\\x09here\\x0anewline"},
        {"r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93", "r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // a C1 control in UTF-8
        {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7f", "\\x7f"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(script::printable(text), shown);
}

}  // namespace
}  // namespace quorevan::files

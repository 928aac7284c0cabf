// quorevan-replay: plays the game headless against a script of keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/files/Files.hpp"
#include "hosts/common/picture/Palette.hpp"
#if QUOREVAN_PNG
#include "hosts/common/picture/Png.hpp"
#endif
#include "hosts/common/process/StandardStreams.hpp"
#include "hosts/replay/Batch.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/replay/Verify.hpp"
#include "hosts/script/Printable.hpp"
#include "hosts/script/Script.hpp"

using namespace quorevan;
using namespace quorevan::replay;

namespace {

constexpr const char* usage =
    "usage: quorevan-replay [--frames N] [--state FILE] [--snap WHEN:FILE]... [--sound FILE] [--tones FILE] [--verify] "
    "SCRIPT\n"
    "       quorevan-replay [--frames N] [--jobs N] --verify SCRIPT... | --verify -\n";
// --help adds what --verify prints, which no other output says.
constexpr const char* verifyHelp =
    "  --verify  print a line for each game that ends in SCRIPT: game N: score S, sectors N, rating R\n"
    "            of several scripts (or '-': their names, one a line, on standard input), each line\n"
    "            after the script's name and ': ', and one such line for a script that cannot be read\n"
    "  --jobs N  verify on N threads at once, the lines still in the order given\n";
constexpr const char* version = "quorevan-replay " QUOREVAN_VERSION "\n";

constexpr int badCommandLine = 2;
constexpr int writeFailed = 1;
constexpr int internalFault = 3;

// Ends the run before anything is put in place: the message is printed, the status returned.
struct Refused {
    std::string message;
    int status = badCommandLine;
};

[[noreturn]] void refuse(const std::string& message) { throw Refused{message}; }

struct Snap {
    std::uint64_t frame = 0;  // 0: at the end of the run
    std::string file;
};

struct Arguments {
    const char* info = nullptr;  // --help or --version: the text to show, and nothing else
    std::uint64_t frames = 0;
    std::optional<std::string> state;
    std::optional<std::string> sound;
    std::optional<std::string> tones;
    std::vector<Snap> snaps;
    bool verify = false;
    unsigned jobs = 1;
    std::string script;
    // --verify of more than one script, or of '-' (the names on standard input): each file on
    // its own, its lines under its name.
    std::vector<std::string> batch;
};

// More threads than this would only wait on each other.
constexpr std::uint64_t mostJobs = 1024;

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) refuse("option " + arg + " needs a value");
            return argv[++i];
        };
        const auto once = [&](std::optional<std::string>& into) {
            if (into) refuse("option " + arg + " is given twice");
            into = value();
        };
        if (arg == "--help" || arg == "-h") {
            static const std::string help = std::string(usage) + verifyHelp;
            a.info = help.c_str();
            return a;
        } else if (arg == "--version") {
            a.info = version;
            return a;
        } else if (arg == "--frames") {
            const std::string n = value();
            if (!script::parseFrameNumber(n, a.frames))
                refuse("--frames needs a whole number of at least 1, not '" + n + "'");
        } else if (arg == "--state") {
            once(a.state);
        } else if (arg == "--sound") {
            once(a.sound);
        } else if (arg == "--tones") {
            once(a.tones);
        } else if (arg == "--verify") {
            a.verify = true;
        } else if (arg == "--jobs") {
            const std::string n = value();
            std::uint64_t jobs = 0;
            if (!script::parseFrameNumber(n, jobs) || jobs > mostJobs)
                refuse("--jobs needs a whole number from 1 to " + std::to_string(mostJobs) + ", not '" + n + "'");
            a.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--snap") {
            const std::string given = value();
            const std::size_t colon = given.find(':');
            Snap snap;
            const std::string when = given.substr(0, colon);
            if (colon == std::string::npos || colon + 1 >= given.size() ||
                (when != "end" && !script::parseFrameNumber(when, snap.frame))) {
                refuse("--snap needs WHEN:FILE, with WHEN a frame number or 'end', not '" + given + "'");
            }
            snap.file = given.substr(colon + 1);
            a.snaps.push_back(snap);
        } else if (arg.size() > 1 && arg[0] == '-') {
            refuse("unknown option '" + arg + "'");
        } else {
            scripts.push_back(arg);
        }
    }
    if (scripts.empty())
        refuse("no script given (" + std::string(usage).substr(0, std::string(usage).find('\n')) + ")");
    if (!a.verify && scripts.size() > 1) refuse("only one script can be given ('" + scripts[1] + "' is one too many)");
    if (a.verify && (scripts.size() > 1 || scripts[0] == "-")) {
        if (scripts.size() > 1 && std::find(scripts.begin(), scripts.end(), "-") != scripts.end())
            refuse("'-' reads the names of the scripts from standard input: give it alone");
        const auto one = [](bool given, const std::string& option) {
            if (given) refuse(option + " is for one script, not for --verify of many");
        };
        one(a.state.has_value(), "--state");
        one(a.sound.has_value(), "--sound");
        one(a.tones.has_value(), "--tones");
        one(!a.snaps.empty(), "--snap");
        a.batch = std::move(scripts);
    } else {
        a.script = scripts[0];
    }
    return a;
}

// One output of a run: written to a store that is put in place only once the whole run
// succeeded, so a failed run leaves nothing half-written.
struct Output {
    std::string option;  // as the command line gave it, for messages
    std::string name;
    std::unique_ptr<files::StagedFile> file;
};

files::StagedFile* stage(std::vector<Output>& outputs, const std::string& option, const std::string& name,
                         const host::ClosedStreams& streams) {
    const auto cannot = [&](const std::string& why) { refuse("cannot write '" + name + "': " + why); };
    auto located = name == "-" ? files::descriptorDestination(STDOUT_FILENO) : files::locate(name);
    if (auto* why = std::get_if<std::string>(&located)) cannot(*why);
    const files::Destination& where = std::get<files::Destination>(located);
    if (where.way == files::Way::descriptor) {
        // A stream closed when the run began is /dev/null now: what was meant for it would be lost.
        if (where.descriptor == STDOUT_FILENO && streams.output) cannot("standard output is closed");
        if (where.descriptor == STDERR_FILENO && streams.error) cannot("standard error is closed");
    }
    for (const Output& other : outputs) {
        const files::Destination& before = other.file->destination();
        if (!where.sameFileAs(before)) continue;
        if (where.way == files::Way::descriptor && before.way == files::Way::descriptor &&
            where.descriptor == STDOUT_FILENO && before.descriptor == STDOUT_FILENO) {
            refuse("'" + other.option + "' and '" + option + "' both go to standard output: give one of them a file");
        }
        refuse("'" + other.option + "' and '" + option + "' name the same file");
    }
    auto opened = files::StagedFile::open(where);
    if (auto* why = std::get_if<std::string>(&opened)) cannot(*why);
    outputs.push_back({option, name, std::move(std::get<std::unique_ptr<files::StagedFile>>(opened))});
    return outputs.back().file.get();
}

std::string describe(const script::ScriptError& error, const std::string& script) {
    return script::describeError(error, script);
}

struct OpenScript {
    int fd = -1;
    struct stat st {};
    ~OpenScript() {
        if (fd > STDIN_FILENO) ::close(fd);
    }
};

void openScript(const std::string& path, const host::ClosedStreams& streams, OpenScript& script) {
    if (path == "-") {
        if (streams.input) refuse("cannot read script '-': standard input is closed");
        script.fd = STDIN_FILENO;
    } else {
        script.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (script.fd < 0) refuse("cannot read script '" + path + "': " + std::strerror(errno));
    }
    if (::fstat(script.fd, &script.st) != 0) refuse("cannot read script '" + path + "': " + std::strerror(errno));
    if (S_ISDIR(script.st.st_mode)) refuse("cannot read script '" + path + "': it is a folder");
}

// A script in a file is read through once before the run, so a bad line anywhere means
// nothing is run; memory stays the same however long it is.
void checkWholeScript(const std::string& path, const OpenScript& script) {
    // Standard input may have been read from already: the script starts where it stands.
    const off_t start = ::lseek(script.fd, 0, SEEK_CUR);
    if (start < 0) refuse("cannot read script '" + path + "': " + std::strerror(errno));
    script::ScriptReader reader(script.fd);
    script::ScriptLine line;
    while (reader.next(line)) {
    }
    if (const script::ScriptError* error = reader.failure()) refuse(describe(*error, path));
    if (::lseek(script.fd, start, SEEK_SET) != start)
        refuse("cannot read script '" + path + "': " + std::strerror(errno));
}

bool isPng(const std::string& file) {
    constexpr std::string_view png = ".png";
    return file.size() > png.size() && file.compare(file.size() - png.size(), png.size(), png) == 0;
}

// A PNG in the colours a window shows for the screen's mode now; otherwise the colour numbers.
void writeSnapshot(const Output& output, const Screen& screen) {
    files::StagedFile& out = *output.file;
#if QUOREVAN_PNG
    if (isPng(output.name)) {
        const auto colours = host::displayColours(screen.mode(), screen.background(), screen.palette());
        out.writeThrough([&](std::FILE* file) { return host::writePng(file, host::screenImage(screen, colours)); });
        return;
    }
#endif
    out.write(pgmHeader);
    out.write(std::string_view(reinterpret_cast<const char*>(screen.pixels().data()), screen.pixels().size()));
}

// What streams out goes first, as it comes; then the files, together, with no signal between
// them: they are all new, or all as they were. Once one output fails, the others are not put
// in place. Whether all were written.
bool putInPlace(std::vector<Output>& outputs) {
    bool written = true;
    for (Output& out : outputs) {
        if (const auto why = written ? out.file->failure() : std::nullopt) {
            std::cerr << "quorevan-replay: " << script::printable("cannot write '" + out.name + "': " + *why) << "\n";
            written = false;
        }
    }
    const auto commit = [&](bool streamed) {
        for (Output& out : outputs) {
            const files::Way way = out.file->destination().way;
            const bool stream = way == files::Way::stream || way == files::Way::descriptor;
            if (stream != streamed || !out.file->pending()) continue;
            if (!written) {
                out.file->discard();
                continue;
            }
            if (const auto why = out.file->commit()) {
                std::cerr << "quorevan-replay: " << script::printable("cannot write '" + out.name + "': " + *why)
                          << "\n";
                written = false;
            }
        }
    };
    commit(true);
    {
        const files::HeldSignals held;
        commit(false);
    }
    return written;
}

void checkNothingReadBlind(std::uint64_t reads) {
    if (reads != 0)
        throw Refused{"the screen was read " + std::to_string(reads) + " times where nothing was drawn", internalFault};
}

// The files of a batch taken this many at a time: the lines of each lot go out in order as it
// ends, so memory stays the same however many names come.
constexpr std::size_t batchLot = 4096;

// --verify of many scripts: each verified on its own, a bad one named on its own line and the
// rest verified all the same. Status 0 when every one was read whole, 2 when one was not.
int verifyBatch(const Arguments& args, const host::ClosedStreams& streams) {
    const bool fromInput = args.batch.size() == 1;
    if (fromInput && streams.input) refuse("cannot read the names of the scripts: standard input is closed");
    std::vector<Output> outputs;
    files::StagedFile* out = stage(outputs, "--verify", "-", streams);
    std::uint64_t files = 0;
    std::uint64_t games = 0;
    std::uint64_t bad = 0;
    const auto verifyLot = [&](const std::vector<std::string>& names) {
        for (const Verdict& verdict : verifyAll(names, args.frames, args.jobs)) {
            out->write(verdict.lines);
            ++files;
            games += verdict.games;
            bad += verdict.whole ? 0 : 1;
            checkNothingReadBlind(verdict.blindReads);
        }
    };
    std::vector<std::string> names;
    const auto add = [&](std::string name) {
        names.push_back(std::move(name));
        if (names.size() < batchLot) return;
        verifyLot(names);
        names.clear();
    };
    if (!fromInput) {
        for (const std::string& name : args.batch) add(name);
    } else {
        // One name a line; a line may end in a carriage return, and empty lines name nothing.
        std::string name;
        while (std::getline(std::cin, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) add(std::move(name));
        }
        if (std::cin.bad()) refuse("cannot read the names of the scripts from standard input");
    }
    if (!names.empty()) verifyLot(names);
    const bool written = putInPlace(outputs);
    std::cerr << "files " << files << ", games " << games << ", bad " << bad << "\n";
    if (!written) return writeFailed;
    return bad == 0 ? 0 : badCommandLine;
}

int run(int argc, char** argv) {
    // Descriptors 0-2 that were closed get /dev/null, so no file the run opens takes their place.
    host::ClosedStreams streams;
    if (!host::reopenClosedStandardStreams(streams)) std::_Exit(writeFailed);
    // A closed pipe and a file size limit are failed writes, reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    files::failWritesPastTheSizeLimit();
    const Arguments args = parseArguments(argc, argv);
    if (args.info != nullptr) {
        if (streams.output || std::fputs(args.info, stdout) == EOF || std::fflush(stdout) != 0) {
            const char* why = streams.output ? "standard output is closed" : std::strerror(errno);
            throw Refused{std::string("cannot write '-': ") + why, writeFailed};
        }
        return 0;
    }
    if (!args.batch.empty()) return verifyBatch(args, streams);

    OpenScript script;
    openScript(args.script, streams, script);
    std::vector<Output> outputs;
    outputs.reserve(args.snaps.size() + 4);
    files::StagedFile* verify = args.verify ? stage(outputs, "--verify", "-", streams) : nullptr;
    files::StagedFile* state = args.state ? stage(outputs, "--state " + *args.state, *args.state, streams) : nullptr;
    files::StagedFile* sound = args.sound ? stage(outputs, "--sound " + *args.sound, *args.sound, streams) : nullptr;
    files::StagedFile* tones = args.tones ? stage(outputs, "--tones " + *args.tones, *args.tones, streams) : nullptr;
    struct FrameSnap {
        const Output* out;
        bool taken = false;  // a frame the run never finished leaves its file as it was
    };
    std::multimap<std::uint64_t, FrameSnap> frameSnaps;
    std::vector<const Output*> endSnaps;
    for (const Snap& snap : args.snaps) {
#if !QUOREVAN_PNG
        // A runner built for another machine has no libpng; the colour numbers are the screen.
        if (isPng(snap.file)) refuse("cannot write '" + snap.file + "': this runner writes PGM only, not PNG");
#endif
        const std::string option = "--snap " + (snap.frame == 0 ? "end" : std::to_string(snap.frame)) + ":" + snap.file;
        stage(outputs, option, snap.file, streams);
        const Output* out = &outputs.back();
        if (snap.frame == 0) {
            endSnaps.push_back(out);
        } else {
            frameSnaps.emplace(snap.frame, FrameSnap{out});
        }
    }
    if (S_ISREG(script.st.st_mode)) {
        for (const Output& out : outputs) {
            if (out.file->destination().isFile(script.st.st_dev, script.st.st_ino)) {
                refuse("cannot write '" + out.name + "': it is the script");
            }
        }
        checkWholeScript(args.script, script);
    }

    const auto sinkFor = [](files::StagedFile* out) -> LogSink {
        if (out == nullptr) return {};
        return [out](std::string_view block) { out->write(block); };
    };
    script::ScriptReader reader(script.fd);
    // No picture asked for: nothing is drawn that nothing would read.
    const bool blind = args.snaps.empty();
    ReplayHost host(reader, ReplayHost::Options{args.frames, sinkFor(sound), sinkFor(tones), blind});
    auto program = std::make_unique<Program>(host);
    if (!frameSnaps.empty()) {
        host.onFrameShot([&](std::uint64_t frame) {
            const auto [first, last] = frameSnaps.equal_range(frame);
            for (auto it = first; it != last; ++it) {
                writeSnapshot(*it->second.out, program->machine.screen);
                it->second.taken = true;
            }
        });
    }
    // When the player leaves, the end picture is the farewell, before the switch to 80 columns.
    std::optional<Screen> farewellScreen;
    if (!endSnaps.empty()) host.onFarewell([&] { farewellScreen = program->machine.screen; });
    if (verify != nullptr) host.onGameEnd([&](const GameState& g) { verify->write(verifyLine(host.games(), g)); });

    EndReason reason = EndReason::script;
    try {
        reason = host.play(*program);
    } catch (const script::ScriptFailed& failed) {
        refuse(describe(failed.error, args.script));  // the outputs are dropped on the way out
    }

    for (const Output* out : endSnaps) writeSnapshot(*out, farewellScreen ? *farewellScreen : program->machine.screen);
    if (state != nullptr) state->write(stateJson(program->game, host.frames(), program->machine.rng.state()));
    for (auto& [frame, snap] : frameSnaps) {
        if (!snap.taken) snap.out->file->discard();
    }
    // A blind run is only right if nothing read the screen it did not draw.
    checkNothingReadBlind(program->machine.screen.readsWhileBlind());

    const bool written = putInPlace(outputs);
    std::cerr << "frames " << host.frames() << ", games " << host.games() << ", ended by " << reasonName(reason)
              << "\n";
    return written ? 0 : writeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Refused& refused) {
        std::cerr << "quorevan-replay: " << script::printable(refused.message) << "\n";
        return refused.status;
    }
}

// quorevan-replay: plays the game headless against a script of keys.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/replay/Script.hpp"
#include "hosts/replay/ScriptFile.hpp"

using namespace quorevan;
using namespace quorevan::replay;

namespace {

constexpr const char* usage =
    "usage: quorevan-replay [--frames N] [--state FILE] [--snap WHEN:FILE]... [--sound FILE] SCRIPT\n";

struct Snap {
    std::uint64_t frame = 0;  // 0: at the end of the run
    std::string file;
};

struct Arguments {
    std::uint64_t frames = 0;
    std::optional<std::string> state;
    std::optional<std::string> sound;
    std::vector<Snap> snaps;
    std::string script;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "quorevan-replay: " << message << "\n";
    std::exit(2);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (arg == "--frames") {
            const std::string n = value();
            if (!parseFrameNumber(n, a.frames)) fail("--frames needs a whole number of at least 1, not '" + n + "'");
        } else if (arg == "--state") {
            a.state = value();
        } else if (arg == "--sound") {
            a.sound = value();
        } else if (arg == "--snap") {
            const std::string given = value();
            const std::size_t colon = given.find(':');
            if (colon == std::string::npos || colon + 1 >= given.size()) {
                fail("--snap needs WHEN:FILE, with WHEN a frame number or 'end', not '" + given + "'");
            }
            Snap snap;
            const std::string when = given.substr(0, colon);
            if (when != "end" && !parseFrameNumber(when, snap.frame)) {
                fail("--snap needs WHEN:FILE, with WHEN a frame number or 'end', not '" + given + "'");
            }
            snap.file = given.substr(colon + 1);
            a.snaps.push_back(snap);
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail("unknown option '" + arg + "'");
        } else if (haveScript) {
            fail("only one script can be given ('" + arg + "' is one too many)");
        } else {
            a.script = arg;
            haveScript = true;
        }
    }
    if (!haveScript) fail("no script given (" + std::string(usage).substr(0, std::string(usage).size() - 1) + ")");
    return a;
}

// An output that could never be written is a bad command line: say so before anything runs.
void checkWritable(const std::string& path) {
    if (path == "-") return;
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) fail("cannot write '" + path + "': no such folder");
    if (fs::is_directory(target, error)) fail("cannot write '" + path + "': it is a folder");
}

bool writeOut(const std::string& path, const std::string& content) {
    if (path == "-") {
        std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
        std::cerr << "quorevan-replay: cannot write '" << path << "'\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv);
    if (args.state) checkWritable(*args.state);
    if (args.sound) checkWritable(*args.sound);
    for (const Snap& snap : args.snaps) checkWritable(snap.file);
    auto parsed = loadScript(args.script);
    if (const auto* error = std::get_if<std::string>(&parsed)) fail(*error);

    std::ofstream soundFile;
    std::ostream* soundLog = nullptr;
    if (args.sound) {
        if (*args.sound == "-") {
            soundLog = &std::cout;
        } else {
            soundFile.open(*args.sound, std::ios::binary | std::ios::trunc);
            if (!soundFile) fail("cannot write '" + *args.sound + "'");
            soundLog = &soundFile;
        }
    }
    ReplayHost host(std::move(std::get<Script>(parsed)), ReplayHost::Options{args.frames, soundLog});
    auto program = std::make_unique<Program>(host);
    bool written = true;

    std::multimap<std::uint64_t, std::string> frameSnaps;
    for (const Snap& snap : args.snaps) {
        if (snap.frame != 0) frameSnaps.emplace(snap.frame, snap.file);
    }
    host.onFrameShot([&](std::uint64_t frame) {
        const auto [first, last] = frameSnaps.equal_range(frame);
        for (auto it = first; it != last; ++it) {
            written = writeOut(it->second, screenPgm(program->machine.screen.pixels())) && written;
        }
    });
    // When the player leaves, the end picture is the farewell, before the switch to 80 columns.
    std::optional<Screen::Pixels> farewellScreen;
    host.onFarewell([&] { farewellScreen = program->machine.screen.pixels(); });

    const EndReason reason = host.play(*program);

    for (const Snap& snap : args.snaps) {
        if (snap.frame != 0) continue;
        const Screen::Pixels& pixels = farewellScreen ? *farewellScreen : program->machine.screen.pixels();
        written = writeOut(snap.file, screenPgm(pixels)) && written;
    }
    if (args.state) {
        written =
            writeOut(*args.state, stateJson(program->game, host.frames(), program->machine.rng.state())) && written;
    }
    if (soundLog != nullptr) {
        soundLog->flush();
        if (!*soundLog) {
            std::cerr << "quorevan-replay: cannot write '" << *args.sound << "'\n";
            written = false;
        }
    }

    std::cerr << "frames " << host.frames() << ", games " << host.games() << ", ended by " << reasonName(reason)
              << "\n";
    return written ? 0 : 1;
}

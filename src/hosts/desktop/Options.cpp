#include "hosts/desktop/Options.hpp"

#include <charconv>

namespace quorevan::desktop {

namespace {

bool parseWhole(std::string_view text, int low, int high, int& into) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
    into = value;
    return true;
}

}  // namespace

std::string usageText() {
    return "usage: quorevan [--fps N] [--scale N] [--fullscreen] [--mute]\n"
           "                [--no-pause-on-focus-loss] [--record FILE] [--play FILE] [--shots DIR]\n"
           "  --fps N       play frames a second, 1 to 1000 (default 20)\n"
           "  --scale N     window of N times 320x240 (default: the largest that fits the desktop)\n"
           "  --fullscreen  start in fullscreen (Alt+Enter or F11 toggles it)\n"
           "  --mute        play no sound; the game keeps its timing\n"
           "  --no-pause-on-focus-loss\n"
           "                play on while another window has the keyboard\n"
           "  --record FILE write the session's keys to FILE as a replay script\n"
           "  --play FILE   watch a script (right: x8, left: 10 s back, space: hold,\n"
           "                Return: take over); the keyboard takes over where it ends\n"
           "  --shots DIR   where F12 saves pictures (default: the pictures folder)\n"
           "  --help        show this text\n"
           "  --version     show the version\n";
}

std::string versionText() { return std::string("quorevan ") + QUOREVAN_VERSION + "\n"; }

ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view given = arguments[i];
        const std::size_t equals = given.starts_with("--") ? given.find('=') : std::string_view::npos;
        const bool valueInline = equals != std::string_view::npos;
        const std::string_view name = given.substr(0, equals);
        const std::string option = "option " + std::string(name);

        const bool noPauseOnFocusLoss = name == "--no-pause-on-focus-loss";
        if (name == "--help" || name == "-h" || name == "--version" || name == "--fullscreen" || name == "--mute" ||
            noPauseOnFocusLoss) {
            if (valueInline) return OptionError{option + " takes no value"};
            if (name == "--version") return InfoRequest::version;
            if (noPauseOnFocusLoss) {
                options.pauseOnFocusLoss = false;
            } else if (name == "--fullscreen") {
                options.fullscreen = true;
            } else if (name == "--mute") {
                options.mute = true;
            } else {
                return InfoRequest::help;
            }
            continue;
        }

        std::string* const file = name == "--record"  ? &options.record
                                  : name == "--play"  ? &options.play
                                  : name == "--shots" ? &options.shots
                                                      : nullptr;
        if (file != nullptr) {
            if (valueInline) {
                *file = given.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                *file = arguments[++i];
            } else {
                return OptionError{option + " needs a value"};
            }
            if (file->empty()) return OptionError{option + " needs a file or folder name, not nothing"};
            continue;
        }

        int* const target = name == "--fps" ? &options.framesPerSecond : name == "--scale" ? &options.scale : nullptr;
        if (target == nullptr) return OptionError{"unknown option '" + std::string(given) + "' (try --help)"};
        const int highest = target == &options.scale ? maxScale : maxFramesPerSecond;
        std::string_view value;
        if (valueInline) {
            value = given.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return OptionError{option + " needs a value"};
        }
        if (!parseWhole(value, 1, highest, *target)) {
            return OptionError{option + " needs a whole number from 1 to " + std::to_string(highest) + ", not '" +
                               std::string(value) + "'"};
        }
    }
    return options;
}

}  // namespace quorevan::desktop

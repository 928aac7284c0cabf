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
           "  --fps N       play frames a second, 1 to 1000 (default 20)\n"
           "  --scale N     window of N times 320x240 (default: the largest that fits the desktop)\n"
           "  --fullscreen  start in fullscreen (Alt+Enter or F11 toggles it)\n"
           "  --mute        play no sound; the game keeps its timing\n"
           "  --help        show this text\n"
           "  --version     show the version\n";
}

std::string versionText() { return std::string("quorevan ") + QUOREVAN_VERSION + "\n"; }

ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        std::string_view inlineValue;
        bool hasInlineValue = false;
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInlineValue = true;
        }
        const auto flag = [&]() -> bool { return !hasInlineValue; };
        const auto number = [&](int low, int high, int& into) -> std::variant<std::monostate, OptionError> {
            std::string_view value = inlineValue;
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size()) return OptionError{"option " + std::string(arg) + " needs a value"};
                value = arguments[++i];
            }
            if (!parseWhole(value, low, high, into)) {
                return OptionError{"option " + std::string(arg) + " needs a whole number from " + std::to_string(low) +
                                   " to " + std::to_string(high) + ", not '" + std::string(value) + "'"};
            }
            return std::monostate{};
        };

        if ((arg == "--help" || arg == "-h") && flag()) return InfoRequest::help;
        if (arg == "--version" && flag()) return InfoRequest::version;
        if (arg == "--fullscreen" && flag()) {
            options.fullscreen = true;
        } else if (arg == "--mute" && flag()) {
            options.mute = true;
        } else if (arg == "--fps") {
            if (auto r = number(1, maxFramesPerSecond, options.framesPerSecond);
                std::holds_alternative<OptionError>(r)) {
                return std::get<OptionError>(r);
            }
        } else if (arg == "--scale") {
            if (auto r = number(1, maxScale, options.scale); std::holds_alternative<OptionError>(r)) {
                return std::get<OptionError>(r);
            }
        } else if (hasInlineValue &&
                   (arg == "--fullscreen" || arg == "--mute" || arg == "--help" || arg == "--version")) {
            return OptionError{"option " + std::string(arg) + " takes no value"};
        } else {
            return OptionError{"unknown option '" + std::string(arguments[i]) + "' (try --help)"};
        }
    }
    return options;
}

}  // namespace quorevan::desktop

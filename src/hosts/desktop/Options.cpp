#include "hosts/desktop/Options.hpp"

#include <optional>

#include "hosts/desktop/KeysHelp.hpp"

namespace quorevan::desktop {

std::string usageText() {
    const host::Choices defaults;
    return "usage: quorevan [--fps N] [--scale N] [--scaling MODE] [--fullscreen] [--mute] [--volume N]\n"
           "                [--speaker KIND] [--no-pause-on-focus-loss] [--record FILE] [--play FILE]\n"
           "                [--shots DIR] [--scores]\n"
           "  --fps N         play frames a second, 1 to 1000 (default " +
           std::to_string(defaults.framesPerSecond) +
           ")\n"
           "  --scale N       a window of N times 320x240, or 320x200 with square pixels, up to what\n"
           "                  the desktop shows (default: the last size, or the largest that fits)\n"
           "  --scaling MODE  sharp (default: even pixels at any size, 4:3), pixel (nearest\n"
           "                  neighbour, 4:3) or square (whole multiples, square pixels)\n"
           "  --fullscreen    start in fullscreen (Alt+Enter or F11 toggles it)\n"
           "  --mute          play no sound; the game keeps its timing\n"
           "  --volume N      sound volume, 0 to 100 (default " +
           std::to_string(defaults.volume) +
           ")\n"
           "  --speaker KIND  clean (default: the square wave) or pc (the PC's small speaker)\n"
           "  --no-pause-on-focus-loss\n"
           "                  play on while another window has the keyboard\n"
           "  --record FILE   write the session's keys to FILE as a replay script\n"
           "  --play FILE     watch a script (right: x8, left: 10 s back, space: hold,\n"
           "                  Return: take over); the keyboard takes over where it ends\n"
           "  --shots DIR     where F12 saves pictures (default: the pictures folder)\n"
           "  --scores        show the hall of fame's best 20 games, one a line, and leave\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "Settings are kept in $XDG_CONFIG_HOME/quorevan/settings (~/.config/quorevan/settings);\n"
           "the command line wins for the run. Every game finished is kept with its recording in\n"
           "$XDG_DATA_HOME/quorevan (~/.local/share/quorevan).\n" +
           keysHelpText();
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
        // The option's value: after its '=', or the next argument.
        const auto takeValue = [&]() -> std::optional<std::string_view> {
            if (valueInline) return given.substr(equals + 1);
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };

        options.given.insert(std::string(name));
        if (name == "--help" || name == "-h" || name == "--version" || name == "--scores") {
            if (valueInline) return OptionError{option + " takes no value"};
            if (name == "--scores") return InfoRequest::scores;
            return name == "--version" ? InfoRequest::version : InfoRequest::help;
        }

        std::string* const file = name == "--record"  ? &options.record
                                  : name == "--play"  ? &options.play
                                  : name == "--shots" ? &options.shots
                                                      : nullptr;
        if (file != nullptr) {
            const auto taken = takeValue();
            if (!taken) return OptionError{option + " needs a value"};
            *file = *taken;
            if (file->empty()) return OptionError{option + " needs a file or folder name, not nothing"};
            continue;
        }

        const host::ChoiceEntry* const choice = host::choiceWithOption(name);
        if (choice == nullptr) return OptionError{"unknown option '" + std::string(given) + "' (try --help)"};
        if (!choice->optionMeans.empty()) {
            if (valueInline) return OptionError{option + " takes no value"};
            choice->read(choice->optionMeans, options.choices);
            continue;
        }
        const auto taken = takeValue();
        if (!taken) return OptionError{option + " needs a value"};
        const auto read = choice->readOption != nullptr ? choice->readOption : choice->read;
        if (!read(*taken, options.choices)) {
            const std::string_view values = choice->readOption != nullptr ? choice->optionValues : choice->values;
            return OptionError{option + " needs " + std::string(values) + ", not '" + std::string(*taken) + "'"};
        }
    }
    return options;
}

}  // namespace quorevan::desktop

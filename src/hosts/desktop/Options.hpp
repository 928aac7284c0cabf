#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/settings/Choices.hpp"

namespace quorevan::desktop {

// The host's own command line; the game itself takes none.
struct Options {
    host::Choices choices;  // --fps, --scale, --scaling, --fullscreen, --mute, --volume, --speaker, ...
    std::string record;     // --record FILE: the session's keys as a script ("" for none)
    std::string play;       // --play FILE: a script watched until the player takes over
    std::string shots;      // --shots DIR: where F12 saves pictures ("" for the pictures folder)
    // The options the command line gave, by name ("--scale"): they win over remembered settings.
    std::set<std::string, std::less<>> given;
};

enum class InfoRequest { help, version, scores };

struct OptionError {
    std::string message;
};

using ParsedOptions = std::variant<Options, InfoRequest, OptionError>;

ParsedOptions parseOptions(std::span<const std::string_view> arguments);

std::string usageText();
std::string versionText();

}  // namespace quorevan::desktop

#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/sound/SpeakerFilter.hpp"

namespace quorevan::desktop {

inline constexpr int defaultFramesPerSecond = 20;
inline constexpr int maxFramesPerSecond = 1000;
inline constexpr int maxScale = 16;

// The host's own command line; the game itself takes none.
struct Options {
    int framesPerSecond = defaultFramesPerSecond;
    int scale = 0;  // 0: the largest whole scale that fits the desktop
    bool fullscreen = false;
    bool mute = false;
    host::Scaling scaling = host::Scaling::sharp;
    int volume = host::defaultVolumePercent;
    host::Speaker speaker = host::Speaker::clean;
    // Losing the keyboard to another window suspends the run, as hiding the window does.
    bool pauseOnFocusLoss = true;
    std::string record;                // --record FILE: the session's keys as a script ("" for none)
    std::string play;                  // --play FILE: a script watched until the player takes over
    std::string shots;                 // --shots DIR: where F12 saves pictures ("" for the pictures folder)
    std::optional<host::Size> window;  // a remembered window size, used without --scale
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

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/settings/Settings.hpp"
#include "hosts/common/sound/SpeakerFilter.hpp"

namespace quorevan::host {

// The player's choices, read once from the settings and the command line. The defaults are
// these initial values, and nowhere else.
struct Choices {
    std::optional<Size> window;  // a remembered window size; none: the largest that fits
    int scale = 0;               // a whole scale asked for on the command line; 0: none
    bool fullscreen = false;
    Scaling scaling = Scaling::sharp;
    int volume = 70;  // 0 to maxVolumePercent
    Speaker speaker = Speaker::clean;
    bool mute = false;
    // Losing the keyboard to another window suspends the run, as hiding the window does.
    bool pauseOnFocusLoss = true;
    int framesPerSecond = 20;
    PadMap padMap = defaultPadMap();
    KeyBindings keys;
};

inline constexpr int maxFramesPerSecond = 1000;
inline constexpr int maxScale = 16;
// The menu moves the volume this many per cent a step.
inline constexpr int volumeStepPercent = 5;

// What a choice changed while playing asks of the host's devices at once.
enum class ChoiceUse : std::uint8_t {
    nextRun,  // nothing: it counts from the next start
    sound,    // the sound's volume, mute and speaker
    picture,  // the picture's scaling and fullscreen
};

// One choice as the settings file, the command line and the port's menu name it.
struct ChoiceEntry {
    std::string_view key = {};     // in the settings file; empty: the command line's alone
    std::string_view option = {};  // on the command line, where it wins over the file; empty: none
    // An option that takes no value stands for this one; empty: the option takes a value.
    std::string_view optionMeans = {};
    std::string_view values = {};   // what it may be, as a message says it
    std::string_view comment = {};  // one line for the settings file, values included
    // False when the text is not understood: the choice is then left as it was.
    bool (*read)(std::string_view text, Choices& into) = nullptr;
    // The command line's own reading (--scale is a whole scale, the file's window a size);
    // null: as the file's.
    bool (*readOption)(std::string_view text, Choices& into) = nullptr;
    std::string_view optionValues = {};  // for readOption's messages
    // As the file would hold it; empty when there is nothing to write (no window size).
    std::string (*show)(const Choices& choices) = nullptr;
    // The menu's change of it, a step back (-1) or on (+1); null: the menu leaves it alone.
    void (*step)(Choices& choices, int by) = nullptr;
    ChoiceUse use = ChoiceUse::nextRun;
};

// Every choice, in the order the settings file lists them (scaling before the window that
// may be given as a scale of it).
std::span<const ChoiceEntry> choiceEntries();
const ChoiceEntry* choiceWithOption(std::string_view option);
// By its settings key; null for none.
const ChoiceEntry* choiceWithKey(std::string_view key);

// A whole number written plainly, from `low` to `high`.
std::optional<int> wholeNumberIn(std::string_view text, int low, int high);

std::string windowSetting(Size size);
// `WxH`, or a whole scale of the smallest picture in that scaling.
std::optional<Size> parseWindowSetting(std::string_view value, Scaling scaling);

// What of the settings could not be used.
struct ChoicesRead {
    std::optional<std::string> notUnderstood;  // one line for every value not understood
    std::vector<std::string> padLines;         // one line for each gamepad line left out
    std::vector<std::string> keyLines;         // and for each key binding line left out
};

// The settings' choices over `choices`, except those the command line gave (`given`, by
// option). A value not understood leaves the choice as it was. Another part's keys are not
// judged.
ChoicesRead readChoices(const Settings& settings, const std::set<std::string, std::less<>>& given, Choices& choices);

// The map with the settings' `pad.SCREEN.BUTTON = KEY` lines over the defaults (SCREEN one
// of question, instructions, play, gameover; KEY a key name as in a script, or `none`).
// A line that names no screen, button or key is left out, with one warning line each.
PadMap padMapFromSettings(const Settings& settings, std::vector<std::string>& warnings);

// The bindings the settings' `key.SCREEN.KEY = KEY` lines give (SCREEN as the pad's:
// question, instructions, play, gameover; each KEY a key name as in a script, or `none` on
// the right). Each key's last line counts; a line that names no screen or key, or binds a key
// the port keeps, is left out with one warning line. Linear in the number of lines.
KeyBindings keyBindingsFromSettings(const Settings& settings, std::vector<std::string>& warnings);

// The setting key and value of a binding: `key.play.w`, `up`. A key whose name a setting key
// cannot hold (anything but letters, digits, `-` and `_`) goes by its `codeN` name.
std::string bindingSettingKey(PadScreen screen, KeyText pressed);
std::string bindingSettingValue(std::optional<KeyText> to);

// Writes the bindings into the settings: each `key.*` line that still holds is kept where it
// is (rewritten if its key now goes elsewhere), lines of bindings gone are dropped, new ones
// go at the end. Every other line stays as it was.
void storeKeyBindings(const KeyBindings& bindings, Settings& settings);

// A choice's value as the file would hold it, by its key ("" for a key of no choice).
std::string choiceText(const Choices& choices, std::string_view key);
// Sets one choice by its key, as the settings file would; false when the key is none or the
// value is not understood.
bool setChoiceText(Choices& choices, std::string_view key, std::string_view value);

// The settings as the program writes them: the player's own lines as they stand, and every
// choice the file may hold described on a comment line of its own with its default. A default
// is only ever shown in a comment, never written as a line of its own, so that a later
// version's default still reaches a player who never chose otherwise. Each such comment line
// is the program's: it is brought up to date at every write.
Settings documentedSettings(const Settings& settings);
// Writes a choice's line: in place if the file has it, else just below its comment line,
// else at the end.
void setChoiceLine(Settings& settings, std::string_view key, std::string_view value);

}  // namespace quorevan::host

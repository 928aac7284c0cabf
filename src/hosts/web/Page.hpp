#pragma once

#include <cstdint>
#include <string>

// The calls the game makes into its page (page.js): the picture, the sound device, the pad,
// the settings in local storage. Everything else of the browser stays on the page's side.
namespace quorevan::web {

// The page's steady clock, in milliseconds.
double pageNowMs();
// A 320x200 picture, 4 bytes a pixel (RGBA), to draw now; only its rows from `top` up to
// `bottom` changed.
void pagePresent(const std::uint8_t* rgba, int top, int bottom);
// Sleeps for up to `ms`, giving the page its events; a key the player types ends it early.
void pageSleep(int ms);
// Samples the audio device has taken from what it was handed; negative when there is none.
double pageAudioTaken();
// Hands the audio device the next samples.
void pageAudioPush(const std::int16_t* samples, int count);
// The device rests (suspended) while the speaker is silent, or plays again.
void pageAudioRest(bool rest);
// The device's queue starts over, its next sample being sample `position` of the signal.
void pageAudioRestart(double position);
// The screen at hand for the touch pad: 1 the colour question, 2 the instruction page, 3 play,
// 4 the game-over screen.
void pagePadChanged(int pad);
// The line shown while a script is watched ("" for none).
void pageStatus(const std::string& text);
std::string pageLoadSettings();
// False when the page's storage did not take it (full, or off).
bool pageSaveSettings(const std::string& text);
// A choice made in the port's menu, as the settings hold it: the page shows it (and sounds a
// short tone at a new volume or speaker).
void pageChoiceMade(const std::string& key, const std::string& value);

}  // namespace quorevan::web

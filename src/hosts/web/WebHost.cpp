#include "hosts/web/WebHost.hpp"

#include <cmath>

#include "hosts/web/Page.hpp"

namespace quorevan::web {

namespace {

std::int64_t pageNanoseconds() { return static_cast<std::int64_t>(std::llround(pageNowMs() * 1e6)); }

}  // namespace

double PageAudio::taken() { return pageAudioTaken(); }
void PageAudio::push(std::span<const std::int16_t> samples) {
    pageAudioPush(samples.data(), static_cast<int>(samples.size()));
}
void PageAudio::rest(bool rest) { pageAudioRest(rest); }
void PageAudio::restart(std::int64_t position) { pageAudioRestart(static_cast<double>(position)); }

WebHost::WebHost(const host::Choices& choices, bool sound)
    : sound_(sound ? std::make_unique<host::RenderedSound>(audio_, choices.mute ? 0 : choices.volume, choices.speaker,
                                                           pageNanoseconds())
                   : nullptr),
      live_(*this, sound_.get(), choices.framesPerSecond, choices.pauseOnFocusLoss),
      rgba_(static_cast<std::size_t>(screenWidth * screenHeight * 4), 255) {}

void WebHost::setSound(int volumePercent, host::Speaker speaker) {
    if (sound_) sound_->setSound(volumePercent, speaker);
}

std::int64_t WebHost::steadyNanoseconds() { return pageNanoseconds(); }

void WebHost::sleep(int ms) { pageSleep(ms); }

// The touch pad shows the keys of the screen at hand.
void WebHost::padScreenChanged(host::PadScreen screen) { pagePadChanged(1 + static_cast<int>(screen)); }

// Draws only a picture that changed, and of it only the band of rows that did: a waiting game
// costs the page nothing.
void WebHost::present(const host::ShownPicture& picture) {
    const auto band =
        shown_ ? host::changedRows(picture, shownPicture_) : std::optional<std::pair<int, int>>{{0, screenHeight}};
    if (!band) return;
    const auto [top, bottom] = *band;
    const auto last = static_cast<std::size_t>(bottom * screenWidth);
    for (auto i = static_cast<std::size_t>(top * screenWidth); i < last; ++i) {
        const host::Rgb c = picture.colourAt(i);
        rgba_[4 * i] = c.r;
        rgba_[4 * i + 1] = c.g;
        rgba_[4 * i + 2] = c.b;
    }
    pagePresent(rgba_.data(), top, bottom);
    shown_ = true;
    shownPicture_ = picture;
}

}  // namespace quorevan::web

#include "images/Sprites.hpp"

#include <cmath>

#include "platform/Host.hpp"
#include "platform/Rng.hpp"

namespace quorevan {

namespace {

int nearest(float v) { return static_cast<int>(std::round(v)); }

// Capture the scratch rectangle, then wipe the picture by drawing the capture over it.
Sprite capture(Screen& screen, Host* host, int x1, int y1, int x2, int y2) {
    if (host != nullptr) host->moment(Moment::pictureDrawn);
    Sprite sprite = screen.getSprite(x1, y1, x2, y2);
    screen.putSprite(x1, y1, sprite);
    return sprite;
}

}  // namespace

void buildSprites(Sprites& sprites, Screen& screen, Rng& rng, Host* host) {
    // The images are read back from the screen: drawn even where no picture is shown.
    const bool blind = screen.blind();
    screen.setBlind(false);
    screen.line(100, 100, 120, 100, 1);
    screen.lineTo(105, 98, 1);
    screen.lineTo(100, 96, 1);
    screen.lineTo(100, 100, 1);
    screen.paint(102, 99, 2, 1);
    sprites.ship = capture(screen, host, 100, 96, 120, 100);

    screen.line(100, 100, 104, 96, 1);
    screen.lineTo(108, 100, 1);
    screen.lineTo(100, 100, 1);
    screen.paint(102, 99, 2, 1);
    sprites.marker = capture(screen, host, 100, 96, 108, 100);

    screen.circle(104, 100, 4, 1);
    screen.paint(104, 100, 2, 1);
    sprites.orb = capture(screen, host, 100, 96, 108, 104);

    for (int dot = 0; dot < 50; ++dot) {
        const int c = nearest(3.0f * rng.rnd() + 1.0f);
        const int x = nearest(50.0f * rng.rnd() + 100.0f);
        screen.setPixel(x, 100, c);
    }
    sprites.beam = capture(screen, host, 100, 100, 150, 101);

    screen.line(100, 100, 120, 100, 2);
    screen.lineTo(115, 97, 2);
    screen.lineTo(105, 97, 2);
    screen.lineTo(100, 100, 2);
    screen.paint(110, 99, 1, 2);
    screen.fillBox(108, 94, 112, 96, 2);
    screen.line(102, 95, 108, 95, 3);
    sprites.cruiser = capture(screen, host, 100, 94, 120, 100);

    screen.circle(120, 120, 6, 3);
    screen.paint(120, 120, 3, 3);
    screen.fillBox(118, 116, 119, 124, 0);
    screen.fillBox(120, 116, 122, 117, 0);
    screen.fillBox(120, 120, 121, 121, 0);
    screen.fillBox(119, 106, 122, 114, 2);
    screen.fillBox(119, 126, 121, 128, 2);
    screen.fillBox(113, 128, 128, 130, 2);
    sprites.base = capture(screen, host, 112, 105, 128, 130);

    screen.circle(101, 100, 3, 1);
    screen.paint(101, 100, 1, 1);
    screen.line(94, 100, 108, 100, 1);
    screen.fillBox(100, 95, 101, 105, 1);
    screen.line(102, 95, 103, 95, 1);
    screen.line(98, 105, 99, 105, 1);
    screen.fillBox(94, 98, 95, 99, 1);
    screen.fillBox(107, 101, 108, 102, 1);
    sprites.satellite = capture(screen, host, 92, 94, 108, 105);

    for (int dot = 0; dot < 40; ++dot) {
        const int c = nearest(4.0f * rng.rnd());
        const int y = nearest(2.0f * rng.rnd() + 99.0f);
        const int x = nearest(16.0f * rng.rnd() + 40.0f);
        screen.setPixel(x, y, c);
    }
    sprites.bolt = capture(screen, host, 40, 99, 56, 101);

    screen.line(100, 100, 110, 99, 2);
    screen.lineTo(115, 100, 2);
    screen.lineTo(110, 101, 2);
    screen.lineTo(100, 100, 2);
    screen.paint(108, 100, 1, 2);
    sprites.flame = capture(screen, host, 100, 99, 115, 101);
    screen.setBlind(blind);
}

}  // namespace quorevan

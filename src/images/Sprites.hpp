#pragma once

#include "platform/Screen.hpp"

namespace quorevan {

class Host;
class Rng;

// The nine images, drawn at every start of the program and read by everyone else.
struct Sprites {
    Sprite ship;
    Sprite marker;
    Sprite orb;
    Sprite beam;
    Sprite cruiser;
    Sprite base;
    Sprite satellite;
    Sprite bolt;
    Sprite flame;
};

// One build as it ended, kept by a host that starts many programs alike (a batch of
// verifications): a fresh program's first build starts from the same screen and generator
// every time, so it ends the same, and is put back instead of drawn again.
struct KeptImages {
    bool kept = false;
    std::uint32_t rngBefore = 0;
    std::uint32_t rngAfter = 0;
    int pictures = 0;  // the pictureDrawn moments the build told
    Screen screen;
    Sprites sprites;
};

// Draws each picture at its scratch place, captures it and wipes it; 220 random draws. When
// the host offers kept images of a build that began with the generator where it is, they
// are put back (the host told the same moments); an empty store offered keeps this build.
void buildSprites(Sprites& sprites, Screen& screen, Rng& rng, Host* host = nullptr);

}  // namespace quorevan

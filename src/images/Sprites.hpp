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

// Draws each picture at its scratch place, captures it and wipes it; 220 random draws.
void buildSprites(Sprites& sprites, Screen& screen, Rng& rng, Host* host = nullptr);

}  // namespace quorevan

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"

namespace quorevan::stress {

// One sprite where putSprite lands it: a negative corner is moved onto the edge.
struct Placement {
    const Sprite* sprite = nullptr;
    int x = 0;
    int y = 0;
    bool ship = false;  // the ship, its flame or the shot: never on the screen while debris is drawn
};

struct Placements {
    std::array<Placement, 16> items{};
    int count = 0;

    void add(const Sprite& sprite, int x, int y, bool ship = false);
    const Placement* begin() const { return items.data(); }
    const Placement* end() const { return items.data() + count; }
};

// Every sprite the state says is on the screen between frames, each exactly once.
Placements livePlacements(const GameState& g, const Sprites& sprites);

// The first field found out of its range or breaking a rule that holds between frames;
// empty when there is none.
std::string stateFault(const GameState& g);

// What the host saw of a frame that the state does not keep.
struct FrameFacts {
    int hits = 0;  // ship hits, each heard by its fuel sweep
};

// The screen as the state says it must be: the fixed play-field (stars, ground line and
// texts, each changed only as the game changes it), the two gauges out to fuel - 1 and
// laser - 1, and every live sprite exclusive-or'ed in once at its stored corner. Every
// pixel must match after every frame, but for three kinds of damage the old program did
// to its own picture, which are modelled here rather than forgiven:
//  - The explosion sets its debris pixels to colour 0, (shipX + 10, shipY + 2) plus
//    k steps of each piece for k = 0 to 3. A star or the ground there is gone for the rest
//    of the game. A sprite that may have stood on such a pixel at that moment keeps a hole
//    that shows as a stray pixel once the sprite moves on, so those pixels stop being
//    checked until the game ends.
//  - Numbers are reprinted by rewriting whole 8x8 text cells (the score from row 1
//    column 12, the sectors from column 31). A sprite over such a cell at a reprint loses
//    its pixels there, and so does one under a gauge column as it is painted; those
//    pixels stop being checked until the game ends. A number that gets shorter leaves the
//    cells of a longer earlier print standing; which digits they show depends on prints
//    inside a frame that nobody sees, so each such cell must hold some number glyph.
//  - The game-over texts are written over the frozen field; the screen is checked only
//    while a game runs.
// Set-up itself draws the marker before the stars, and a star is drawn plainly over it, so
// where a star covers a marker pixel the field holds the two exclusive-or'ed: a ghost that
// shows once the marker moves off. The model draws the field the same way.
class PlayField {
public:
    PlayField();

    // The field setUpGame is about to draw, from the generator as it stands now.
    void gameBegins(const Machine& m);
    // Right after set-up, before the first frame.
    std::string afterSetUp(const GameState& g, const Machine& m);
    std::string afterFrame(const GameState& g, const Machine& m, const FrameFacts& facts);
    // A game that ended at the fuel check or on "*": nothing of that frame was drawn.
    std::string afterQuit(const GameState& g, const Machine& m);

    // Pixels no longer checked in this game.
    std::size_t unknownPixels() const { return unknownList_.size(); }
    const GameState& previous() const { return prev_; }

private:
    void markUnknown(int x, int y);
    void markUnder(const Placements& a, const Placements& b, int x1, int y1, int x2, int y2);
    void wipeDebris(const GameState& g, const Placements& a, const Placements& b);
    void paintGauges(const GameState& g, bool fuelEdge, bool laserEdge);
    void printNumber(int n, int column, int& cellsPrinted);
    std::string compare(const GameState& g, const Screen& screen, const Placements& live);

    Screen::Pixels background_{};
    Screen::Pixels expected_{};
    std::array<std::uint8_t, screenWidth * screenHeight> unknown_{};
    std::vector<int> unknownList_;
    GameState prev_;
    Placements prevLive_;
    int scoreCells_ = 0;
    int sectorCells_ = 0;
};

}  // namespace quorevan::stress

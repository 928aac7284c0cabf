#include "PlayCheck.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flight/Flight.hpp"
#include "platform/Font.hpp"

namespace quorevan::stress {

namespace {

constexpr int pixelCount = screenWidth * screenHeight;
constexpr int numberCells = 7;  // "-32768 ": a sign, five digits and the trailing blank
constexpr int scoreColumn = 12;
constexpr int sectorsColumn = 31;
constexpr std::string_view numberGlyphs = " -0123456789";

int indexOf(int x, int y) { return y * screenWidth + x; }
bool onScreen(int x, int y) { return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight; }
int cellLeft(int column) { return (column - 1) * 8; }

bool inNumberCells(int x, int y) {
    if (y < 0 || y > 7) return false;
    const auto within = [x](int column) { return x >= cellLeft(column) && x < cellLeft(column + numberCells); };
    return within(scoreColumn) || within(sectorsColumn);
}

bool isFlag(int v) { return v == 0 || v == 1; }

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void xorSprite(Screen::Pixels& pixels, const Placement& p) {
    const Sprite& s = *p.sprite;
    const int columns = std::min(s.width, screenWidth - p.x);
    const int rows = std::min(s.height, screenHeight - p.y);
    for (int j = 0; j < rows; ++j) {
        std::uint8_t* row = &pixels[static_cast<std::size_t>(indexOf(p.x, p.y + j))];
        for (int i = 0; i < columns; ++i) row[i] ^= s.at(i, j);
    }
}

// The sprite pixel a placement puts at (x, y): 0 where it has none.
int spritePixel(const Placement& p, int x, int y) {
    const int i = x - p.x;
    const int j = y - p.y;
    if (i < 0 || j < 0 || i >= p.sprite->width || j >= p.sprite->height) return 0;
    return p.sprite->at(i, j);
}

// What the key read in a frame must have done, found from the state before the frame.
struct KeyStep {
    int speed = 0;
    int climb = 0;
    bool thrust = false;
    bool fired = false;
    bool ceiling = false;
};

KeyStep keyStepOf(const GameState& before, const KeyText& key) {
    KeyStep k{before.speed, before.climb};
    const char c = key.last();
    if ((c == '6' || c == 'M') && k.speed < 11) {
        k.speed += 2;
        k.thrust = true;
    } else if ((c == '4' || c == 'K') && k.speed >= 2) {
        k.speed -= 2;
        k.thrust = true;
    } else if ((c == '8' || c == 'H') && k.climb > -11) {
        k.climb -= 2;
        k.thrust = true;
    } else if ((c == '2' || c == 'P') && k.climb < 11) {
        k.climb += 2;
        k.thrust = true;
    } else if (c == ' ' && before.shotActive == 0 && before.laser > 60) {
        k.fired = true;
    }
    if (before.shipY <= 24 && k.climb < 0) {
        k.climb = 0;
        k.ceiling = true;
    }
    return k;
}

bool sectorPassed(const GameState& before, const GameState& g) {
    // The marker is put back at 300 only by a sector pass; from 300 no single move reaches the left.
    return g.markerX[1] == 300 && before.markerX[1] != 300;
}

bool refuelled(const GameState& before, const GameState& g) { return before.docked == 0 && g.docked == 1; }

bool slotEmptied(const GameState& before, const GameState& g) {
    for (int i = 1; i <= 2; ++i) {
        if (before.cruiserX[at(i)] != 0 && g.cruiserX[at(i)] == 0) return true;
        if (before.satelliteX[at(i)] != 0 && g.satelliteX[at(i)] == 0) return true;
    }
    return false;
}

// The rules of the key step, the ship's move and the gauges, replayed from the frame before.
std::string frameFault(const GameState& before, const GameState& g, const KeyStep& k, int hits) {
    const char c = g.key.last();
    if (c == 'a' || c == 'A' || c == '*') return format("the frame went on after reading '%c'", c);
    if (hits == 0) {
        if (g.speed != k.speed || g.climb != k.climb) {
            return format("key '%s' turned speed %d climb %d into %d %d, expected %d %d",
                          std::string(g.key.view()).c_str(), before.speed, before.climb, g.speed, g.climb, k.speed,
                          k.climb);
        }
        if (g.flameShown != (k.thrust ? 1 : 0))
            return format("flameShown %d after a frame with thrust %d", g.flameShown, k.thrust);
        if (k.thrust && g.flameY != before.shipY)
            return format("flameY %d, expected the row %d", g.flameY, before.shipY);
        if (k.ceiling) {
            if (g.shipY != before.shipY)
                return format("ship moved from %d to %d under the ceiling", before.shipY, g.shipY);
        } else if (std::abs(g.shipY - (before.shipY + k.climb)) > 3) {
            return format("ship moved from %d to %d with climb %d", before.shipY, g.shipY, k.climb);
        }
        if (k.fired && (g.shotX != 89 || g.shotY != before.shipY + 5)) {
            return format("shot fired from row %d stands at %d,%d", before.shipY, g.shotX, g.shotY);
        }
    } else if (g.speed != 0 || g.climb != 0 || g.flameShown != 0 || g.shotActive != 0) {
        return format("after a hit speed %d climb %d flame %d shot %d", g.speed, g.climb, g.flameShown, g.shotActive);
    }
    const int fuelAfterKey = before.fuel - (k.thrust ? 1 : 0);
    const int laserAfterKey = before.laser - (k.fired ? 1 : 0);
    if (refuelled(before, g)) {
        bool matches = false;
        for (int early = 0; early <= hits; ++early) {
            const int topped = std::min(fuelAfterKey - 10 * early + 250, 320);
            matches = matches || g.fuel == topped - 10 * (hits - early);
        }
        if (!matches) return format("fuel %d after a refuelling from %d with %d hits", g.fuel, before.fuel, hits);
        if (g.laser != std::min(laserAfterKey + 20, 320))
            return format("laser %d after a refuelling from %d", g.laser, before.laser);
    } else {
        if (g.fuel != fuelAfterKey - 10 * hits)
            return format("fuel %d from %d with %d hits", g.fuel, before.fuel, hits);
        if (g.laser != laserAfterKey) return format("laser %d from %d", g.laser, before.laser);
    }
    const int sectors = sectorPassed(before, g) ? std::min(before.sectors + 1, 32767) : before.sectors;
    if (g.sectors != sectors) return format("sectors %d from %d", g.sectors, before.sectors);
    return {};
}

}  // namespace

void Placements::add(const Sprite& sprite, int x, int y, bool ship) {
    items[static_cast<std::size_t>(count++)] = Placement{&sprite, std::max(x, 0), std::max(y, 0), ship};
}

Placements livePlacements(const GameState& g, const Sprites& s) {
    Placements p;
    p.add(s.ship, g.shipX, g.shipY, true);
    if (g.flameShown == 1) p.add(s.flame, g.shipX - 18, g.flameY + 2, true);
    if (g.shotActive == 1) p.add(s.beam, g.shotX, g.shotY, true);
    p.add(s.marker, g.markerX[1], g.markerY[1]);
    for (int i = 1; i <= g.orbCount; ++i) {
        if (g.orbX[at(i)] != 0) p.add(s.orb, g.orbX[at(i)], g.orbY[at(i)]);
    }
    if (g.baseX >= 1 && g.baseX <= 299 && g.baseFresh == 0) p.add(s.base, g.baseX, g.baseY);
    for (int i = 1; i <= g.cruiserCount; ++i) {
        if (g.cruiserX[at(i)] != 0) p.add(s.cruiser, g.cruiserX[at(i)], g.cruiserY[at(i)]);
        if (g.boltActive[at(i)] == 1) p.add(s.bolt, g.boltX[at(i)], g.boltY[at(i)]);
    }
    for (int i = 1; i <= g.satelliteCount; ++i) {
        if (g.satelliteX[at(i)] != 0) p.add(s.satellite, g.satelliteX[at(i)], g.satelliteY[at(i)]);
    }
    return p;
}

std::string stateFault(const GameState& g) {
    if (g.shipX != 40) return format("shipX %d", g.shipX);
    if (g.speed < 0 || g.speed > 12 || g.speed % 2 != 0) return format("speed %d", g.speed);
    if (g.climb < -12 || g.climb > 12 || g.climb % 2 != 0) return format("climb %d", g.climb);
    if (g.moved != 0) return format("moved %d between frames", g.moved);
    if (!g.lastChar.empty()) return "lastChar not emptied between frames";
    if (g.fuel < 60 || g.fuel > 320) return format("fuel %d", g.fuel);
    if (g.laser < 60 || g.laser > 320) return format("laser %d", g.laser);
    if (!isFlag(g.flameShown) || !isFlag(g.shotActive) || !isFlag(g.baseFresh) || !isFlag(g.docked)) {
        return format("flags flame %d shot %d baseFresh %d docked %d", g.flameShown, g.shotActive, g.baseFresh,
                      g.docked);
    }
    if (g.shotActive == 1 && (g.shotStep != 29 || g.shotX < 89 || g.shotX > 270)) {
        return format("shot in flight at column %d with step %d", g.shotX, g.shotStep);
    }
    if (g.sectors != g.distance || g.sectors < 0) return format("sectors %d, distance %d", g.sectors, g.distance);
    if (g.spawned < 1 || g.spawned > 6) return format("spawned %d", g.spawned);
    if (g.markerCount != 1 || g.markerY[1] != 175 || g.markerX[1] < 2 || g.markerX[1] > 300) {
        return format("marker %d at %d,%d", g.markerCount, g.markerX[1], g.markerY[1]);
    }
    if (g.orbCount < 1 || g.orbCount > 2 || g.cruiserCount < 0 || g.cruiserCount > 2 || g.satelliteCount < 0 ||
        g.satelliteCount > 2) {
        return format("slot counts orbs %d cruisers %d satellites %d", g.orbCount, g.cruiserCount, g.satelliteCount);
    }
    for (int i = 1; i < slotEntries; ++i) {
        const int x = g.orbX[at(i)];
        if (i > g.orbCount ? x != 0 : x < 0 || x > 307) return format("orb slot %d at column %d", i, x);
        const int s = g.satelliteX[at(i)];
        if (i > g.satelliteCount ? s != 0 : s < 0 || s > 292) return format("satellite slot %d at column %d", i, s);
        const int c = g.cruiserX[at(i)];
        if (i > g.cruiserCount ? c != 0 : c != 0 && (c < 20 || c > 290)) {
            return format("cruiser slot %d at column %d", i, c);
        }
        const int bolt = g.boltActive[at(i)];
        if (!isFlag(bolt) || (bolt == 1 && (i > g.cruiserCount || g.boltX[at(i)] <= 40))) {
            return format("bolt slot %d active %d at column %d", i, bolt, g.boltX[at(i)]);
        }
    }
    if (g.baseY != 154 || g.baseX < 0 || g.baseX > 500 || (g.docked == 1 && g.baseX == 0)) {
        return format("base at %d,%d docked %d", g.baseX, g.baseY, g.docked);
    }
    return {};
}

PlayField::PlayField() { unknownList_.reserve(pixelCount); }

void PlayField::gameBegins(const Machine& m) {
    // Drawn as set-up draws it; the gauges, numbers and sprites follow the state.
    Screen field;
    field.locate(25, 1);
    field.printText("LASER ");
    field.locate(24, 1);
    field.printText("FUEL ");
    field.locate(1, 6);
    field.printText("SCORE ");
    field.locate(1, 23);
    field.printText("SECTORS ");
    field.line(0, 180, 320, 180, 2);
    field.putSprite(300, 175, m.sprites.marker);
    Rng rng;
    rng.setState(m.rng.state());
    for (int star = 0; star < 32; ++star) {
        const int colour = nearest(3.0f * rng.rnd() + 1.0f);
        const int radius = nearest(rng.rnd());
        const int y = nearest(170.0f * rng.rnd() + 10.0f);
        const int x = nearest(318.0f * rng.rnd() + 1.0f);
        field.circle(x, y, radius, colour);
    }
    field.putSprite(300, 175, m.sprites.marker);
    background_ = field.pixels();
    for (const int i : unknownList_) unknown_[static_cast<std::size_t>(i)] = 0;
    unknownList_.clear();
}

std::string PlayField::afterSetUp(const GameState& g, const Machine& m) {
    std::string fault = stateFault(g);
    if (!fault.empty()) return "after set-up: " + fault;
    // Set-up draws both gauges out to column 320, which lands on 319.
    paintGauges(g, true, true);
    printNumber(g.score, scoreColumn, scoreCells_);
    printNumber(g.sectors, sectorsColumn, sectorCells_);
    const Placements live = livePlacements(g, m.sprites);
    fault = compare(g, m.screen, live);
    prev_ = g;
    prevLive_ = live;
    return fault.empty() ? fault : "after set-up: " + fault;
}

std::string PlayField::afterFrame(const GameState& g, const Machine& m, const FrameFacts& facts) {
    std::string fault = stateFault(g);
    if (fault.empty()) {
        const KeyStep k = keyStepOf(prev_, g.key);
        fault = frameFault(prev_, g, k, facts.hits);
        if (fault.empty()) {
            const Placements live = livePlacements(g, m.sprites);
            const bool pass = sectorPassed(prev_, g);
            const bool refuel = refuelled(prev_, g);
            const bool scorePrinted =
                g.score != prev_.score || pass || facts.hits > 0 || refuel || slotEmptied(prev_, g);
            if (pass)
                markUnder(prevLive_, live, cellLeft(sectorsColumn), 0, cellLeft(sectorsColumn + numberCells) - 1, 7);
            if (scorePrinted)
                markUnder(prevLive_, live, cellLeft(scoreColumn), 0, cellLeft(scoreColumn + numberCells) - 1, 7);

            // The gauge columns painted in this frame: one each in the gauge step, or a run of
            // them under a hit's sweep and a refuelling.
            const int fuelAfterKey = prev_.fuel - (k.thrust ? 1 : 0);
            const int laserAfterKey = prev_.laser - (k.fired ? 1 : 0);
            if (facts.hits > 0 || refuel) {
                const int from = std::max(60, std::min<int>(prev_.fuel, g.fuel) - 10 * facts.hits - 1);
                markUnder(prevLive_, live, from, 184, 319, 188);
            } else {
                markUnder(prevLive_, live, std::min(fuelAfterKey, 319), 184, std::min(fuelAfterKey, 319), 188);
            }
            if (refuel) {
                markUnder(prevLive_, live, std::max(60, std::min<int>(prev_.laser, g.laser) - 1), 192, 319, 196);
            } else {
                markUnder(prevLive_, live, std::min(laserAfterKey, 319), 192, std::min(laserAfterKey, 319), 196);
            }
            if (facts.hits > 0) wipeDebris(g, prevLive_, live);

            // Column 319 holds colour only when a refuelling painted it after this frame's gauge step.
            const bool fuelEdge = refuel && g.fuel == 320 && fuelAfterKey - 10 * facts.hits <= 319;
            const bool laserEdge = refuel && g.laser == 320 && laserAfterKey <= 319;
            paintGauges(g, fuelEdge, laserEdge);
            printNumber(g.score, scoreColumn, scoreCells_);
            printNumber(g.sectors, sectorsColumn, sectorCells_);
            fault = compare(g, m.screen, live);
            prevLive_ = live;
        }
    }
    prev_ = g;
    return fault;
}

std::string PlayField::afterQuit(const GameState& g, const Machine& m) {
    const Placements live = livePlacements(g, m.sprites);
    if (live.count != prevLive_.count ||
        !std::equal(live.begin(), live.end(), prevLive_.begin(), [](const Placement& a, const Placement& b) {
            return a.sprite == b.sprite && a.x == b.x && a.y == b.y;
        })) {
        return "a sprite moved in a frame that ended before drawing anything";
    }
    if (g.fuel != prev_.fuel || g.laser != prev_.laser || g.score != prev_.score || g.sectors != prev_.sectors) {
        return "a number changed in a frame that ended before drawing anything";
    }
    return compare(g, m.screen, live);
}

void PlayField::markUnknown(int x, int y) {
    const int i = indexOf(x, y);
    if (unknown_[static_cast<std::size_t>(i)] != 0) return;
    unknown_[static_cast<std::size_t>(i)] = 1;
    unknownList_.push_back(i);
}

void PlayField::markUnder(const Placements& a, const Placements& b, int x1, int y1, int x2, int y2) {
    for (const Placements* list : {&a, &b}) {
        for (const Placement& p : *list) {
            const int left = std::max(x1, p.x);
            const int right = std::min({x2, p.x + p.sprite->width - 1, screenWidth - 1});
            const int top = std::max(y1, p.y);
            const int bottom = std::min({y2, p.y + p.sprite->height - 1, screenHeight - 1});
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    if (spritePixel(p, x, y) != 0) markUnknown(x, y);
                }
            }
        }
    }
}

void PlayField::wipeDebris(const GameState& g, const Placements& a, const Placements& b) {
    const auto covered = [&](int x, int y) {
        for (const Placements* list : {&a, &b}) {
            for (const Placement& p : *list) {
                if (!p.ship && spritePixel(p, x, y) != 0) return true;
            }
        }
        return false;
    };
    for (int j = 1; j <= debrisPieces; ++j) {
        for (int k = 0; k <= 3; ++k) {
            const int x = g.shipX + 10 + k * g.debrisDX[at(j)];
            const int y = g.shipY + 2 + k * g.debrisDY[at(j)];
            if (!onScreen(x, y)) continue;
            // A number cell may or may not have been reprinted after the debris went over it.
            if (inNumberCells(x, y) || covered(x, y)) {
                markUnknown(x, y);
            } else {
                background_[static_cast<std::size_t>(indexOf(x, y))] = 0;
            }
        }
    }
}

void PlayField::paintGauges(const GameState& g, bool fuelEdge, bool laserEdge) {
    const auto paint = [&](int top, int value, bool edge, std::uint8_t colour) {
        for (int y = top; y <= top + 4; ++y) {
            for (int x = 60; x < screenWidth; ++x) {
                const bool lit = x == screenWidth - 1 && value == 320 ? edge : x < value;
                background_[static_cast<std::size_t>(indexOf(x, y))] = lit ? colour : 0;
            }
        }
    };
    paint(184, g.fuel, fuelEdge, 2);
    paint(192, g.laser, laserEdge, 1);
}

void PlayField::printNumber(int n, int column, int& cellsPrinted) {
    char text[numberCells + 1];
    const int length = std::snprintf(text, sizeof text, n < 0 ? "%d " : " %d ", n);
    for (int c = 0; c < numberCells; ++c) {
        // Cells past this print keep an earlier, longer one: compare() takes any digit there.
        const Glyph& glyph = glyphFor(static_cast<unsigned char>(c < length ? text[c] : ' '));
        const int left = cellLeft(column + c);
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                background_[static_cast<std::size_t>(indexOf(left + i, j))] =
                    (glyph[at(j)] & (0x80u >> i)) != 0 ? 3 : 0;
            }
        }
    }
    cellsPrinted = length;
}

std::string PlayField::compare(const GameState& g, const Screen& screen, const Placements& live) {
    expected_ = background_;
    for (const Placement& p : live) xorSprite(expected_, p);
    const Screen::Pixels& actual = screen.pixels();
    for (const int i : unknownList_) expected_[static_cast<std::size_t>(i)] = actual[static_cast<std::size_t>(i)];

    for (const auto& [column, printed] :
         {std::pair{scoreColumn, scoreCells_}, std::pair{sectorsColumn, sectorCells_}}) {
        for (int c = printed; c < numberCells; ++c) {
            const int left = cellLeft(column + c);
            // The cell with the sprites taken off, a bit a pixel as glyphs are kept.
            std::array<unsigned, 8> lit{};
            std::array<unsigned, 8> checked{};
            bool plain = true;
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    const auto p = static_cast<std::size_t>(indexOf(left + i, j));
                    if (unknown_[p] != 0) continue;
                    const int under = actual[p] ^ expected_[p] ^ background_[p];
                    plain = plain && (under == 0 || under == 3);
                    lit[at(j)] |= under == 3 ? 0x80u >> i : 0u;
                    checked[at(j)] |= 0x80u >> i;
                }
            }
            bool someGlyph = false;
            for (const char shown : numberGlyphs) {
                const Glyph& glyph = glyphFor(static_cast<unsigned char>(shown));
                bool same = plain;
                for (int j = 0; j < 8 && same; ++j) same = (glyph[at(j)] & checked[at(j)]) == lit[at(j)];
                someGlyph = someGlyph || same;
            }
            if (!someGlyph) return format("text cell at row 1 column %d holds no number glyph", column + c);
            for (int j = 0; j < 8; ++j) {
                std::memcpy(&expected_[static_cast<std::size_t>(indexOf(left, j))],
                            &actual[static_cast<std::size_t>(indexOf(left, j))], 8);
            }
        }
    }

    if (expected_ == actual) return {};
    int first = 0;
    while (expected_[static_cast<std::size_t>(first)] == actual[static_cast<std::size_t>(first)]) ++first;
    int wrong = 0;
    for (int i = first; i < pixelCount; ++i)
        wrong += expected_[static_cast<std::size_t>(i)] != actual[static_cast<std::size_t>(i)];
    const int x = first % screenWidth;
    const int y = first / screenWidth;
    std::string under;
    for (const Placement& p : live) {
        if (spritePixel(p, x, y) != 0 ||
            (x >= p.x && y >= p.y && x < p.x + p.sprite->width && y < p.y + p.sprite->height)) {
            under += format(" %dx%d sprite at %d,%d;", p.sprite->width, p.sprite->height, p.x, p.y);
        }
    }
    return format("pixel %d,%d is %d, expected %d (%d pixels wrong; ship at row %d, score %d, sectors %d;%s)", x, y,
                  actual[static_cast<std::size_t>(first)], expected_[static_cast<std::size_t>(first)], wrong, g.shipY,
                  g.score, g.sectors, under.c_str());
}

}  // namespace quorevan::stress

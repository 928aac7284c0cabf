/*
 * Plays the game at random so that checked frames cover many situations, with a weighted mix of
 * steering and noise. Each frame keyStep spends one step of the current habit and types what it
 * calls for, while keyWanted answers the waits and soundPlays slips in extra keys. frameChecked
 * and gameEnded only tally what was reached, except that frameChecked sets leaving_ once enough
 * frames have run. From then on the keys steer towards the exit: "*" in play, X at the game-over
 * screen.
 */
#include "RandomPlayer.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorevan::stress {

namespace {

constexpr std::size_t queueLimit = 12;  // the player waits for the game to catch up

// Keys that do nothing in play and do not end the game-over screen.
bool isJunk(char c) {
    // Both spellings of the motion keys are listed, digits and letters, since keyFor can send
    // either as a plain character. Space and Return are already ruled out by c > 32.
    constexpr std::string_view meaningful = "*aAxX2468MKHP";
    return c > 32 && c < 127 && meaningful.find(c) == std::string_view::npos;
}

constexpr Motion faster{'6', 'M'};
constexpr Motion slower{'4', 'K'};
constexpr Motion climbs{'8', 'H'};
constexpr Motion sinks{'2', 'P'};

// When found is false, row means nothing; 0 is not a marker for "no threat".
struct Threat {
    int row = 0;
    bool found = false;
};

}  // namespace

RandomPlayer::RandomPlayer(Options options) : CheckedHost(options.logKeys), options_(options), random_(options.seed) {}

KeyText RandomPlayer::junkKey() {
    // Return is held back once leaving_ is set, because at the game-over screen it is the answer
    // for playing on, where X is wanted.
    if (!leaving_ && chance(0.1)) return KeyText::character('\r');
    char c = 0;
    do {
        c = static_cast<char>(between(33, 126));
    } while (!isJunk(c));
    return KeyText::character(c);
}

KeyText RandomPlayer::keyFor(Motion m) {
    const int pick = between(0, 9);
    // Half the keys are digits, four in ten extended keys and one in ten the scan letter as a
    // plain character.
    return pick < 5 ? KeyText::character(m.digit) : pick < 9 ? KeyText::extended(m.scan) : KeyText::character(m.scan);
}

KeyText RandomPlayer::anyKey() {
    const int pick = between(0, 99);
    if (pick < 14) return keyFor(faster);
    if (pick < 28) return keyFor(slower);
    if (pick < 42) return keyFor(climbs);
    if (pick < 56) return keyFor(sinks);
    if (pick < 71) return KeyText::character(' ');
    if (pick < 74) return KeyText::character(chance(0.5) ? 'a' : 'A');
    if (pick < 76) return KeyText::character('*');
    return junkKey();
}

void RandomPlayer::pickHabit() {
    const int pick = between(0, 99);
    if (pick < 78) {
        habit_ = Habit::pilot;
        habitFrames_ = between(30, 300);
        const int speed = between(0, 9);
        // Eight draws in ten aim for 12, one for 6, 8 or 10, and one for 0, 2 or 4.
        targetSpeed_ = speed < 8 ? 12 : speed < 9 ? 2 * between(3, 5) : 2 * between(0, 2);
        // In the other cases the pilot keeps the row of its earlier spell.
        if (chance(0.4)) targetRow_ = between(30, 165);
    } else if (pick < 84) {
        habit_ = Habit::hold;
        habitFrames_ = between(5, 80);
        held_ = anyKey();
        // Holding "*" would end the game at once instead of testing a held key.
        if (held_.is('*')) held_ = KeyText::character(' ');
    } else if (pick < 88) {
        habit_ = Habit::burst;
        habitFrames_ = 1;
    } else if (pick < 91) {
        habit_ = Habit::junk;
        habitFrames_ = between(3, 30);
    } else if (pick < 97) {
        habit_ = Habit::idle;
        habitFrames_ = between(5, 120);
    } else {
        habit_ = Habit::pause;
        habitFrames_ = 1;
    }
}

// Chooses at most one key per call, the most urgent need first: staying off the ground, firing,
// height, then speed. Returns false with key untouched when nothing needs correcting. Rows grow
// downwards, so a positive climb sinks the ship.
bool RandomPlayer::pilotKey(const GameState& g, KeyText& key) {
    const int y = g.shipY;
    const bool landing = g.baseX > 0 && g.baseX < 330 && g.docked == 0;
    int target = landing ? 154 : targetRow_;

    // What is about to reach the ship's rows; a shot clears the way, else it is dodged.
    Threat threat;
    bool ahead = false;
    const auto look = [&](int x, int row, int height) {
        // An x of 0 marks an empty slot.
        if (x == 0) return;
        // A later threat replaces an earlier one, so the ship dodges the last one found.
        if (x >= 36 && x <= 130 && row + height > y - 6 && row < y + 11) threat = {row, true};
        if (x >= 60 && std::abs(row - y - 1) <= 10) ahead = true;
    };
    for (int i = 1; i <= g.orbCount; ++i) look(g.orbX[at(i)], g.orbY[at(i)], 9);
    for (int i = 1; i <= g.cruiserCount; ++i) {
        look(g.cruiserX[at(i)], g.cruiserY[at(i)], 7);
        // A bolt about to arrive, or one that will be fired and arrive in the same frame once
        // the firing line has crept past the left edge.
        const bool arriving = g.boltActive[at(i)] == 1 && g.boltX[at(i)] < 220;
        // With 800 sectors and speed 12, this holds for a cruiser at x from 50 to 97: 4 * 50 + 800
        // reaches 1000, and 97 - 10 - 25 - 10 - 12 is 40.
        const bool instant = g.boltActive[at(i)] == 0 && 4 * g.cruiserX[at(i)] + g.sectors >= 1000 &&
                             g.cruiserX[at(i)] - 10 - (g.sectors + 16) / 32 - 10 - g.speed <= 40;
        const int row = arriving ? g.boltY[at(i)] : g.cruiserY[at(i)] + 4;
        if ((arriving || instant) && std::abs(row - y) < 16) threat = {row, true};
    }
    for (int i = 1; i <= g.satelliteCount; ++i) look(g.satelliteX[at(i)], g.satelliteY[at(i)], 12);
    // Close to the base the landing goes ahead despite threats. Otherwise a threat at row 98 with
    // the ship at 100 gives target 136; at ship row 140 the clamp stops it at 160.
    if (threat.found && !(landing && g.baseX < 80)) target = std::clamp(threat.row < y ? y + 36 : y - 36, 30, 160);

    // Looks three steps ahead, and overrides any dodge: at climb 4 it acts once y passes 156.
    if (y + 3 * g.climb + 6 > 174 && g.climb > -4) {
        key = keyFor(climbs);
        return true;
    }
    if (g.shotActive == 0 && g.laser > 60 && ((ahead && chance(0.9)) || chance(0.03))) {
        key = KeyText::character(' ');
        return true;
    }
    // Drifting inside a band around the target costs nothing; every correction costs fuel.
    const int gap = target - y;
    int climb = 0;
    // The band is wide when level and narrow when moving, so the ship does not hunt around the
    // target. With a gap of 20 it starts to sink at 2 and levels out once the gap is 4 or less.
    if (std::abs(gap) > (g.climb == 0 ? 14 : 4)) {
        climb = gap > 0 ? (gap > 30 ? 4 : 2) : (gap < -30 ? -4 : -2);
        // A ship already moving the right way keeps its rate, even if the gap would call for a
        // faster one.
        if (g.climb != 0 && (g.climb > 0) == (climb > 0) && std::abs(g.climb) <= 4) climb = g.climb;
    }
    if (g.climb < climb) {
        key = keyFor(sinks);
        return true;
    }
    if (g.climb > climb) {
        key = keyFor(climbs);
        return true;
    }
    if (g.speed < targetSpeed_) {
        key = keyFor(faster);
        return true;
    }
    if (g.speed > targetSpeed_) {
        key = keyFor(slower);
        return true;
    }
    return false;
}

void RandomPlayer::keyStep(const GameState& g) {
    ++gameFrames_;
    // Tested before the queue limit, so a full queue cannot delay quitting. Clearing quitAt_ makes
    // a planned quit a single key, while leaving_ repeats it each frame.
    if (leaving_ || (quitAt_ != 0 && gameFrames_ >= quitAt_)) {
        quitAt_ = 0;
        type(KeyText::character('*'));
        return;
    }
    // Frames skipped here do not count against the habit.
    if (program().machine.keyboard.waiting() >= queueLimit) return;
    if (habitFrames_ <= 0) pickHabit();
    --habitFrames_;
    KeyText key;
    switch (habit_) {
        case Habit::pilot:
            if (pilotKey(g, key)) type(key);
            break;
        case Habit::hold: type(held_); break;
        case Habit::burst:
            // The limit is tested only before the burst, so 11 waiting keys can be followed by 8
            // more.
            for (int n = between(2, 8); n > 0; --n) {
                key = anyKey();
                type(key.is('*') ? KeyText::character(' ') : key);
            }
            break;
        case Habit::junk: type(junkKey()); break;
        case Habit::idle: break;
        case Habit::pause: type(KeyText::character(chance(0.5) ? 'a' : 'A')); break;
    }
}

void RandomPlayer::keyWanted(Wait wait) {
    switch (wait) {
        case Wait::startScreens: {
            if (chance(0.25)) type(junkKey());
            const int pick = between(0, 99);
            const char answer = pick < 40 ? 'y' : pick < 60 ? 'Y' : pick < 85 ? 'n' : 'N';
            stats_.greyAnswers += answer == 'n' || answer == 'N';
            type(KeyText::character(answer));
            break;
        }
        case Wait::pause:
            ++stats_.pauses;
            type(anyKey());
            if (chance(0.2)) type(anyKey());
            break;
        case Wait::gameOver:
            if (chance(0.3)) type(junkKey());
            if (leaving_) {
                type(KeyText::character(chance(0.5) ? 'X' : 'x'));
            } else {
                type(KeyText::character('\r'));
            }
            break;
    }
}

void RandomPlayer::soundPlays() {
    // The queue is tested first, so a full one uses up no random draw.
    if (program().machine.keyboard.waiting() >= queueLimit || !chance(0.003)) return;
    ++stats_.keysDuringSound;
    KeyText key = anyKey();
    if (leaving_ && key.is('\r')) key = KeyText::character(' ');
    type(key);
}

void RandomPlayer::gameSetUp(GameState&, Machine&) {
    ++stats_.games;
    gameFrames_ = 0;
    // About one game in seven gets a planned quit; 0 means none.
    quitAt_ = chance(0.15) ? static_cast<std::uint64_t>(between(20, 6000)) : 0;
    // Forces a new habit at the first free key step.
    habitFrames_ = 0;
}

void RandomPlayer::frameChecked(const GameState& before, const GameState& g, const FrameFacts& facts) {
    stats_.hits += static_cast<std::uint64_t>(facts.hits);
    // Counts the change from undocked to docked, so a long stay at the base is one refuel.
    stats_.refuels += before.docked == 0 && g.docked == 1;
    bool cruiser = false;
    bool bolt = false;
    bool satellite = false;
    for (int i = 1; i <= 2; ++i) {
        cruiser = cruiser || g.cruiserX[at(i)] != 0;
        bolt = bolt || g.boltActive[at(i)] == 1;
        satellite = satellite || g.satelliteX[at(i)] != 0;
    }
    stats_.cruiserFrames += cruiser;
    stats_.boltFrames += bolt;
    stats_.satelliteFrames += satellite;
    stats_.baseFrames += g.baseX >= 1 && g.baseX <= 299 && g.baseFresh == 0;
    stats_.shotsOnScreen += g.shotActive == 1;
    stats_.mostSectors = std::max<int>(stats_.mostSectors, g.sectors);
    stats_.mostUnchecked = std::max(stats_.mostUnchecked, uncheckedPixels());
    // The running game is not cut off here; the next keyStep ends it with "*".
    if (frames() >= options_.frames) leaving_ = true;
}

void RandomPlayer::gameEnded(const GameState& g, Ending ending) {
    stats_.mostSectors = std::max<int>(stats_.mostSectors, g.sectors);
    switch (ending) {
        case Ending::fuel: ++stats_.endsByFuel; break;
        case Ending::quit: ++stats_.endsByQuit; break;
        case Ending::hit:
            ++stats_.endsByHit;
            // The fatal hit is added here, apart from the hits frameChecked takes from its facts.
            ++stats_.hits;
            break;
    }
}

}  // namespace quorevan::stress

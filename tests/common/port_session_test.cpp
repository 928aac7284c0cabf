// The port's session as every front end runs it, on a platform of the test's own: the hall of
// fame listed and watched from the menu, choices made in it reaching the devices and the
// settings, the recording of the player's own session kept whole.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/session/PortSession.hpp"
#include "hosts/script/KeyNames.hpp"
#include "support/LiveFakes.hpp"

namespace quorevan::host {
namespace {

using testing::ms;

std::uint64_t hashOf(const Screen::Pixels& pixels) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint8_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

// One player at the window: keys typed at each wait for one, and at set frames of play; what the
// window showed at each wait.
struct Player final : LiveObserver {
    testing::FakePlatform platform;
    testing::FakeSound sound{platform.now};
    LiveHost live{platform, &sound, 20, true};
    testing::NotedDevices devices;
    testing::MemoryHall hall;
    testing::TextSettings sink;
    SettingsKeeper keeper{{}, &sink};
    StringSink file;  // the player's own recording, as --record writes it
    std::unique_ptr<PortSession> port;

    // At each wait for a key, the next of these runs (a key typed, or several things done).
    std::deque<std::function<void()>> atWaits;
    // At the end of a frame of play counted from the last wait.
    std::map<std::int64_t, std::function<void()>> atFrame;
    std::int64_t framesSinceWait = 0;
    std::vector<std::uint64_t> waitPictures;
    std::int64_t frames = 0;
    std::int64_t code = 100;

    Player() {
        platform.changesOnly = true;
        live.observe(this);
        port =
            std::make_unique<PortSession>(live, Choices{}, devices, hall, keeper, PortSession::Setup{"a test", &file});
    }
    ~Player() override { live.observe(nullptr); }

    void type(const std::string& name) {
        const KeyText key = script::keyNamed(name);
        const std::int64_t c = ++code;
        live.keyDown(c, {name, key});
        live.keyUp(c);
    }
    void awaitingKey(std::int64_t) override {
        if (live.screen() != nullptr) waitPictures.push_back(hashOf(live.screen()->pixels()));
        framesSinceWait = 0;
        if (atWaits.empty()) return;
        auto next = std::move(atWaits.front());
        atWaits.pop_front();
        platform.at(ms, std::move(next));
    }
    void frameShown(std::int64_t, int, std::int64_t) override {
        ++frames;
        const auto due = atFrame.find(++framesSinceWait);
        if (due == atFrame.end()) return;
        const auto f = std::move(due->second);
        atFrame.erase(due);
        f();
    }
    void atWait(const std::string& name) {
        atWaits.push_back([this, name] { type(name); });
    }
    // Keys 100 ms apart of the platform's clock (the menu stands the run still).
    void keysNow(std::vector<std::string> names) {
        std::int64_t after = 0;
        for (const std::string& n : names) platform.at(after += 100 * ms, [this, n] { type(n); });
    }
};

// A game ended with `*` after `frames` frames of play, from the colour question on.
void playAGame(Player& p, std::int64_t frames) {
    p.atWait("y");
    p.atWaits.push_back([&p, frames] {
        p.type("space");
        p.atFrame[frames] = [&p] { p.type("*"); };
    });
}

TEST(PortSession, TheMenusHallListsTheGamesKeptAndWatchesOneFromItsOwnLaunch) {
    Player p;
    playAGame(p, 12);
    p.atWait("return");  // another game
    playAGame(p, 30);
    // At the second game over: the menu, its hall of fame, the second row, watched.
    std::vector<MenuHallLine> listed;
    std::optional<PortMenu::Page> offered;
    std::uint64_t playersGameOver = 0;
    std::int64_t framesBeforeWatching = 0;
    p.atWaits.push_back([&] {
        playersGameOver = p.waitPictures.back();
        framesBeforeWatching = p.frames;
        p.type("escape");
        p.keysNow({"down", "down", "down", "down", "down", "down", "down", "down", "return"});
        p.platform.at(1'000 * ms, [&] {
            ASSERT_EQ(p.port->menu().menu().page(), PortMenu::Page::hallOfFame);
            listed = p.port->menu().menu().hall();
            p.keysNow({"down", "return"});
            p.platform.at(20'000 * ms, [&] {
                offered = p.port->menu().menu().page();
                p.type("escape");
            });
        });
    });
    // The kept game played to its end offers the menu over its game-over screen; Esc plays on
    // from there, at the very picture the player's own game ended on.
    std::uint64_t watchedGameOver = 0;
    p.atWaits.push_back([&] {
        watchedGameOver = p.waitPictures.back();
        p.live.quit();
    });
    p.port->run();

    ASSERT_EQ(listed.size(), 2u) << "both games kept are listed";
    EXPECT_EQ(offered, PortMenu::Page::main) << "the menu is offered once the kept game has ended";
    EXPECT_NE(listed[0].line, listed[1].line);
    EXPECT_NE(listed[1].detail.find("SECTORS"), std::string::npos) << listed[1].detail;
    EXPECT_EQ(watchedGameOver, playersGameOver) << "the watched game ends on the player's game-over picture";
    // Watched from its own launch: the first game's frames were played headless, unseen.
    EXPECT_EQ(p.frames - framesBeforeWatching, 30);
    // The player's own recording was closed before the watching began, and holds both games.
    EXPECT_TRUE(p.file.text.starts_with("# recorded by"));
    EXPECT_TRUE(p.file.text.ends_with("\n")) << "whole lines only";
    EXPECT_NE(p.file.text.find("return"), std::string::npos);
    EXPECT_EQ(p.hall.read().index.entries.size(), 2u) << "watching kept no game of its own";
}

TEST(PortSession, AMenuChoiceReachesTheDevicesAndTheSettingsAtOnce) {
    Player p;
    p.atWaits.push_back([&] {
        p.type("escape");
        // Volume up a step, mute, then the scaling.
        p.keysNow({"down", "right", "down", "return", "down", "down", "right", "escape"});
        p.platform.at(1'200 * ms, [&] { p.live.quit(); });
    });
    p.port->run();
    const std::vector<std::string> asked = {"sound 75 clean preview", "choice volume = 75", "sound 75 muted clean",
                                            "choice mute = yes",      "picture pixel",      "choice scaling = pixel"};
    EXPECT_EQ(p.devices.noted, asked);
    EXPECT_NE(p.sink.text.find("\nvolume = 75\n"), std::string::npos) << p.sink.text;
    EXPECT_NE(p.sink.text.find("\nmute = yes\n"), std::string::npos) << p.sink.text;
    EXPECT_NE(p.sink.text.find("\nscaling = pixel\n"), std::string::npos) << p.sink.text;
    // A choice made outside the menu (F11, the page's controls) shows in it, and is kept.
    EXPECT_TRUE(p.port->setChoice("fullscreen", "yes"));
    EXPECT_TRUE(p.port->choices().fullscreen);
    EXPECT_EQ(p.devices.noted.back(), "choice fullscreen = yes");
    EXPECT_FALSE(p.port->setChoice("fullscreen", "sideways"));
    EXPECT_FALSE(p.port->setChoice("no-such-choice", "1"));
}

TEST(PortSession, APadButtonBoundOnTheKeysPageIsUsedAndKept) {
    Player p;
    MenuLayer& menu = p.port->menu();
    menu.menu().openMenu(PortScreen::play);
    for (const char* name : {"down", "down", "down", "down", "down", "down", "return", "return"}) {
        menu.takeKey({name, script::keyNamed(name)});
    }
    ASSERT_EQ(menu.menu().page(), PortMenu::Page::keys);
    p.port->padButton(0, PadButton::x, true);
    p.port->padButton(0, PadButton::x, false);
    EXPECT_NE(p.sink.text.find("\npad.play.x = right\n"), std::string::npos) << p.sink.text;
    EXPECT_EQ(p.port->choices().padMap.keyFor(PadScreen::play, PadButton::x), script::keyNamed("right"));
}

// Another window (another tab) changed the settings since they were read: a choice made here is
// made to them as they are kept now, and theirs stays.
TEST(PortSession, AChoiceIsMadeToTheSettingsAsTheyAreKeptNow) {
    Player p;
    p.sink.text = "speaker = pc\n";
    p.keeper.choiceChanged("volume", "30");
    EXPECT_NE(p.sink.text.find("\nvolume = 30\n"), std::string::npos) << p.sink.text;
    EXPECT_NE(p.sink.text.find("\nspeaker = pc\n"), std::string::npos) << p.sink.text;
    EXPECT_EQ(p.keeper.settings().get("speaker"), "pc") << "the keeper holds what was written";
}

// A hall whose index cannot be read lists nothing, its page says why, and the devices hear it
// once however often the page is opened.
TEST(PortSession, AHallThatCannotBeReadIsToldOnceToTheDevices) {
    Player p;
    p.hall.storage.texts[std::string(fame::indexName)] =
        "# quorevan hall of fame, version 1\n5 1 colour yesterday 1 games/a.txt R\n";
    MenuLayer& menu = p.port->menu();
    menu.menu().openMenu(PortScreen::gameOver);
    for (int look = 0; look < 2; ++look) {
        while (menu.menu().item() != "HALL OF FAME") menu.takeKey({"down", script::keyNamed("down")});
        menu.takeKey({"return", script::keyNamed("return")});
        ASSERT_EQ(menu.menu().page(), PortMenu::Page::hallOfFame);
        EXPECT_TRUE(menu.menu().hall().empty());
        menu.takeKey({"escape", script::keyNamed("escape")});
    }
    ASSERT_EQ(p.devices.warnings.size(), 1u);
    EXPECT_NE(p.devices.warnings[0].find("damaged"), std::string::npos) << p.devices.warnings[0];
}

TEST(PortSession, ANewPlaceInTheHallIsToldOverThePicture) {
    Player p;
    playAGame(p, 5);
    std::string told;
    p.atWaits.push_back([&] {
        told = p.port->notices().shown();
        p.live.quit();
    });
    p.port->run();
    EXPECT_EQ(told, "NEW ENTRY: NUMBER 1");
}

}  // namespace
}  // namespace quorevan::host

// The desktop host with a gamepad: SDL's dummy display and a virtual joystick, the host's own
// event handling, and the keys that reach the game's keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/keys/Typematic.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopHost.hpp"
#include "hosts/desktop/Gamepads.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/script/KeyNames.hpp"
#include "support/LiveFakes.hpp"

namespace quorevan::desktop {
namespace {

class DesktopPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy display's window never has the keyboard; the pad must still be heard.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_ = std::make_unique<Video>(WindowSetup{host::Scaling::sharp, 1, std::nullopt, false});
        host_ = std::make_unique<DesktopHost>(*video_, nullptr, 20, false, nullptr);
        program_ = std::make_unique<Program>(host_->live(), pcTypeAheadKeys);
        host_->live().attach(program_->machine);
        // The pads go through the port's session, its menu first.
        session_ = std::make_unique<host::PortSession>(host_->live(), host::Choices{}, devices_, hall_, keeper_,
                                                       host::PortSession::Setup{"a test"});
        host_->attachSession(session_.get());
        pads_ = std::make_unique<Gamepads>();
        ASSERT_TRUE(pads_->available()) << SDL_GetError();
        host_->attachGamepads(*pads_);
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        step();
        ASSERT_EQ(pads_->connected(), 1);
    }
    void TearDown() override {
        if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
        pads_.reset();
        host_->attachSession(nullptr);
        session_.reset();
        program_.reset();
        host_.reset();
        video_.reset();
        SDL_Quit();
    }

    // The host looks at its events, as before every key step of play.
    void step() {
        SDL_JoystickUpdate();
        host_->live().beforeKeyStep(program_->game);
    }
    void button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
        step();
    }
    std::vector<KeyText> typed() {
        std::vector<KeyText> keys;
        for (KeyText k = program_->machine.keyboard.inkey(); !k.empty(); k = program_->machine.keyboard.inkey()) {
            keys.push_back(k);
        }
        return keys;
    }
    // Steps the host until it has looked at its events once the repeat `n` (0 the first) of
    // a key pressed by `pressedAt` is due by the host's own clock.
    void stepPast(std::int64_t pressedAt, int n) {
        const std::int64_t due = host::Typematic::repeatTime(pressedAt, n);
        for (;;) {
            const std::int64_t before = steadyNanoseconds();
            step();
            if (before >= due) return;
            SDL_Delay(5);
        }
    }

    testing::NotedDevices devices_;
    testing::MemoryHall hall_;
    host::SettingsKeeper keeper_{{}, nullptr};
    std::unique_ptr<Video> video_;
    std::unique_ptr<DesktopHost> host_;
    std::unique_ptr<host::PortSession> session_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<Gamepads> pads_;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(DesktopPadTest, EachScreenReadsItsButtons) {
    // Before a game, with the text cursor where the title leaves it: the colour question.
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_A, false);
    button(SDL_CONTROLLER_BUTTON_B, true);
    button(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(typed(), (std::vector<KeyText>{script::keyNamed("y"), script::keyNamed("n")}));

    host_->live().gameBegins(program_->game);
    for (const auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}) {
        button(b, true);
        button(b, false);
    }
    EXPECT_EQ(typed(), (std::vector<KeyText>{script::keyNamed("space"), script::keyNamed("a"), script::keyNamed("*")}));

    host_->live().gameEnds(program_->game);
    button(SDL_CONTROLLER_BUTTON_START, true);
    button(SDL_CONTROLLER_BUTTON_START, false);
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(typed(), (std::vector<KeyText>{script::keyNamed("return"), script::keyNamed("x")}));
}

TEST_F(DesktopPadTest, AHeldDirectionRepeatsAsAHeldKeyUntilReleasedOrUnplugged) {
    host_->live().gameBegins(program_->game);
    const KeyText up = script::keyNamed("up");
    // The host's clock runs from the steady clock and stamps a press when it sees it: by the
    // time button() returns.
    button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    std::int64_t pressedAt = steadyNanoseconds();
    EXPECT_EQ(typed(), std::vector<KeyText>{up});
    stepPast(pressedAt, 2);
    // At least the first three repeats, all the same key.
    const std::vector<KeyText> repeated = typed();
    ASSERT_GE(repeated.size(), 3u);
    for (const KeyText& k : repeated) EXPECT_EQ(k, up);

    button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    typed();
    stepPast(steadyNanoseconds() - host::Typematic::delayNanoseconds, 2);
    EXPECT_TRUE(typed().empty()) << "no repeat after the release";

    // The stick's direction repeats the same way; its pad unplugged, it stops.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 32767), 0);
    step();
    pressedAt = steadyNanoseconds();
    EXPECT_EQ(typed(), std::vector<KeyText>{script::keyNamed("right")});
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
        }
    }
    step();
    EXPECT_EQ(pads_->connected(), 0);
    stepPast(pressedAt, 2);
    EXPECT_TRUE(typed().empty()) << "no repeat from a pad that is gone";
}

// The pad reaches the port's menu: Guide, or Start held, opens it; the D-pad moves in it, A
// picks, B goes back; Start tapped is still the game's pause.
TEST_F(DesktopPadTest, GuideOrStartHeldOpensTheMenuAndThePadMovesInIt) {
    host_->live().gameBegins(program_->game);
    const host::PortMenu& menu = session_->menu().menu();
    const auto press = [&](SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
        SDL_JoystickUpdate();
        host_->poll();
    };
    const auto tap = [&](SDL_GameControllerButton b) {
        press(b, true);
        press(b, false);
    };

    tap(SDL_CONTROLLER_BUTTON_GUIDE);
    EXPECT_EQ(menu.page(), host::PortMenu::Page::main);
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(menu.item(), "VOLUME");
    tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(menu.choices().volume, host::Choices{}.volume + host::PortMenu::volumeStep);
    ASSERT_FALSE(devices_.noted.empty());
    EXPECT_EQ(devices_.noted.front(), "sound 75 clean preview");
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(menu.page());
    EXPECT_TRUE(typed().empty()) << "nothing of the menu's reached the game";

    // Start held: the menu opens once it has been held for the hold's time of the run, and
    // the game never hears of it.
    press(SDL_CONTROLLER_BUTTON_START, true);
    const std::int64_t pressedAt = host_->live().runNanoseconds();
    std::int64_t openedAt = -1;
    while (openedAt < 0 && host_->live().runNanoseconds() - pressedAt < 4 * host::PortMenu::startHoldNanoseconds) {
        SDL_Delay(10);
        const std::int64_t now = host_->live().runNanoseconds();
        session_->menu().tick(now);
        if (menu.page()) openedAt = now;
    }
    ASSERT_GE(openedAt, 0) << "Start held never opened the menu";
    EXPECT_GE(openedAt - pressedAt, host::PortMenu::startHoldNanoseconds);
    EXPECT_EQ(menu.page(), host::PortMenu::Page::main);
    press(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(menu.page(), host::PortMenu::Page::main) << "letting go of Start leaves the menu up";
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(menu.page());
    EXPECT_TRUE(typed().empty());

    // Start tapped pauses the game, as before.
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(typed(), std::vector<KeyText>{script::keyNamed("a")});
    EXPECT_FALSE(menu.page());
}

}  // namespace
}  // namespace quorevan::desktop

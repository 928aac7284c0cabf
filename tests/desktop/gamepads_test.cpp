// Gamepads through SDL's GameController API, driven by SDL's virtual joysticks.
#include "hosts/desktop/Gamepads.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "hosts/script/KeyNames.hpp"

namespace quorevan::desktop {
namespace {

using host::PadButton;
using host::PadKey;
using host::PadScreen;

// SDL for the controllers alone; no display needed.
class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        pads_.emplace();
        ASSERT_TRUE(pads_->available()) << SDL_GetError();
    }
    void TearDown() override {
        for (SDL_Joystick* j : joysticks_) SDL_JoystickClose(j);
        pads_.reset();
        SDL_Quit();
    }

    // A pad plugged in: a virtual joystick with a controller's buttons and axes.
    SDL_Joystick* plugIn() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        joysticks_.push_back(joystick);
        return joystick;
    }
    void unplug(SDL_Joystick* joystick) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        std::erase(joysticks_, joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
            }
        }
    }

    // Every pad event the queue holds now.
    std::vector<PadEvent> events() {
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        std::vector<PadEvent> out;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (auto pad = pads_->handle(event)) out.push_back(*pad);
        }
        return out;
    }
    // The keys the events type on `screen` by the default map, each pad a Gamepad of its own.
    std::vector<PadKey> keysOf(const std::vector<PadEvent>& events, PadScreen screen) {
        std::vector<PadKey> out;
        for (const PadEvent& e : events) {
            std::vector<PadKey> more;
            if (e.kind == PadEvent::Kind::button) more = typing_[e.pad].button(e.button, e.down, screen, map_);
            if (e.kind == PadEvent::Kind::stick) more = typing_[e.pad].stick(e.x, e.y, screen, map_);
            if (e.kind == PadEvent::Kind::gone) typing_.erase(e.pad);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    std::vector<PadKey> keys(PadScreen screen) { return keysOf(events(), screen); }

    host::PadMap map_ = host::defaultPadMap();
    std::map<int, host::Gamepad> typing_;
    std::optional<Gamepads> pads_;
    std::vector<SDL_Joystick*> joysticks_;
};

PadKey down(PadButton button, std::string_view key) {
    const KeyText text = script::keyNamed(key);
    return {true, static_cast<std::int64_t>(button), text.empty() ? std::nullopt : std::optional<KeyText>(text)};
}
PadKey up(PadButton button) { return {false, static_cast<std::int64_t>(button), std::nullopt}; }

TEST_F(GamepadsTest, ButtonsTypeEachScreensKeys) {
    SDL_Joystick* pad = plugIn();
    const auto added = events();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, PadEvent::Kind::added);
    EXPECT_EQ(pads_->connected(), 1);

    struct Case {
        PadScreen screen;
        SDL_GameControllerButton button;
        const char* key;  // "" for none
    };
    const Case cases[] = {
        {PadScreen::question, SDL_CONTROLLER_BUTTON_A, "y"},
        {PadScreen::question, SDL_CONTROLLER_BUTTON_B, "n"},
        {PadScreen::instructions, SDL_CONTROLLER_BUTTON_Y, "space"},
        {PadScreen::instructions, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "space"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_A, "space"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_START, "a"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_BACK, "*"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
        {PadScreen::play, SDL_CONTROLLER_BUTTON_B, ""},
        {PadScreen::gameOver, SDL_CONTROLLER_BUTTON_A, "return"},
        {PadScreen::gameOver, SDL_CONTROLLER_BUTTON_START, "return"},
        {PadScreen::gameOver, SDL_CONTROLLER_BUTTON_B, "x"},
        {PadScreen::gameOver, SDL_CONTROLLER_BUTTON_BACK, "x"},
    };
    for (const Case& c : cases) {
        const auto button = static_cast<PadButton>(c.button);
        SCOPED_TRACE(std::string(host::padScreenName(c.screen)) + "." + std::string(host::padButtonName(button)));
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.button, 1), 0) << SDL_GetError();
        EXPECT_EQ(keys(c.screen), std::vector<PadKey>{down(button, c.key)});
        ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.button, 0), 0);
        EXPECT_EQ(keys(c.screen), std::vector<PadKey>{up(button)});
    }
}

TEST_F(GamepadsTest, LeftStickIsTheDpad) {
    SDL_Joystick* pad = plugIn();
    events();
    const std::int64_t stickRight = 100 + static_cast<std::int64_t>(PadButton::right);
    const std::int64_t stickUp = 100 + static_cast<std::int64_t>(PadButton::up);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000), 0) << SDL_GetError();
    EXPECT_EQ(keys(PadScreen::play), (std::vector<PadKey>{{true, stickRight, script::keyNamed("right")}}));
    // The right stick is no direction.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768), 0);
    EXPECT_EQ(keys(PadScreen::play), std::vector<PadKey>{});
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768), 0);
    EXPECT_EQ(keys(PadScreen::play),
              (std::vector<PadKey>{{false, stickRight, std::nullopt}, {true, stickUp, script::keyNamed("up")}}));
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0), 0);
    EXPECT_EQ(keys(PadScreen::play), (std::vector<PadKey>{{false, stickUp, std::nullopt}}));
}

TEST_F(GamepadsTest, PadsComeAndGoWhileTheGameRuns) {
    SDL_Joystick* first = plugIn();
    SDL_Joystick* second = plugIn();
    const auto added = events();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_NE(added[0].pad, added[1].pad) << "each pad holds its keys apart";
    EXPECT_EQ(pads_->connected(), 2);

    // A button held as its pad goes: the pad is gone, and so is everything it held.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, 1), 0);
    EXPECT_EQ(keys(PadScreen::play), std::vector<PadKey>{down(PadButton::up, "up")});
    unplug(first);
    // SDL may let go of the held button first; the pad's going comes last.
    const auto gone = events();
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.back().kind, PadEvent::Kind::gone);
    EXPECT_EQ(gone.back().pad, added[0].pad);
    for (std::size_t i = 0; i + 1 < gone.size(); ++i) {
        EXPECT_EQ(keysOf({gone[i]}, PadScreen::play), std::vector<PadKey>{up(PadButton::up)});
    }
    EXPECT_EQ(pads_->connected(), 1);

    // The other pad plays on, and a pad plugged in again is taken up at once.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1), 0);
    EXPECT_EQ(keys(PadScreen::play), std::vector<PadKey>{down(PadButton::a, "space")});
    SDL_Joystick* again = plugIn();
    ASSERT_EQ(events().size(), 1u);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(again, SDL_CONTROLLER_BUTTON_BACK, 1), 0);
    EXPECT_EQ(keys(PadScreen::play), std::vector<PadKey>{down(PadButton::back, "*")});
    EXPECT_EQ(pads_->connected(), 2);
}

}  // namespace
}  // namespace quorevan::desktop

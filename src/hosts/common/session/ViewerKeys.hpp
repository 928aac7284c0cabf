#pragma once

#include "hosts/common/live/PortLayer.hpp"
#include "hosts/common/session/Session.hpp"

namespace quorevan::host {

// While a script plays, the player's keys are the viewer's, and none reaches the game: right
// (held) plays eight times as fast, left winds back ten seconds, space holds or goes on, Return
// takes over.
class ViewerKeys final : public PortLayer {
public:
    explicit ViewerKeys(SessionHost& session) : session_(session) {}

    bool takeKey(const KeyPress& press) override {
        if (!session_.watching()) return false;
        if (press.name == "right") session_.setFast(true);
        if (press.name == "left") session_.windBack();
        if (press.name == "space") session_.toggleHold();
        if (press.name == "return") session_.takeOver();
        return true;
    }
    void keyReleased(const KeyPress& press) override {
        if (press.name == "right") session_.setFast(false);
    }
    bool keepsKeys() const override { return session_.watching(); }

private:
    SessionHost& session_;
};

}  // namespace quorevan::host

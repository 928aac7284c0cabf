#pragma once

#include "platform/KeyText.hpp"

namespace quorevan::host {

// The PC's keys that type no character of their own text: what a host's key names map onto.
enum class PcKey {
    enter,
    escape,
    backspace,
    tab,
    home,
    up,
    pageUp,
    left,
    right,
    end,
    down,
    pageDown,
    insert,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10
};

// The key text the PC's keyboard gave for the key: a control character, or for the cursor
// block and the function keys a zero and the scan code's letter.
KeyText pcKeyText(PcKey key);

}  // namespace quorevan::host

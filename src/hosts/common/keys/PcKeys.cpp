/*
 * Maps the PC's special keys to key texts, by a table for the named keys and by arithmetic for the
 * function keys.
 */
#include "hosts/common/keys/PcKeys.hpp"

namespace quorevan::host {

KeyText pcKeyText(PcKey key) {
    switch (key) {
        case PcKey::enter: return KeyText::character('\r');
        case PcKey::escape: return KeyText::character(27);
        case PcKey::backspace: return KeyText::character(8);
        case PcKey::tab: return KeyText::character(9);
        case PcKey::home: return KeyText::extended('G');
        case PcKey::up: return KeyText::extended('H');
        case PcKey::pageUp: return KeyText::extended('I');
        case PcKey::left: return KeyText::extended('K');
        case PcKey::right: return KeyText::extended('M');
        case PcKey::end: return KeyText::extended('O');
        case PcKey::down: return KeyText::extended('P');
        case PcKey::pageDown: return KeyText::extended('Q');
        case PcKey::insert: return KeyText::extended('R');
        case PcKey::del: return KeyText::extended('S');
        // Only F1 to F10 get here, and they must stay consecutive in PcKey: F10 is 59 + 9 = 68,
        // "D". A key added to the enum needs a case of its own above.
        default: break;
    }
    // F1 is scan code 59, ";", and the rest follow it.
    return KeyText::extended(static_cast<char>(';' + (static_cast<int>(key) - static_cast<int>(PcKey::f1))));
}

}  // namespace quorevan::host

/*
 * Keeps the player's bindings in one table per screen, where the pressed key's text gives the slot
 * directly. A slot tells three cases apart: not bound, bound to a key, and bound to none, which is
 * stored as an empty text. Empty key texts have no slot and are turned away before the table is
 * reached.
 */
#include "hosts/common/keys/KeyBindings.hpp"

#include "hosts/common/keys/PcKeys.hpp"

namespace quorevan::host {

// Needs a key that is not empty. The unsigned cast keeps characters above 127 from becoming
// negative: 'a' is slot 97, the extended 'H' (cursor up) is 256 + 72 = 328.
std::size_t KeyBindings::slotOf(KeyText key) {
    const auto code = static_cast<unsigned char>(key.last());
    return key.length == 1 ? code : 256u + code;
}

// The inverse of slotOf(): 328 gives back the extended code 72.
KeyText KeyBindings::keyOfSlot(std::size_t slot) {
    const auto code = static_cast<char>(slot & 255u);
    return slot < 256 ? KeyText::character(code) : KeyText::extended(code);
}

std::optional<KeyText> KeyBindings::gameKey(PadScreen screen, KeyText pressed) const {
    if (pressed.empty()) return std::nullopt;
    const Slot& slot = slots_[static_cast<std::size_t>(screen)][slotOf(pressed)];
    if (!slot.bound) return pressed;
    if (slot.to.empty()) return std::nullopt;
    return slot.to;
}

void KeyBindings::bind(PadScreen screen, KeyText pressed, std::optional<KeyText> to) {
    if (pressed.empty()) return;
    slots_[static_cast<std::size_t>(screen)][slotOf(pressed)] = Slot{true, to.value_or(KeyText::none())};
}

// The whole slot is reset, its target too, because the comparison of two KeyBindings looks at
// every field.
void KeyBindings::unbind(PadScreen screen, KeyText pressed) {
    if (pressed.empty()) return;
    slots_[static_cast<std::size_t>(screen)][slotOf(pressed)] = Slot{};
}

bool KeyBindings::bound(PadScreen screen, KeyText pressed) const {
    return !pressed.empty() && slots_[static_cast<std::size_t>(screen)][slotOf(pressed)].bound;
}

std::vector<KeyBindings::Binding> KeyBindings::all() const {
    std::vector<Binding> list;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        for (std::size_t k = 0; k < slots; ++k) {
            const Slot& slot = slots_[s][k];
            if (!slot.bound) continue;
            list.push_back({static_cast<PadScreen>(s), keyOfSlot(k),
                            slot.to.empty() ? std::nullopt : std::optional<KeyText>(slot.to)});
        }
    }
    return list;
}

bool portKeepsKey(KeyText key) { return key == pcKeyText(PcKey::escape) || key == pcKeyText(PcKey::f1); }

}  // namespace quorevan::host

#include "platform/Keyboard.hpp"

namespace quorevan {

bool Keyboard::type(KeyText key) {
    if (key.empty()) return true;
    if (limit_ != 0 && waiting() >= limit_) return false;
    // Keys already read are dropped before the store would grow, so a key that always
    // waits ahead of the game (a held key's repeats) never makes it grow.
    if (head_ > 0 && keys_.size() == keys_.capacity()) {
        keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    keys_.push_back(key);
    return true;
}

KeyText Keyboard::inkey() {
#if QUOREVAN_COUNT_WORK
    ++reads_;
#endif
    if (head_ == keys_.size()) return KeyText::none();
    const KeyText key = keys_[head_++];
    if (head_ == keys_.size()) {
        keys_.clear();
        head_ = 0;
    }
    if (observer_ != nullptr) observer_->keyRead(key);
    return key;
}

}  // namespace quorevan

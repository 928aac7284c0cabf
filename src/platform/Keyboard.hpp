#pragma once

#include <cstddef>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan {

// The keys typed and not yet read, oldest first; the host types into it.
class Keyboard {
public:
    // 0 means no limit: a scripted run keeps every key it releases.
    explicit Keyboard(std::size_t typeAhead = 0) : limit_(typeAhead) {}

    // False when the type-ahead buffer is full and the key is lost, as on the PC.
    bool type(KeyText key);
    KeyText inkey();
    std::size_t waiting() const { return keys_.size() - head_; }
    void reserve(std::size_t keys) { keys_.reserve(keys); }

private:
    std::vector<KeyText> keys_;
    std::size_t head_ = 0;
    std::size_t limit_;
};

}  // namespace quorevan

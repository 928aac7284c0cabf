#pragma once

#include <cstddef>
#include <vector>

#include "platform/KeyText.hpp"
#include "platform/WorkCount.hpp"

namespace quorevan {

// Told of every key the game takes from the queue, empty reads not included. A host that
// records a session listens here: a key counts when it is read, not when it is typed.
class KeyReadObserver {
public:
    virtual void keyRead(const KeyText& key) = 0;

protected:
    ~KeyReadObserver() = default;
};

// The PC's keyboard buffer held 15 keys: a player typing ahead meets that limit.
inline constexpr std::size_t pcTypeAheadKeys = 15;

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
    // A watched script types past the type-ahead limit; the player's own keys meet it again.
    void limitTypeAhead(std::size_t keys) { limit_ = keys; }
    std::size_t typeAheadLimit() const { return limit_; }
#if QUOREVAN_COUNT_WORK
    std::uint64_t reads() const { return reads_; }
#endif
    // Null to stop listening. The observer must not type into this keyboard.
    void observeReads(KeyReadObserver* observer) { observer_ = observer; }

private:
    std::vector<KeyText> keys_;
    std::size_t head_ = 0;
    std::size_t limit_;
    KeyReadObserver* observer_ = nullptr;
#if QUOREVAN_COUNT_WORK
    std::uint64_t reads_ = 0;
#endif
};

}  // namespace quorevan

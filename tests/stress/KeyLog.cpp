#include "KeyLog.hpp"

#include "hosts/script/KeyNames.hpp"

namespace quorevan::stress {

void KeyLog::beginLine(std::uint64_t atFrame) {
    // A line that got no key says nothing; reuse it.
    if (!lines_.empty() && lines_.back().firstKey == keys_.size()) {
        lines_.back().atFrame = atFrame;
        return;
    }
    lines_.push_back({atFrame, keys_.size()});
}

void KeyLog::add(const KeyText& key) { keys_.push_back(key); }

std::string KeyLog::script(std::string_view heading) const {
    std::string text;
    for (std::size_t at = 0; at < heading.size();) {
        std::size_t end = heading.find('\n', at);
        if (end == std::string_view::npos) end = heading.size();
        text += "# ";
        text += heading.substr(at, end - at);
        text += '\n';
        at = end + 1;
    }
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const std::size_t first = lines_[l].firstKey;
        const std::size_t last = l + 1 < lines_.size() ? lines_[l + 1].firstKey : keys_.size();
        if (first == last) continue;
        text += "at ";
        text += std::to_string(lines_[l].atFrame);
        for (std::size_t k = first; k < last; ++k) {
            text += ' ';
            text += script::nameOfKey(keys_[k]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace quorevan::stress

#include "hosts/script/ScriptSource.hpp"

namespace quorevan::script {

HeldScript::HeldScript(Script script) : script_(std::move(script)) {
    for (const ScriptLine& line : script_.lines) keys_ += line.keys.size();
}

LineSource& HeldScript::fromStart() {
    lines_.emplace(script_);
    return *lines_;
}

bool HeldScript::Lines::next(ScriptLine& line) {
    if (next_ >= script_.lines.size()) return false;
    const ScriptLine& from = script_.lines[next_++];
    line.lineNumber = from.lineNumber;
    line.atFrame = from.atFrame;
    line.keys.assign(from.keys.begin(), from.keys.end());
    return true;
}

std::variant<std::unique_ptr<ScriptText>, ScriptError> ScriptText::check(std::string text) {
    std::unique_ptr<ScriptText> script(new ScriptText(std::move(text)));
    ScriptReader reader(script->text_);
    ScriptLine line;
    while (reader.next(line)) {
    }
    if (const ScriptError* error = reader.failure()) return *error;
    script->keys_ = reader.keysRead();
    return script;
}

LineSource& ScriptText::fromStart() {
    reader_.emplace(text_);
    return *reader_;
}

}  // namespace quorevan::script

/*
 * Loads a whole script into memory, from standard input or a file opened in binary mode, and
 * parses it in one go. Failures to read and bad lines both come back as a finished message.
 */
#include "hosts/script/ScriptFile.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace quorevan::script {

std::variant<Script, std::string> loadScript(const std::string& path) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::error_code error;
        // Asked first, since some systems let a folder be opened and fail only on reading. If the
        // query itself fails, opening the file decides.
        if (std::filesystem::is_directory(path, error)) return "cannot read script '" + path + "': it is a folder";
        std::ifstream in(path, std::ios::binary);
        if (!in) return "cannot read script '" + path + "': " + std::strerror(errno);
        std::ostringstream read;
        read << in.rdbuf();
        if (in.bad()) return "cannot read script '" + path + "'";
        text = read.str();
    }
    auto parsed = parseScript(text);
    if (const auto* bad = std::get_if<ScriptError>(&parsed)) {
        return path + ":" + std::to_string(bad->lineNumber) + ": " + bad->message;
    }
    return std::move(std::get<Script>(parsed));
}

}  // namespace quorevan::script

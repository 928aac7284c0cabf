#include "hosts/replay/Batch.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <variant>

#include "hosts/replay/Verify.hpp"
#include "hosts/script/Printable.hpp"
#include "hosts/script/ScriptFile.hpp"

namespace quorevan::replay {

namespace {

// Stands for the script before the first file is given: it has no line.
class NoLines final : public script::LineSource {
public:
    bool next(script::ScriptLine&) override { return false; }
};

NoLines noLines;

}  // namespace

Verifier::Verifier(std::uint64_t lastFrame) : host_(noLines, ReplayHost::Options{lastFrame, {}, {}, true}) {
    host_.onGameEnd([this](const GameState& g) {
        lines_ += prefix_;
        lines_ += verifyLine(host_.games(), g);
        ++ended_;
    });
}

Verdict Verifier::verify(const std::string& path) {
    Verdict verdict;
    prefix_ = script::printable(path) + ": ";
    if (path == "-") {
        // A batch's standard input holds the names, or is where its lines go.
        verdict.lines = prefix_ + "cannot read script '-': standard input is not a script here\n";
        return verdict;
    }
    auto opened = script::ScriptFile::open(path);
    if (auto* why = std::get_if<std::string>(&opened)) {
        verdict.lines = prefix_ + script::printable(*why) + "\n";
        return verdict;
    }
    script::ScriptFile& file = *std::get<std::unique_ptr<script::ScriptFile>>(opened);
    lines_.clear();
    ended_ = 0;
    host_.restart(file.fromStart());
    program_.emplace(host_);
    host_.play(*program_);
    verdict.lines = std::move(lines_);
    lines_ = std::string();
    verdict.whole = true;
    verdict.games = ended_;
    verdict.blindReads = program_->machine.screen.readsWhileBlind();
    return verdict;
}

std::vector<Verdict> verifyAll(const std::vector<std::string>& paths, std::uint64_t lastFrame, unsigned jobs) {
    std::vector<Verdict> verdicts(paths.size());
    const auto work = [&](std::atomic<std::size_t>& next) {
        Verifier verifier(lastFrame);
        for (std::size_t i = next++; i < paths.size(); i = next++) verdicts[i] = verifier.verify(paths[i]);
    };
    std::atomic<std::size_t> next{0};
    jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), paths.size()));
    std::vector<std::thread> threads;
    try {
        for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(work, std::ref(next));
    } catch (const std::system_error&) {
        // No more threads to be had (or none at all where there are none): fewer do it all.
    }
    if (jobs > 0) work(next);
    for (std::thread& t : threads) t.join();
    return verdicts;
}

}  // namespace quorevan::replay

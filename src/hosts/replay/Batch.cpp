#include "hosts/replay/Batch.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <variant>

#include "hosts/common/files/Files.hpp"
#include "hosts/common/session/ScriptFile.hpp"
#include "hosts/replay/Verify.hpp"
#include "hosts/script/Printable.hpp"

namespace quorevan::replay {

namespace {

// Stands for the script before the first file is given: it has no line.
class NoLines final : public script::LineSource {
public:
    bool next(script::ScriptLine&) override { return false; }
};

NoLines noLines;

// Larger scripts are read as they play rather than held.
constexpr std::size_t heldScriptBytes = std::size_t{16} << 20;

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
    const auto cannot = [&](const std::string& why) {
        verdict.lines = prefix_ + script::printable(why) + "\n";
        return verdict;
    };
    if (path == "-") {
        // A batch's standard input holds the names, or is where its lines go.
        return cannot("cannot read script '-': standard input is not a script here");
    }
    // A plain file of a usual size is held whole and read once, checked as it plays and to its
    // end after: the same verdict as checking it through before, in one pass. Anything else is
    // read as the runner alone reads it.
    const files::SmallFile held = files::readSmallFile(path, heldScriptBytes);
    if (!held.missing && !held.error) {
        script::ScriptReader reader{std::string_view(held.contents)};
        std::optional<script::ScriptError> bad;
        try {
            play(reader);
        } catch (const script::ScriptFailed& failed) {
            bad = failed.error;
        }
        script::ScriptLine line;
        while (!bad && reader.next(line)) {
        }
        if (!bad && reader.failure() != nullptr) bad = *reader.failure();
        if (bad) return cannot(script::describeError(*bad, path));
    } else {
        auto opened = host::ScriptFile::open(path);
        if (auto* why = std::get_if<std::string>(&opened)) return cannot(*why);
        play(std::get<std::unique_ptr<host::ScriptFile>>(opened)->fromStart());
    }
    verdict.lines = std::move(lines_);
    lines_ = std::string();
    verdict.whole = true;
    verdict.games = ended_;
    verdict.blindReads = program_->machine.screen.readsWhileBlind();
    return verdict;
}

void Verifier::play(script::LineSource& lines) {
    lines_.clear();
    ended_ = 0;
    host_.restart(lines);
    host_.offerKeptImages(images_.get());
    program_.emplace(host_);
    host_.play(*program_);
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

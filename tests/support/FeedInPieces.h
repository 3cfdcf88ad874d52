// A text fed to a streaming converter in pieces, the way the command line's chunk loop feeds it.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace kakuren::test {

// Feeds text to convert in pieces that end at the offsets in cuts (rising, within text) and
// at its end. Each call is handed what earlier calls left unconsumed followed by the next
// piece, and whether it is the last; convert(pending, final) answers how many units of pending
// it consumed, or nothing to stop the stream there. Returns what was left unconsumed.
template <typename String, typename Convert>
String FeedInPieces(const String& text, const std::vector<std::size_t>& cuts, Convert&& convert) {
    String pending;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const bool final = k == cuts.size();
        const std::size_t to = final ? text.size() : cuts[k];
        pending += text.substr(from, to - from);
        from = to;
        const std::optional<std::size_t> consumed = convert(std::as_const(pending), final);
        if (!consumed) break;
        pending.erase(0, *consumed);
    }
    return pending;
}

}  // namespace kakuren::test

// Feeds arbitrary bytes to the RETR line splitter as a server's reply: once whole, and
// twice in pieces whose sizes come from the input, the second time from its own bytes, so
// that empty pieces and long lines across many pieces come too. Each way must give what a
// plain decoding of the whole reply gives, and finish on the piece that holds the byte
// that settles the end line, not before. Until then what was written is the message so far,
// held back only by a "." that begins a line: the splitter keeps no line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/pop3_message_reader_internal.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

// The message of a whole reply, line by line: the status line dropped, a lone CR's line
// followed by one free of the dot rules. `settledAt` becomes the index of the byte that
// settles the end line, or kNoEnd. Without an end line, the unfinished last line is added
// as far as it is known: a "." under the dot rules that could still be the end is not.
std::string plainDecoding(const std::string& reply, std::size_t& settledAt) {
    settledAt = kNoEnd;
    std::string message;
    bool statusLine = true, dotRules = true;
    std::size_t at = 0;
    for (;;) {
        const std::size_t stop = reply.find_first_of("\r\n", at);
        const bool unfinished = stop == std::string::npos || (reply[stop] == '\r' && stop + 1 == reply.size());
        std::string line = reply.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
        if (statusLine) {
            if (unfinished) return message;
        } else if (dotRules && !line.empty() && line[0] == '.') {
            if (line.size() == 1) {
                if (!unfinished) settledAt = reply[stop] == '\r' ? stop + 1 : stop;
                return message;
            }
            if (line[1] == '.') line.erase(0, 1);
        }
        if (unfinished) {
            // A CR last is a line end whichever byte comes next.
            if (!statusLine) message += line + (stop == std::string::npos ? "" : "\n");
            return message;
        }
        if (!statusLine) message += line + "\n";
        const bool lone = reply[stop] == '\r' && reply[stop + 1] != '\n';
        at = stop + (reply[stop] == '\r' && !lone ? 2 : 1);
        dotRules = statusLine || !lone;
        statusLine = false;
    }
}

// Feeds reply in the pieces that next(at) sizes (0 is an empty piece, then one byte);
// checks that the reader finishes exactly on the piece that holds settledAt.
std::string pieceByPiece(const std::string& reply, std::size_t settledAt,
                         const std::function<std::size_t(std::size_t)>& next) {
    std::ostringstream out;
    tmg::detail::Pop3MessageReader reader(out);
    std::size_t at = 0;
    auto piece = [&](std::size_t n) {
        const bool done = reader.feed(reply.data() + at, n);
        at += n;
        check(done == (settledAt != kNoEnd && at > settledAt));
        check(reader.finished() == done);
    };
    do {
        std::size_t n = next(at);
        if (n == 0) {
            piece(0);
            n = 1;
        }
        piece(std::min(n, reply.size() - at));
    } while (at < reply.size());
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = data[0] % 7 + 1;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);

    std::size_t settledAt = kNoEnd;
    const std::string message = plainDecoding(reply, settledAt);

    check(pieceByPiece(reply, settledAt, [&](std::size_t) { return reply.size(); }) == message);
    std::size_t n = step;
    check(pieceByPiece(reply, settledAt, [&](std::size_t) { return n = n % 5 + step; }) == message);
    std::size_t k = 0;
    check(pieceByPiece(reply, settledAt, [&](std::size_t) {
              return reply.empty() ? 0 : static_cast<unsigned char>(reply[k++ % reply.size()]) % 97;
          }) == message);

    check(message.find('\r') == std::string::npos);
    check(message.size() <= 2 * reply.size());
    return 0;
}

#pragma once

// Internal to the POP3 client: the line splitter of a RETR reply, apart from the socket so
// that it can be fed in any pieces.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace tmg::detail {

// Takes the bytes of a RETR reply, status line first, in pieces of any size, and writes
// the message to out: every line with a single "\n", ".." at a line's start as ".", ending
// at a line of exactly ".". A line ends at CR LF, a lone LF or a lone CR; only a line after
// the status line, a CR LF or a lone LF is subject to the dot rules, so what follows a lone
// CR is written unchanged.
//
// A line's bytes are written as they come: the reader keeps no line, only a few flags, so
// its memory is the same whatever a line's length. What it holds back is what the next
// byte still decides: a "." that begins a line (the end of the message, or a dot to drop,
// or text), and whether an LF after a CR belongs to that CR. The end line is read up to
// the byte that settles its end: its LF, or the byte after its CR. Should the reply stop
// early, out holds the message up to there, its last line possibly unfinished.
class Pop3MessageReader {
public:
    explicit Pop3MessageReader(std::ostream& sink) : out(sink) {}

    // Returns true once the end line has been read; later bytes are ignored.
    bool feed(const char* data, std::size_t length);
    bool feed(const std::string& bytes) { return feed(bytes.data(), bytes.size()); }
    bool finished() const { return place == Place::Finished; }

private:
    enum class Place {
        StatusLine,  // inside the status line, which is dropped
        LineStart,   // at the start of a message line
        Dot,         // after a "." that began a line under the dot rules
        DotCr,       // after "." and CR: the end line, once the next byte is there
        Text,        // inside a line, writing it
        Finished,
    };

    Place place = Place::StatusLine;
    bool afterCr = false;   // the last line ended at a CR: an LF next belongs to it
    bool dotRules = true;   // the line at LineStart is subject to the dot rules
    std::ostream& out;
};

}  // namespace tmg::detail

#include "foundation/pop3_message_reader_internal.h"

#include <ostream>

namespace tmg::detail {

namespace {

// The first CR or LF in [from, end), or end.
const char* lineEnd(const char* from, const char* end) {
    while (from < end && *from != '\r' && *from != '\n') ++from;
    return from;
}

}  // namespace

bool Pop3MessageReader::feed(const char* data, std::size_t length) {
    const char* at = data;
    const char* const end = data + length;
    while (at < end) {
        if (afterCr) {
            // The LF of a CR LF: the line after it is under the dot rules after all.
            afterCr = false;
            if (*at == '\n') {
                ++at;
                dotRules = true;
            }
            continue;
        }
        switch (place) {
        case Place::Finished:
            return true;
        case Place::StatusLine: {
            const char* stop = lineEnd(at, end);
            if (stop == end) return false;
            // Whatever ends the status line, the line after it is under the dot rules.
            place = Place::LineStart;
            dotRules = true;
            afterCr = *stop == '\r';
            at = stop + 1;
            break;
        }
        case Place::LineStart:
            if (dotRules && *at == '.') {
                place = Place::Dot;
                ++at;
            } else {
                place = Place::Text;
            }
            break;
        case Place::Dot:
            if (*at == '\n') {
                place = Place::Finished;
                return true;
            }
            if (*at == '\r') {
                place = Place::DotCr;
                ++at;
                break;
            }
            // ".." stands for "."; the second dot is written as the line's text.
            if (*at != '.') out.put('.');
            place = Place::Text;
            break;
        case Place::DotCr:
            place = Place::Finished;
            return true;
        case Place::Text: {
            const char* stop = lineEnd(at, end);
            if (stop == end) {
                out.write(at, end - at);
                return false;
            }
            // A lone CR ends a line as CR LF does, but the line after it is text whatever
            // it begins with: so it is until an LF makes the CR a CR LF.
            const bool lf = *stop == '\n';
            if (lf) {
                out.write(at, stop + 1 - at);
            } else {
                out.write(at, stop - at);
                out.put('\n');
            }
            place = Place::LineStart;
            dotRules = lf;
            afterCr = !lf;
            at = stop + 1;
            break;
        }
        }
    }
    return place == Place::Finished;
}

}  // namespace tmg::detail

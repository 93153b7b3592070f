#pragma once

// A stream buffer that keeps nothing of what is written to it, only how much: for tests,
// benchmarks and fuzz targets that send output of any length to a stream and judge its
// size. Header-only, so benchmarks and fuzz targets may use it.

#include <algorithm>
#include <cstddef>
#include <streambuf>

namespace testsupport {

class CountingBuffer : public std::streambuf {
public:
    std::size_t bytes = 0;  // every byte written
    std::size_t lines = 0;  // the "\n" among them

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        ++bytes;
        if (traits_type::to_char_type(c) == '\n') ++lines;
        return c;
    }
    std::streamsize xsputn(const char_type* s, std::streamsize n) override {
        bytes += static_cast<std::size_t>(n);
        lines += static_cast<std::size_t>(std::count(s, s + n, '\n'));
        return n;
    }
};

}  // namespace testsupport

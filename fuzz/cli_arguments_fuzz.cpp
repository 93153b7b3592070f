// Builds administration command lines from arbitrary names in every text form, required or
// optional, and reads each line back as the server splits it: outside double quotes a
// blank, a control character or a double quote ends a word; inside, a backslash escapes the
// byte after it and a double quote ends the element. A name the builder takes must come
// back as exactly one element, in place; a name it refuses must be one that would not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "foundation/exception.h"

namespace {

using cgp::cli_internal::CommandLine;

void check(bool condition) {
    if (!condition) std::abort();
}

bool endsWord(unsigned char c) { return c <= ' ' || c == 0x7F || c == '"'; }

// The elements of a line as the server reads them; false when the line does not split
// into elements with one blank between them.
bool splitLine(const std::string& line, std::vector<std::string>& elements) {
    std::size_t i = 0;
    for (;;) {
        std::size_t start = i;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\') ++i;
            if (i >= line.size()) return false;
            ++i;
        } else {
            while (i < line.size() && !endsWord(static_cast<unsigned char>(line[i]))) ++i;
        }
        elements.push_back(line.substr(start, i - start));
        if (i == line.size()) return true;
        if (line[i] != ' ') return false;
        ++i;
    }
}

enum Form { Word, InQuotes, Quoted, OptionalWord, OptionalInQuotes, kForms };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Records of a form byte, a length byte and that many bytes of text.
    CommandLine line("X");
    std::vector<std::string> expected{"X"};
    std::size_t at = 0;
    while (at + 2 <= size) {
        Form form = static_cast<Form>(data[at] % kForms);
        std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::string text(reinterpret_cast<const char*>(data) + at + 2, length);
        at += 2 + length;

        // Whether the server would read the name as one element of its form.
        std::string element;
        bool oneElement = false;
        if (form == Word || form == OptionalWord) {
            element = text;
            oneElement = std::none_of(text.begin(), text.end(), [](char c) { return endsWord(static_cast<unsigned char>(c)); });
        } else if (form == InQuotes || form == OptionalInQuotes) {
            element = '"' + text + '"';
            std::vector<std::string> alone;
            oneElement = splitLine(element, alone) && alone.size() == 1;
        }
        try {
            switch (form) {
                case Word: line.word(text); break;
                case InQuotes: line.inQuotes(text); break;
                case Quoted: line.quoted(text); break;
                case OptionalWord: line.when(true).word(text).end(); break;
                case OptionalInQuotes: line.when(true).inQuotes(text).end(); break;
                default: break;
            }
        } catch (const tmg::ProtocolException& e) {
            check(e.getMessage() == "invalid or missing argument");
            bool required = form == Word || form == InQuotes || form == Quoted;
            check((required && text.empty()) || (form != Quoted && !oneElement));
            continue;
        }
        if (form == Quoted) {
            std::vector<std::string> written;
            check(splitLine(line.text(), written));
            element = written.back();
        } else {
            check(oneElement || (text.empty() && form == OptionalWord));
        }
        expected.push_back(element);
    }
    std::vector<std::string> elements;
    check(splitLine(line.text(), elements));
    check(elements == expected);
    return 0;
}

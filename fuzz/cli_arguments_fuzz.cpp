// Builds administration command lines from arbitrary names in every text form, required or
// optional, and reads each line back as the server does. First as it splits the line into
// elements: outside double quotes a blank, a control character or a double quote ends a
// word; inside, a backslash escapes the byte after it and a double quote ends the element.
// A name the builder takes must come back as exactly one element, in place. Then with the
// dataset text's tokens, which the server reads its lines with: from where a name taken as
// a word stands, no token may open or close a list, a dictionary or a data block, separate
// elements or be a special word, nor run past the name's end. A client address may instead
// be read as one whole word. A name is refused only when it holds a byte that ends a word
// or one of those that make structure, so ordinary names always pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "formats/internal/scanner.h"
#include "foundation/exception.h"

namespace {

using cgp::cli_internal::CommandLine;

void check(bool condition) {
    if (!condition) std::abort();
}

bool endsWord(unsigned char c) { return c <= ' ' || c == 0x7F || c == '"'; }

bool makesStructure(unsigned char c) {
    return std::string_view("(){}[],;#").find(static_cast<char>(c)) != std::string_view::npos;
}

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

bool isStructure(const cgp::Token& token) {
    switch (token.code) {
        case cgp::TokOpenParen: case cgp::TokCloseParen: case cgp::TokOpenBrace: case cgp::TokCloseBrace:
        case cgp::TokSemicolon: case cgp::TokComma: case cgp::TokDataBlock:
            return true;
        case cgp::TokWord:
            return !token.lexeme.empty() && token.lexeme[0] == '#';
        default:
            return false;
    }
}

// The tokens the dataset scanner reads from the element at start, of the given length, on
// to the end of the line; those that begin inside the element.
std::vector<cgp::Token> tokensOf(const std::string& line, std::size_t start, std::size_t length) {
    std::string_view rest = std::string_view(line).substr(start);
    cgp::Scanner scanner(rest, cgp::DataSetMode);
    std::vector<cgp::Token> tokens;
    for (cgp::Token token = scanner.next(); token.code != cgp::TokEnd; token = scanner.next()) {
        if (static_cast<std::size_t>(token.lexeme.data() - rest.data()) >= length) break;
        tokens.push_back(token);
    }
    return tokens;
}

// The name reads as itself: no structure, nothing beyond its end.
bool readsAsName(const std::string& line, std::size_t start, std::size_t length) {
    const char* end = line.data() + start + length;
    for (const cgp::Token& token : tokensOf(line, start, length))
        if (isStructure(token) || token.lexeme.data() + token.lexeme.size() > end) return false;
    return true;
}

// The element reads as one word, exactly.
bool readsAsOneWord(const std::string& line, std::size_t start, std::size_t length) {
    std::vector<cgp::Token> tokens = tokensOf(line, start, length);
    return tokens.size() == 1 && tokens[0].code == cgp::TokWord && tokens[0].lexeme.size() == length;
}

enum Form { Word, InQuotes, Quoted, OptionalWord, OptionalInQuotes, AddressWord, kForms };

struct Taken {
    Form form;
    std::size_t start, length;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Records of a form byte, a length byte and that many bytes of text.
    CommandLine line("X");
    std::vector<std::string> expected{"X"};
    std::vector<Taken> words;
    std::size_t at = 0;
    while (at + 2 <= size) {
        Form form = static_cast<Form>(data[at] % kForms);
        std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::string text(reinterpret_cast<const char*>(data) + at + 2, length);
        at += 2 + length;

        bool isWord = form == Word || form == OptionalWord || form == AddressWord;
        // Whether the server would read the name as one element of its form.
        std::string element;
        bool oneElement = false;
        if (isWord) {
            element = text;
            oneElement = std::none_of(text.begin(), text.end(), [](char c) { return endsWord(static_cast<unsigned char>(c)); });
        } else if (form == InQuotes || form == OptionalInQuotes) {
            element = '"' + text + '"';
            std::vector<std::string> alone;
            oneElement = splitLine(element, alone) && alone.size() == 1;
        }
        bool plainName = oneElement && std::none_of(text.begin(), text.end(), [](char c) {
                             return makesStructure(static_cast<unsigned char>(c));
                         });
        std::size_t start = line.text().size() + 1;
        try {
            switch (form) {
                case Word: line.word(text); break;
                case InQuotes: line.inQuotes(text); break;
                case Quoted: line.quoted(text); break;
                case OptionalWord: line.when(true).word(text).end(); break;
                case OptionalInQuotes: line.when(true).inQuotes(text).end(); break;
                case AddressWord: line.addressWord(text); break;
                default: break;
            }
        } catch (const tmg::ProtocolException& e) {
            check(e.getMessage() == "invalid or missing argument");
            bool required = form != OptionalWord && form != OptionalInQuotes;
            if (isWord)
                check((required && text.empty()) || !plainName);
            else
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
        // A word and a client address that is a name are taken exactly when they are
        // plain names.
        if (form == Word || form == OptionalWord) check(plainName || text.empty());
        if (isWord) words.push_back(Taken{form, start, text.size()});
        expected.push_back(element);
    }
    std::vector<std::string> elements;
    check(splitLine(line.text(), elements));
    check(elements == expected);
    for (const Taken& word : words) {
        bool asName = readsAsName(line.text(), word.start, word.length);
        check(asName || (word.form == AddressWord && readsAsOneWord(line.text(), word.start, word.length)));
    }
    return 0;
}

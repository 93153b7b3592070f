/*
 * Checks and appenders behind the command-line builder of command_line.h. Each require function
 * throws tmg::ProtocolException with kInvalidArgument on a failed check. Each LineText append adds
 * one blank and then the element. The quoted, in-quotes and dataset forms then read their element
 * back with the dataset scanner or reader, and keepIf takes off whatever does not give the
 * argument back before throwing. Numbers are written with to_chars.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>

#include "formats/dataset_read_back.h"
#include "formats/dataset_writer.h"
#include "foundation/exception.h"

namespace cgp::cli_internal {

const char* const kInvalidArgument = "invalid or missing argument";

namespace {

// Declared noreturn, so checks can call it inside a condition with no return path after it.
[[noreturn]] void invalidArgument() { throw tmg::ProtocolException(kInvalidArgument); }

bool isCheckedKind(DataSetKind kind) {
    // Only these three kinds can be checked; any other expected kind makes requireDataSetKind fail
    // even when the value is of that kind.
    return kind == DataSetKind::String || kind == DataSetKind::Array || kind == DataSetKind::Dictionary;
}

template <class Number>
std::string decimal(Number value) {
    // to_chars never consults a locale, so no global locale can add separators.
    char digits[24];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end.ptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Written by the dataset writer, which drops every CR, the text is "": empty once written.
bool nothingButCarriageReturns(const std::string& text) {
    // all_of is true on an empty range, so the empty text counts here too and is refused wherever
    // this check applies.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\r'; });
}

// "#I[" digits, "." and ":" "]", then optionally ":" and digits: the dataset text's
// network address, read by the server as one element.
bool isNetworkAddress(const std::string& text) {
    // Five characters is the shortest form: "#I[", one character, "]". The "I" may be either case.
    if (text.size() < 5 || text[0] != '#' || (text[1] != 'I' && text[1] != 'i') || text[2] != '[') return false;
    std::string::size_type i = 3;
    while (i < text.size() && (isDigit(text[i]) || text[i] == '.' || text[i] == ':')) ++i;
    // i == 3 rejects empty brackets such as "#I[]"; an address must also close with "]".
    if (i == 3 || i == text.size() || text[i] != ']') return false;
    if (++i == text.size()) return true;
    if (text[i] != ':' || ++i == text.size()) return false;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i == text.size();
}

}  // namespace

void requireText(const std::string& text) {
    if (text.empty()) invalidArgument();
}

void requireOneWord(const std::string& text) {
    for (unsigned char c : text) {
        // The comparison is on unsigned char, so the blank and every byte up to 0x20 fail, while
        // UTF-8 bytes of 0x80 and up pass.
        if (c <= ' ' || c == 0x7F || c == '"') invalidArgument();
        switch (c) {
            case '(': case ')': case '{': case '}': case '[': case ']': case ',': case ';': case '#':
                invalidArgument();
            default: break;
        }
    }
}

void requireAddressWord(const std::string& text) {
    // Only a whole address skips the word check. A partial one reaches requireOneWord and fails on
    // its "#" or "[".
    if (isNetworkAddress(text)) return;
    requireOneWord(text);
}

void requireQuotable(const std::string& text, QuotedText kind, bool required) {
    // The exact form refuses any CR. A required text is also refused when it is empty or CRs
    // alone, since it would be written as "".
    if (kind == QuotedText::Exact && text.find('\r') != std::string::npos) invalidArgument();
    if (required && nothingButCarriageReturns(text)) invalidArgument();
}

void requireNonEmptyDataSet(const DataSet& value, DataSetKind expected) {
    requireDataSetKind(value, expected);
    const data_set& node = *value.get();
    // A String of CRs alone would be written as "": the writer drops them.
    bool empty = expected == DataSetKind::String ? nothingButCarriageReturns(node.stringValue)
                 : expected == DataSetKind::Array ? node.array.empty()
                                                  : node.dictionary.empty();
    if (empty) invalidArgument();
}

void requireDataSetKind(const DataSet& value, DataSetKind expected) {
    if (!isCheckedKind(expected) || value.kind() != expected) invalidArgument();
}

bool hasKeys(const DataSet& value) {
    return value.kind() == DataSetKind::Dictionary && !value->dictionary.empty();
}

void requireSingleLine(const std::string& line) {
    // The explicit length of 3 keeps the NUL in the set; a plain C string would end before it.
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) invalidArgument();
}

std::string decimalText(std::int32_t value) { return decimal(value); }
std::string decimalText(std::uint64_t value) { return decimal(value); }

void LineText::appendKeyword(const char* keyword) {
    line += ' ';
    line += keyword;
}

void LineText::appendWord(const std::string& text) {
    line += ' ';
    line += text;
}

void LineText::appendDataWord(const std::string& text) {
    // None means the text is not exactly one whole value token, for example "[AB" or "a b".
    if (singleDataSetToken(text) == DataSetToken::None) invalidArgument();
    appendWord(text);
}

void LineText::appendQuoted(const std::string& text) {
    // start points past the blank, so keepIf's resize to start - 1 also removes that blank.
    std::string::size_type start = line.size() + 1;
    line += ' ';
    line += quoteDataSetWord(text);
    // The element must parse back to the same String, so a CR dropped by the writer counts as a
    // mismatch.
    keepIf(start, readsBackAs(std::string_view(line).substr(start), DataSet(text)));
}

void LineText::appendInQuotes(const std::string& text) {
    std::string::size_type start = line.size() + 1;
    line += " \"";
    line += text;
    line += '"';
    // The text between the quotes is not escaped here, so the check is that the quoted part forms
    // exactly one quoted-string token.
    keepIf(start, singleDataSetToken(std::string_view(line).substr(start)) == DataSetToken::QuotedString);
}

void LineText::appendDataSet(const DataSet& value) {
    std::string::size_type start = line.size() + 1;
    line += ' ';
    line += DataSet::toString(value, false);
    // The dataset's one-line text must read back as the same value, or it is taken off again.
    keepIf(start, readsBackAs(std::string_view(line).substr(start), value));
}

void LineText::keepIf(std::string::size_type start, bool readsBack) {
    if (readsBack) return;
    // A builder whose caller goes on after the refusal holds the line as before it.
    line.resize(start - 1);
    invalidArgument();
}

void LineText::appendNumber(std::int32_t value) {
    line += ' ';
    line += decimalText(value);
}

void LineText::appendNumber(std::uint64_t value) {
    line += ' ';
    line += decimalText(value);
}

}  // namespace cgp::cli_internal

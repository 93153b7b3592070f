// The server reads an administration line with the dataset text's tokens and reader, and
// an argument may hold any byte: one that it reads as something else adds to or changes
// the command. So lines are built from arbitrary arguments in every element form and read
// back with the project's own scanner and reader. Every element taken must give its
// argument back (texts without the CRs the format drops; dataset values as an independent
// copy says the format keeps them), and a refusal must have a reason the rules give, so
// that ordinary arguments always go out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "filter/quoting.h"
#include "formats/dataset.h"
#include "formats/dataset_reader.h"
#include "formats/internal/scanner.h"
#include "foundation/exception.h"

namespace {

using cgp::DataSet;
using cgp::DataSetKind;
using cgp::cli_internal::CommandLine;

void check(bool condition) {
    if (!condition) std::abort();
}

// The input as a stream of bytes; zeros once it runs out, so every reader ends.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : at(data), end(data + size) {}
    bool done() const { return at == end; }
    std::uint8_t byte() { return at == end ? 0 : *at++; }
    // A length byte, kept below limit, and that many bytes (fewer at the end).
    std::string text(std::size_t limit = 256) {
        std::size_t length = std::min<std::size_t>(byte() % limit, static_cast<std::size_t>(end - at));
        std::string bytes(reinterpret_cast<const char*>(at), length);
        at += length;
        return bytes;
    }
    template <class Number>
    Number number() {
        unsigned char bytes[sizeof(Number)];
        for (unsigned char& b : bytes) b = byte();
        Number value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    const std::uint8_t* at;
    const std::uint8_t* end;
};

// Random value trees. One budget of nodes per input and a bounded depth keep each run
// short whatever the input.
class Trees {
public:
    explicit Trees(Input& source) : in(source) {}

    DataSet make(int depth = 0) {
        std::uint8_t choice = in.byte();
        if (left == 0) return DataSet("");
        --left;
        switch (choice % 5) {
            case 0: return DataSet(in.text());
            case 1: {
                DataSet bytes(DataSetKind::Data);
                bytes->stringValue = in.text();
                return bytes;
            }
            case 2: {
                DataSet array(DataSetKind::Array);
                for (int n = elementCount(depth); n > 0 && left > 0; --n) array->array.push_back(make(depth + 1));
                return array;
            }
            case 3: {
                DataSet dictionary(DataSetKind::Dictionary);
                for (int n = elementCount(depth); n > 0 && left > 0; --n) {
                    // Short keys, so that they meet: a key and the same key with a CR.
                    std::string key = in.text(16);
                    dictionary->dictionary.set(key, make(depth + 1));
                }
                return dictionary;
            }
            default:
                // Both a null handle and an Empty node are Empty values.
                return (choice & 8) != 0 ? DataSet() : DataSet(DataSetKind::Empty);
        }
    }

private:
    static constexpr int kDepth = 8;

    int elementCount(int depth) { return depth < kDepth ? in.byte() % 8 : 0; }

    Input& in;
    std::size_t left = 200;
};

bool hasCarriageReturn(const std::string& text) { return text.find('\r') != std::string::npos; }

std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// What a reader of the line must get for a value, made apart from the builder's own check:
// Strings without their CRs, which the format turns from CR LF into LF, and an Empty array
// element as the null word written for it. Keys and everything else stay exactly as given,
// so a key or an entry that the writer cannot keep makes the two differ.
DataSet expectedBack(const DataSet& value) {
    switch (value.kind()) {
        case DataSetKind::String: return DataSet(withoutCarriageReturns(value->stringValue));
        case DataSetKind::Data: {
            DataSet bytes(DataSetKind::Data);
            bytes->stringValue = value->stringValue;
            return bytes;
        }
        case DataSetKind::Array: {
            DataSet array(DataSetKind::Array);
            for (const DataSet& element : value->array) {
                bool empty = element.kind() == DataSetKind::Empty;
                array->array.push_back(empty ? DataSet("#NULL#") : expectedBack(element));
            }
            return array;
        }
        case DataSetKind::Dictionary: {
            DataSet dictionary(DataSetKind::Dictionary);
            for (const auto& entry : value->dictionary)
                dictionary->dictionary.set(entry.key, expectedBack(entry.value));
            return dictionary;
        }
        default: return DataSet(DataSetKind::Empty);
    }
}

// Whether the format can hold the value: something to write at the top, and in every
// dictionary keys that are not empty and hold no CR, each with a value.
bool formatKeeps(const DataSet& value) {
    switch (value.kind()) {
        case DataSetKind::Empty: return false;
        case DataSetKind::Array:
            return std::all_of(value->array.begin(), value->array.end(),
                               [](const DataSet& e) { return e.kind() == DataSetKind::Empty || formatKeeps(e); });
        case DataSetKind::Dictionary:
            for (const auto& entry : value->dictionary)
                if (entry.key.empty() || hasCarriageReturn(entry.key) || !formatKeeps(entry.value)) return false;
            return true;
        default: return true;
    }
}

bool isCheckedKind(DataSetKind kind) {
    return kind == DataSetKind::String || kind == DataSetKind::Array || kind == DataSetKind::Dictionary;
}

// Empty once written: a String of CRs alone is written as "".
bool isEmptyOfItsKind(const DataSet& value) {
    switch (value.kind()) {
        case DataSetKind::String: return withoutCarriageReturns(value->stringValue).empty();
        case DataSetKind::Array: return value->array.empty();
        case DataSetKind::Dictionary: return value->dictionary.empty();
        default: return true;
    }
}

bool endsWord(unsigned char c) { return c <= ' ' || c == 0x7F || c == '"'; }

bool makesStructure(unsigned char c) {
    return std::string_view("(){}[],;#").find(static_cast<char>(c)) != std::string_view::npos;
}

// A name as ordinary names are: nothing that ends a word or makes structure.
bool isPlainName(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return endsWord(static_cast<unsigned char>(c)) || makesStructure(static_cast<unsigned char>(c));
    });
}

bool hasNoWordEnd(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return endsWord(static_cast<unsigned char>(c)); });
}

// Data that is always one value of the dataset text: a data block of Base64 bytes, a plain
// word, or a quoted string without escapes.
bool isPlainData(std::string_view text) {
    constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    constexpr std::string_view kWordBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.@_";
    bool between = text.size() >= 2;
    std::string_view inner = between ? text.substr(1, text.size() - 2) : std::string_view();
    if (between && text.front() == '[' && text.back() == ']') return inner.find_first_not_of(kBase64) == inner.npos;
    if (between && text.front() == '"' && text.back() == '"') return inner.find_first_of("\"\\") == inner.npos;
    return !text.empty() && text.find_first_not_of(kWordBytes) == text.npos;
}

enum Form {
    // The first six keep the numbers of the first seeds.
    Word, InQuotes, Quoted, OptionalWord, OptionalInQuotes, AddressWord,
    DataWord, FreeText, OptionalQuoted, OptionalFreeText,
    DataSetOfNonEmptyKind, DataSetOfKind, OptionalDataSet, Number, OptionalNumber,
    kForms
};

bool isOptional(Form form) {
    switch (form) {
        case OptionalWord: case OptionalInQuotes: case OptionalQuoted: case OptionalFreeText: case OptionalDataSet:
        case OptionalNumber:
            return true;
        default:
            return false;
    }
}

bool isWordForm(Form form) { return form == Word || form == OptionalWord || form == AddressWord; }
bool isQuotedForm(Form form) {
    return form == Quoted || form == OptionalQuoted || form == FreeText || form == OptionalFreeText;
}
bool isDataSetForm(Form form) {
    return form == DataSetOfNonEmptyKind || form == DataSetOfKind || form == OptionalDataSet;
}

// One argument: its form and what the input made of it.
struct Argument {
    Form form = Word;
    std::string text;  // the text forms; a number's decimal
    DataSet value;     // the dataset forms
    DataSetKind kind = DataSetKind::Empty;
    bool wide = false;  // a number of 64 bits
    std::int32_t small = 0;
    std::uint64_t large = 0;
};

Argument readArgument(Form form, Input& in, Trees& trees) {
    Argument argument;
    argument.form = form;
    if (isDataSetForm(form)) {
        if (form != OptionalDataSet) argument.kind = static_cast<DataSetKind>(in.byte() % 5);
        argument.value = trees.make();
    } else if (form == Number || form == OptionalNumber) {
        argument.wide = in.byte() % 2 != 0;
        if (argument.wide) {
            argument.large = in.number<std::uint64_t>();
            argument.text = std::to_string(argument.large);
        } else {
            argument.small = in.number<std::int32_t>();
            argument.text = std::to_string(argument.small);
        }
    } else {
        argument.text = in.text();
    }
    return argument;
}

void append(CommandLine& line, const Argument& a, bool on) {
    switch (a.form) {
        case Word: line.word(a.text); break;
        case InQuotes: line.inQuotes(a.text); break;
        case Quoted: line.quoted(a.text); break;
        case AddressWord: line.addressWord(a.text); break;
        case DataWord: line.dataWord(a.text); break;
        case FreeText: line.freeText(a.text); break;
        case DataSetOfNonEmptyKind: line.dataSet(a.value, a.kind); break;
        case DataSetOfKind: line.dataSetOfKind(a.value, a.kind); break;
        case Number:
            if (a.wide) line.number(a.large); else line.number(a.small);
            break;
        case OptionalWord: line.when(on).word(a.text).end(); break;
        case OptionalInQuotes: line.when(on).inQuotes(a.text).end(); break;
        case OptionalQuoted: line.when(on).quoted(a.text).end(); break;
        case OptionalFreeText: line.when(on).freeText(a.text).end(); break;
        case OptionalDataSet: line.when(on).dataSet(a.value).end(); break;
        case OptionalNumber:
            if (a.wide) line.when(on).number(a.large).end(); else line.when(on).number(a.small).end();
            break;
        default: break;
    }
}

// Whether the rules give a reason to refuse the argument. Ordinary arguments have none.
bool mayRefuse(const Argument& a) {
    bool required = !isOptional(a.form);
    const std::string& t = a.text;
    switch (a.form) {
        case Word: case OptionalWord: case AddressWord:
            return (required && t.empty()) || !isPlainName(t);
        case InQuotes: case OptionalInQuotes:
            return (required && t.empty()) || t.find_first_of("\"\\") != std::string::npos;
        case Quoted: case OptionalQuoted:
            return hasCarriageReturn(t) || (required && t.empty());
        case FreeText: case OptionalFreeText:
            return required && withoutCarriageReturns(t).empty();
        case DataWord:
            return !isPlainData(t);
        case DataSetOfNonEmptyKind:
            return !isCheckedKind(a.kind) || a.value.kind() != a.kind || !formatKeeps(a.value) ||
                   isEmptyOfItsKind(a.value);
        case DataSetOfKind:
            return !isCheckedKind(a.kind) || a.value.kind() != a.kind || !formatKeeps(a.value);
        case OptionalDataSet:
            return !formatKeeps(a.value);
        default:
            return false;
    }
}

// An argument the builder took, and where its element begins in the line.
struct Taken {
    Argument argument;
    std::size_t start;
};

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

// One element of the line as the scanner reads it: its bytes and its tokens.
struct Read {
    std::string_view bytes;
    const cgp::Token* first;
    std::size_t count;
    bool isOneToken() const {
        return count == 1 && first->lexeme.data() == bytes.data() && first->lexeme.size() == bytes.size();
    }
};

// The element gives the argument back, read as the server reads it.
void checkElement(const Taken& taken, const Read& read) {
    const Argument& a = taken.argument;
    Form form = a.form;
    bool required = !isOptional(form);
    if (isWordForm(form)) {
        check(read.bytes == a.text);
        // Names read as themselves; a client address may instead be one whole word.
        bool asName = std::none_of(read.first, read.first + read.count, isStructure);
        bool asOneWord = read.isOneToken() && read.first->code == cgp::TokWord;
        check(asName || (form == AddressWord && asOneWord));
        // A word goes out only when it is a plain name; a client address may be one word
        // of the dataset text, but nothing that ends a word.
        check(form == AddressWord ? hasNoWordEnd(a.text) : isPlainName(a.text));
        check(!a.text.empty() || form == OptionalWord);
    } else if (form == InQuotes || form == OptionalInQuotes) {
        check(read.isOneToken() && read.first->code == cgp::TokString && read.first->text == a.text);
        if (required) check(!a.text.empty());
    } else if (isQuotedForm(form)) {
        check(read.isOneToken() && (read.first->code == cgp::TokWord || read.first->code == cgp::TokString));
        std::string value(read.first->text);
        if (read.first->code == cgp::TokString) value = cgp::unescapeString(value);
        check(value == withoutCarriageReturns(a.text));
        if (form == Quoted || form == OptionalQuoted) check(!hasCarriageReturn(a.text));
        if (required) check(!value.empty());
    } else if (form == DataWord) {
        check(read.isOneToken() && read.bytes == a.text);
        int code = read.first->code;
        check(code == cgp::TokWord || code == cgp::TokString || code == cgp::TokDataBlock);
    } else if (isDataSetForm(form)) {
        check(!read.bytes.empty());
        if (form != OptionalDataSet) check(a.value.kind() == a.kind);
        if (form == DataSetOfNonEmptyKind) check(isCheckedKind(a.kind) && !isEmptyOfItsKind(a.value));
        DataSet back = cgp::parseDataSetText(std::string(read.bytes));
        check(expectedBack(a.value)->equals(back));
    } else if (form == Number || form == OptionalNumber) {
        check(read.isOneToken() && read.first->code == cgp::TokWord && read.bytes == a.text);
    }
}

// Splits the line with the scanner: each element's tokens lie within it, from its first
// byte to its last, and one blank stands between elements. Then checks each element.
void checkLine(const std::string& line, const std::vector<Taken>& taken) {
    std::vector<cgp::Token> tokens;
    cgp::Scanner scanner(line, cgp::DataSetMode);
    for (cgp::Token token = scanner.next(); token.code != cgp::TokEnd; token = scanner.next()) tokens.push_back(token);
    auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - line.data()); };

    std::size_t next = 0;  // the first token not yet in an element
    for (std::size_t i = 0; i <= taken.size(); ++i) {
        std::size_t begin = i == 0 ? 0 : taken[i - 1].start;
        std::size_t end = i == taken.size() ? line.size() : taken[i].start - 1;
        check(begin <= end && (i == taken.size() || line[end] == ' '));
        std::size_t first = next;
        for (; next < tokens.size() && offset(tokens[next].lexeme) < end; ++next) {
            std::size_t at = offset(tokens[next].lexeme);
            check(at >= begin && at + tokens[next].lexeme.size() <= end);
        }
        Read read{std::string_view(line).substr(begin, end - begin), tokens.data() + first, next - first};
        if (begin == end) {
            // Only an optional word may be written as nothing.
            check(i > 0 && taken[i - 1].argument.form == OptionalWord && taken[i - 1].argument.text.empty());
        } else {
            check(read.count > 0 && offset(read.first->lexeme) == begin);
            const cgp::Token& last = read.first[read.count - 1];
            check(offset(last.lexeme) + last.lexeme.size() == end);
        }
        if (i == 0)
            check(read.isOneToken() && read.bytes == "X");
        else
            checkElement(taken[i - 1], read);
    }
    check(next == tokens.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Records of a form byte and the argument: a length byte and that many bytes of text,
    // a kind byte and a tree, or a width byte and a number. Of an optional form, an odd
    // multiple of the form count in the form byte makes the group's condition false.
    Input in(data, size);
    Trees trees(in);
    CommandLine line("X");
    std::vector<Taken> taken;
    while (!in.done()) {
        std::uint8_t code = in.byte();
        Form form = static_cast<Form>(code % kForms);
        bool on = code / kForms % 2 == 0;
        Argument argument = readArgument(form, in, trees);
        std::size_t before = line.text().size();
        try {
            append(line, argument, on);
        } catch (const tmg::ProtocolException& e) {
            check(e.getMessage() == "invalid or missing argument" && e.getCode() == 0);
            // Refused for a reason, and the line left as it was, so that it can go on.
            check(line.text().size() == before);
            check(mayRefuse(argument) && (on || !isOptional(form)));
            continue;
        }
        if (isOptional(form) && !on) {
            check(line.text().size() == before);
            continue;
        }
        check(line.text().size() > before);
        taken.push_back(Taken{argument, before + 1});
    }
    checkLine(line.text(), taken);
    return 0;
}

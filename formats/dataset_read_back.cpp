#include "formats/dataset_read_back.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/dataset_reader.h"
#include "formats/internal/dataset_pool.h"
#include "formats/internal/scanner.h"

namespace cgp {

namespace {

DataSetKind kindOf(const data_set* node) { return node == nullptr ? DataSetKind::Empty : node->kind; }

// The written text equals the caller's with its carriage returns removed.
bool sameWithoutCarriageReturns(const std::string& caller, const std::string& written) {
    std::size_t w = 0;
    for (char c : caller) {
        if (c == '\r') continue;
        if (w == written.size() || written[w] != c) return false;
        ++w;
    }
    return w == written.size();
}

using Pairs = std::vector<std::pair<const data_set*, const data_set*>>;

// Compares the caller's node with the one read back at their own level and queues their
// children in pairs.
bool cameBack(const data_set* caller, const data_set* read, Pairs& pending) {
    DataSetKind kind = kindOf(caller);
    if (kind == DataSetKind::Empty) return false;  // handled by the container, else written as nothing
    if (kind != kindOf(read)) return false;
    switch (kind) {
        case DataSetKind::String:
            return sameWithoutCarriageReturns(caller->stringValue, read->stringValue);
        case DataSetKind::Data:
            return caller->stringValue == read->stringValue;
        case DataSetKind::Array:
            if (caller->array.size() != read->array.size()) return false;
            for (std::size_t i = 0; i < caller->array.size(); ++i) {
                const data_set* element = caller->array[i].get();
                const data_set* back = read->array[i].get();
                if (kindOf(element) == DataSetKind::Empty) {
                    // The writer's null word, which the reader keeps as a String.
                    if (kindOf(back) != DataSetKind::String || back->stringValue != "#NULL#") return false;
                    continue;
                }
                pending.emplace_back(element, back);
            }
            return true;
        case DataSetKind::Dictionary:
            if (caller->dictionary.size() != read->dictionary.size()) return false;
            for (const auto& entry : caller->dictionary) {
                const DataSet* back = read->dictionary.find(entry.key);
                if (back == nullptr) return false;
                pending.emplace_back(entry.value.get(), back->get());
            }
            return true;
        default:
            return false;  // a kind outside the model
    }
}

// Containers nested deeper than this are left to the reader itself, whose own limit (some
// 2000 levels) the fast path does not model.
constexpr std::size_t kFastDepth = 1000;

// The fast path: the text's tokens walked beside the value with the reader's grammar and
// the texts its actions make, building nothing. It answers only "gives the value back",
// and only when certain; whatever it does not follow (a failure, keys out of the writer's
// order or repeated, a top level of several values, depth) is left to the reader.
class TokenWalk {
public:
    explicit TokenWalk(std::string_view text) : scanner(text, DataSetMode) { advance(); }

    bool givesBack(const data_set* top) {
        if (!begin(top)) return false;
        while (!open.empty()) {
            Open& container = open.back();
            if (!(container.node->kind == DataSetKind::Array ? arrayStep(container) : dictionaryStep(container)))
                return false;
        }
        optionalSemicolon();
        return token.code == TokEnd;
    }

private:
    struct Open {
        const data_set* node;
        std::size_t next = 0;  // elements or keys read
        std::string lastKey;
    };

    void advance() { token = scanner.next(); }
    void optionalSemicolon() {
        if (token.code == TokSemicolon) advance();
    }
    bool take(int code) {
        if (token.code != code) return false;
        advance();
        return true;
    }
    // A word, or adjacent quoted strings joined, as the reader makes their text.
    bool text(std::string& out) {
        if (token.code == TokWord) {
            out = unescaped(token.text);
            advance();
            return true;
        }
        if (token.code != TokString) return false;
        out.clear();
        do {
            out += unescaped(token.text);
            advance();
        } while (token.code == TokString);
        return true;
    }
    // Reads a scalar compared at once, or opens a container.
    bool begin(const data_set* node) {
        std::string read;
        switch (kindOf(node)) {
            case DataSetKind::String:
                return text(read) && sameWithoutCarriageReturns(node->stringValue, read);
            case DataSetKind::Data:
                if (token.code != TokDataBlock || dataBlockBytes(token.text) != node->stringValue) return false;
                advance();
                return true;
            case DataSetKind::Array:
            case DataSetKind::Dictionary:
                if (open.size() == kFastDepth) return false;
                if (!take(node->kind == DataSetKind::Array ? TokOpenParen : TokOpenBrace)) return false;
                open.push_back(Open{node, 0, std::string()});
                return true;
            default:
                return false;
        }
    }
    bool close() {
        open.pop_back();
        advance();
        return true;
    }
    bool arrayStep(Open& container) {
        const DataSetArray& elements = container.node->array;
        if (container.next > 0) {
            optionalSemicolon();
            if (token.code == TokCloseParen) return container.next == elements.size() && close();
            if (!take(TokComma)) return false;
        } else if (token.code == TokCloseParen) {
            return elements.empty() && close();
        }
        if (container.next == elements.size()) return false;
        const data_set* element = elements[container.next++].get();
        if (kindOf(element) != DataSetKind::Empty) return begin(element);
        std::string read;
        return text(read) && read == "#NULL#";
    }
    bool dictionaryStep(Open& container) {
        const DataSetDictionary& entries = container.node->dictionary;
        if (container.next > 0) optionalSemicolon();
        if (token.code == TokCloseBrace) return container.next == entries.size() && close();
        std::string key;
        // The writer's keys ascend; a key out of that order may be one written twice.
        if (!text(key) || (container.next > 0 && !(container.lastKey < key))) return false;
        const DataSet* value = entries.find(key);
        if (value == nullptr || !take(TokEquals)) return false;
        ++container.next;
        container.lastKey = std::move(key);
        return begin(value->get());
    }

    Scanner scanner;
    Token token;
    std::vector<Open> open;
};

}  // namespace

DataSetToken singleDataSetToken(std::string_view text) {
    Scanner scanner(text, DataSetMode);
    Token token = scanner.next();
    // A skipped blank or byte order mark leaves the token short of the text's start.
    if (token.lexeme.data() != text.data() || token.lexeme.size() != text.size()) return DataSetToken::None;
    if (scanner.next().code != TokEnd) return DataSetToken::None;
    switch (token.code) {
        case TokWord: return DataSetToken::Word;
        case TokString: return DataSetToken::QuotedString;
        case TokDataBlock: return DataSetToken::DataBlock;
        default: return DataSetToken::None;
    }
}

bool readsBackAs(std::string_view text, const DataSet& value) {
    if (value.kind() == DataSetKind::Empty) return false;
    if (TokenWalk(text).givesBack(value.get())) return true;
    DataSet read = parseDataSetText(std::string(text));
    Pairs pending;
    pending.emplace_back(value.get(), read.get());
    while (!pending.empty()) {
        auto [caller, back] = pending.back();
        pending.pop_back();
        if (!cameBack(caller, back, pending)) return false;
    }
    return true;
}

}  // namespace cgp

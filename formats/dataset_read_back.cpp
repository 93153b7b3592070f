#include "formats/dataset_read_back.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/dataset_reader.h"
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

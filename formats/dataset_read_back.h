#pragma once

#include <string_view>

#include "formats/dataset.h"

namespace cgp {

// Reading back what was written as one element of a line of dataset text. For writers that
// put a caller's value into a line another program reads with the dataset text's tokens
// (the administration client): a value is fit to send only when a reader of the line gets
// it back from its element, and nothing more.

// The value tokens an element may be.
enum class DataSetToken {
    None,          // not exactly one value token
    Word,          // a word, special words (#NULL#, #T..., #(...), #I[...], #123) included
    QuotedString,  // "..." with only the escapes the scanner accepts
    DataBlock,     // "[" Base64 "]"
};

// The one value token that the whole text scans as, from its first byte to its last, in the
// dataset text's scanner. None for an empty text, a blank or line end before or after the
// token, a byte order mark, more than one token, a structure byte ( ) { } ; = , alone, or
// bytes that begin no token (a quoted string with an escape the scanner does not accept,
// a "+" outside quotes). Never fails; linear in the text.
DataSetToken singleDataSetToken(std::string_view text);

// True when the text, read with the dataset reader (parseDataSetText), gives the value
// back, that is, when it is what the one-line writer makes of the value and the writer
// lost nothing:
// - a String comes back as the value's text without its carriage returns (the writer drops
//   them, so CR LF line ends come back as LF); a Data node byte for byte;
// - an Array element by element, an Empty element as the word #NULL# the writer writes
//   for it;
// - a Dictionary with exactly the value's keys, byte for byte, and their values. So a key
//   holding a CR (written without it, so another key, or one with another key merged),
//   an empty key or an Empty value in a dictionary (entries the writer leaves out) read
//   back short, and give false.
// An Empty value at the top is written as nothing: false. Links are not compared.
// The writer's own text of a value that reads back is confirmed by walking its tokens
// beside the value, building nothing; any other text, and trees over 1000 levels deep,
// are read with the reader itself, under its value-pool and parser mutexes. Never throws
// but for memory; linear in the text and the value; no depth of tree exhausts the stack.
bool readsBackAs(std::string_view text, const DataSet& value);

}  // namespace cgp

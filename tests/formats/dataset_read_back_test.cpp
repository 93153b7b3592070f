/*
 * Tests two read-back checks. singleDataSetToken tells whether a whole text is exactly one value
 * token, and of which sort. readsBackAs tells whether parsing a text yields a given value. The
 * written-value cases give readsBackAs the writer's one-line output, so they pin which values
 * survive a write-and-read round trip; the other cases give hand-written texts, and the depth case
 * bounds how deep a tree can still compare.
 */
#include "formats/dataset_read_back.h"
#include "formats/dataset_writer.h"
#include "tests/formats/dataset_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cgp::DataSet;
using cgp::DataSetKind;
using cgp::DataSetToken;
using cgp::readsBackAs;
using cgp::singleDataSetToken;

using formatstest::array;
using formatstest::data;
using formatstest::dictionary;
using formatstest::nestedArrays;

// One Empty node, used in the cases below both as a top value and as an element or dictionary
// value.
const DataSet kEmpty(DataSetKind::Empty);

TEST(DataSetReadBackTest, SingleTokens) {
    struct Case { std::string text; DataSetToken token; };
    // Words may hold non-ASCII bytes, '@', '.' and a leading '#'. Surrounding spaces, the
    // three-byte mark, an unknown or short escape, text after a closing quote or bracket, and a
    // second joined quoted piece each stop the text from being one token.
    const Case cases[] = {
        {"abc", DataSetToken::Word},
        {"j\xC3\xB6rg@x.org", DataSetToken::Word},
        {"#NULL#", DataSetToken::Word},
        {"#T01-01-2000_12:00:00", DataSetToken::Word},
        {"#-5", DataSetToken::Word},
        {"\"a b\\\"\\\\\\e\\N\\r\\t\\0\\ddd\\123\"", DataSetToken::QuotedString},
        {"\"\"", DataSetToken::QuotedString},
        {"[SGVsbG8=]", DataSetToken::DataBlock},
        {"[QU+/JD==]", DataSetToken::DataBlock},
        // Not exactly one value token.
        {"", DataSetToken::None},
        {" abc", DataSetToken::None},
        {"abc ", DataSetToken::None},
        {"\xEF\xBB\xBF" "abc", DataSetToken::None},
        {"a b", DataSetToken::None},
        {"SGVsbG8=", DataSetToken::None},
        {"a+b", DataSetToken::None},
        {"\"a\\q\"", DataSetToken::None},
        {"\"a\\12\"", DataSetToken::None},
        {"\"a\\\"", DataSetToken::None},
        {"\"a\"b", DataSetToken::None},
        {"\"a\"\"b\"", DataSetToken::None},
        {"[QUJD] OFFSET 0", DataSetToken::None},
        {"[QU JD]", DataSetToken::None},
        {"[QUJD", DataSetToken::None},
        {"x,force;{a=b;}", DataSetToken::None},
        {"(a)", DataSetToken::None},
        {"{", DataSetToken::None},
        {"=", DataSetToken::None},
        {"#", DataSetToken::None},
    };
    // One loop covers every case, so the trace tags any failure with the text that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(singleDataSetToken(c.text), c.token);
    }
}

// What the one-line writer makes of a value reads back as it, but for the losses it may
// not hide: CRs of keys, empty keys, Empty values and Empty tops.
TEST(DataSetReadBackTest, WrittenValues) {
    // readsBack is whether the writer's one-line output for value parses back to an equal value.
    struct Case { const char* what; DataSet value; bool readsBack; };
    // Empty and null array elements read back. An Empty top, an empty key, a key holding a CR, or
    // an Empty or null dictionary value at any depth do not. The writer drops a key's CR, so
    // RealName and RealName followed by a CR are both written as RealName, and the dictionary read
    // back has one key where the value had two.
    const Case cases[] = {
        {"word", DataSet("abc"), true},
        {"text needing quotes and escapes", DataSet(std::string("a \"b\"\\\t\n\0z", 10)), true},
        {"CR LF of a text", DataSet("one\r\ntwo\r"), true},
        {"text of CRs alone", DataSet("\r\r"), true},
        {"empty text", DataSet(""), true},
        {"data", data(std::string("\0\xFF\r\n", 4)), true},
        {"empty array", DataSet(DataSetKind::Array), true},
        {"empty dictionary", DataSet(DataSetKind::Dictionary), true},
        {"nested", dictionary({{"a b", array({DataSet("x"), dictionary({{"k", data("Hi")}}), array({})})},
                                {"RealName", DataSet("Joe\r\nSmith")}}),
         true},
        {"Empty array element", array({DataSet("a"), kEmpty, DataSet()}), true},
        {"Empty top", kEmpty, false},
        {"null top", DataSet(), false},
        {"key holding a CR", dictionary({{"AccessModes\r", DataSet("All")}}), false},
        {"keys that merge", dictionary({{"RealName", DataSet("Joe")}, {"RealName\r", DataSet("Mallory")}}), false},
        {"empty key", dictionary({{"", DataSet("x")}}), false},
        {"empty key beside others", dictionary({{"", DataSet("x")}, {"a", DataSet("b")}}), false},
        {"Empty value", dictionary({{"k", kEmpty}}), false},
        {"null value", dictionary({{"k", DataSet()}, {"a", DataSet("b")}}), false},
        {"nested empty key", array({dictionary({{"", DataSet("x")}})}), false},
        {"nested key holding a CR", dictionary({{"a", dictionary({{"b\r", DataSet("x")}})}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The false argument selects the one-line layout. readsBackAs parses that text and
        // compares the result with the original value.
        EXPECT_EQ(readsBackAs(DataSet::toString(c.value, false), c.value), c.readsBack);
    }
}

// Text that is not what the writer makes of the value does not read back as it.
TEST(DataSetReadBackTest, OtherTexts) {
    // Each false case changes one thing: a different word, Data against String, an extra element,
    // a different element, an extra key, an unclosed dictionary, or an empty text standing for an
    // empty string, which must be spelled "".
    EXPECT_FALSE(readsBackAs("abd", DataSet("abc")));
    EXPECT_FALSE(readsBackAs("[SGk=]", DataSet("Hi")));
    EXPECT_FALSE(readsBackAs("Hi", data("Hi")));
    EXPECT_FALSE(readsBackAs("(a,b)", array({DataSet("a")})));
    EXPECT_FALSE(readsBackAs("(a,\"#NULL#\")", array({DataSet("a"), DataSet("b")})));
    EXPECT_FALSE(readsBackAs("{a = b;c = d;}", dictionary({{"a", DataSet("b")}})));
    EXPECT_FALSE(readsBackAs("{a = b;", dictionary({{"a", DataSet("b")}})));
    EXPECT_FALSE(readsBackAs("", DataSet("")));
    EXPECT_TRUE(readsBackAs("\"\"", DataSet("")));
    // Either spelling of the null word reads back as an Empty element.
    EXPECT_TRUE(readsBackAs("(a,\"#NULL#\")", array({DataSet("a"), kEmpty})));
    // Texts the writer does not make are judged as the reader reads them.
    EXPECT_TRUE(readsBackAs("{b = 1;a = 2;}", dictionary({{"a", DataSet("2")}, {"b", DataSet("1")}})));
    // Duplicate keys keep the last value, so this text reads back as {a = 2} and not as {a = 1}.
    EXPECT_TRUE(readsBackAs("{a = 1;a = 2;}", dictionary({{"a", DataSet("2")}})));
    EXPECT_FALSE(readsBackAs("{a = 1;a = 2;}", dictionary({{"a", DataSet("1")}})));
    // A bare comma list reads as an array. Stray semicolons after elements and after the closing
    // parenthesis are accepted.
    EXPECT_TRUE(readsBackAs("a, b", array({DataSet("a"), DataSet("b")})));
    EXPECT_TRUE(readsBackAs("(a;,b;);", array({DataSet("a"), DataSet("b")})));
    // Adjacent quoted pieces join into one string, and \e becomes a newline. The missing
    // separators before x and before } are allowed, and #5 reads as the string 5.
    EXPECT_TRUE(readsBackAs("{k=\"a\" \"b\\e\" x = #5}", dictionary({{"k", DataSet("ab\n")}, {"x", DataSet("5")}})));
    // Text left after a complete value makes the whole text fail.
    EXPECT_FALSE(readsBackAs("(a) b", array({DataSet("a")})));
}

// Deep trees compare without recursion; one deeper than the reader reads does not read back.
TEST(DataSetReadBackTest, DepthUpToWhatTheReaderReads) {
    // 1500 levels must both compare and read back. At 5000 levels the writer still makes the text,
    // but the reader stops short of that depth, so the check is false.
    DataSet deep = nestedArrays(1500, {DataSet("leaf")});
    EXPECT_TRUE(readsBackAs(DataSet::toString(deep, false), deep));
    DataSet tooDeep = nestedArrays(5000, {DataSet("leaf")});
    EXPECT_FALSE(readsBackAs(DataSet::toString(tooDeep, false), tooDeep));
}

}  // namespace

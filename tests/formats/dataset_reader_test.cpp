/*
 * Tests the dataset reader end to end: parsing texts into DataSet trees, the pool functions the
 * parser builds values with, loading files with their error and trace lines on stdout, and the
 * speed of dictionaries whose keys all share one hash. Most text cases go through readAs, which
 * turns the parsed tree back into the writer's one-line form, so each expectation is a short
 * string. The pool test holds the pool mutex while it clears and fills pool positions directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/internal/dataset_pool.h"
#include "formats/dataset_reader.h"
#include "formats/dataset_writer.h"
#include "formats/parser.h"
#include "tests/support/capture_stdout.h"
#include "tests/support/processor_time.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

using testsupport::processTempFolder;
using testsupport::CaptureStdout;

namespace cgp {
namespace {

// The one-line written form of what the text reads as; "fail" when it does not parse
// (the reader gives Empty for both an empty text and a failure: an empty text is "").
std::string readAs(const std::string& text) {
    // Empty is the only kind shared by a failure and a blank text, so the text decides which
    // happened. Whitespace alone, or exactly the three-byte mark, counts as blank.
    DataSet value = parseDataSetText(text);
    if (value.kind() == DataSetKind::Empty) {
        bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos ||
                     text == "\xEF\xBB\xBF";
        return blank ? "" : "fail";
    }
    return DataSet::toString(value, false);
}

// One case: an input text and the one-line form expected of it, with "" meaning blank and "fail"
// meaning the parse failed.
struct Case {
    const char* text;
    const char* written;
};

TEST(DataSetReaderTest, TextsAgainstTheirWrittenForm) {
    // A missing semicolon between entries is accepted, but a comma is not. An empty value, a
    // doubled semicolon or a missing key fails, and a later duplicate key wins. #123 reads as 123,
    // while #-5 and the other hash words read as quoted strings. A data block drops line breaks,
    // and an unpadded tail gives fewer bytes: [SGVsbG8] is written back as [SGVs]. A leading
    // three-byte mark is skipped, but a trailing one fails.
    const Case cases[] = {
        {"", ""},
        {"  \t\r\n ", ""},
        {"abc", "abc"},
        {"(abc)", "(abc)"},
        {"((a))", "((a))"},
        {"()", "()"},
        {"{}", "{}"},
        {"(a;,b)", "(a,b)"},
        {"(a,b", "fail"},
        {"{a=b;x=y;}", "{a = b;x = y;}"},
        {"{a=b x=y}", "{a = b;x = y;}"},
        {" { a = b; x = y } ", "{a = b;x = y;}"},
        {"{a=b,x=y}", "fail"},
        {"{a=}", "fail"},
        {"{a=b;;}", "fail"},
        {"{a=1;a=2;}", "{a = 2;}"},
        // A key of joined quoted pieces is the same key as its one-piece form.
        {"{\"a\\tb\" \"c\" = 1; \"a\\tbc\" = 2;}", "{\"a\\tbc\" = 2;}"},
        {"{a = {b = (1, {c = 2;});}; a = x;}", "{a = x;}"},
        {"{a = {b = (1, {c = 2;});}; d = ", "fail"},
        {"({a = (1, 2)}, {b = c", "fail"},
        {"{\"k y\" = (1, {n = #NULL#;}); z = [SGVsbG8=];}", "{\"k y\" = (1,{n = \"#NULL#\";});z = [SGVsbG8=];}"},
        {"\"ab\" \"cd\"", "abcd"},
        {"\"a\\tb\"", "\"a\\tb\""},
        // Every piece of a joined string is unescaped, not only the first.
        {"\"a\\tb\" \"c\\td\"", "\"a\\tbc\\td\""},
        {"\"line\\efeed\"", "\"line\\efeed\""},
        {"\"a\\xb\"", "fail"},
        {"#NULL#", "\"#NULL#\""},
        {"#nUlL#", "\"#nUlL#\""},
        {"#T01-01-2000_12:00:00", "\"#T01-01-2000_12:00:00\""},
        {"#(abc)", "\"#(abc)\""},
        {"#123", "123"},
        {"#-5", "\"-5\""},
        // Dates inside arrays and before "}" end at the bracket.
        {"(#T01-01-2000,#T02-02-2000)", "(\"#T01-01-2000\",\"#T02-02-2000\")"},
        {"{d=#T01-01-2000_00:00:00}", "{d = \"#T01-01-2000_00:00:00\";}"},
        {"(#I[10.0.0.1]:25, #I[::1])", "(\"#I[10.0.0.1]:25\",\"#I[::1]\")"},
        {"[SGVsbG8=]", "[SGVsbG8=]"},
        {"[SGVs\nbG8=]", "[SGVsbG8=]"},
        {"[SGVsbG8]", "[SGVs]"},
        {"[]", "[]"},
        {"[SGVs bG8=]", "fail"},
        {"\xEF\xBB\xBF" "abc", "abc"},
        {"a\xEF\xBB\xBF", "fail"},
        {"a b", "fail"},
        {"a, b", "(a,b)"},
        {"a;", "a"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"{a = (b, c); b = {c = d;};}", "{a = (b,c);b = {c = d;};}"},
        {"{=b}", "fail"},
        {")", "fail"},
    };
    // The loop has no per-case trace, so the text is streamed into the failure message.
    for (const Case& c : cases) EXPECT_EQ(readAs(c.text), c.written) << c.text;
}

TEST(DataSetReaderTest, DataBlocksDecode) {
    // Checks the decoded bytes, not only the written form: the padded block gives Hello, the
    // unpadded one only Hel, and [] gives an empty Data node rather than a failure.
    DataSet hello = parseDataSetText("[SGVsbG8=]");
    ASSERT_EQ(hello.kind(), DataSetKind::Data);
    EXPECT_EQ(hello->stringValue, "Hello");
    EXPECT_EQ(parseDataSetText("[SGVsbG8]")->stringValue, "Hel");
    DataSet empty = parseDataSetText("[]");
    EXPECT_EQ(empty.kind(), DataSetKind::Data);
    EXPECT_EQ(empty->stringValue, "");
}

TEST(DataSetReaderTest, AnEmptyDataNodeReadsBack) {
    DataSet tree(DataSetKind::Dictionary);
    // An empty Data node inside a dictionary is written as blob = [], and it must come back as
    // Data in both layouts.
    tree->dictionary.set("blob", DataSet(DataSetKind::Data));
    for (bool pretty : {false, true}) {
        DataSet again = parseDataSetText(DataSet::toString(tree, pretty));
        EXPECT_TRUE(again->equals(tree)) << DataSet::toString(tree, pretty);
    }
}

TEST(DataSetReaderTest, ResultCarriesTheLink) {
    DataSet link(DataSetKind::Dictionary);
    // parseDataSet attaches the given link set to its result. The failed parse below shows that
    // the Empty result carries it too.
    DataSet value = parseDataSet("{a=b}", link);
    EXPECT_EQ(value->linkSet.get(), link.get());
    DataSet failed = parseDataSet("{a=", link);
    EXPECT_EQ(failed.kind(), DataSetKind::Empty);
    EXPECT_EQ(failed->linkSet.get(), link.get());
}

TEST(DataSetReaderTest, ParseStringLeavesTheValueInThePool) {
    // The return value says whether the text parsed. An empty text counts as success here,
    // although parseDataSetText gives Empty for it.
    EXPECT_TRUE(cgparserParseString("{a=b}", DataSetMode));
    EXPECT_FALSE(cgparserParseString("{a=b", DataSetMode));
    EXPECT_TRUE(cgparserParseString("", DataSetMode));
}

// A moved value leaves its position empty; one the pool has shared moves with its ring.
TEST(DataSetReaderTest, PoolMovesLeaveTheirPositionsEmpty) {
    // The pool is shared state, so the lock is held across clearing it and every call that fills
    // or empties a position.
    tmg::MutexLock lock(&dataSetPoolMutex());
    clearDataSetPool();
    std::size_t list = newArray();
    std::size_t plain = newStringValue("a");
    std::size_t seen = newStringValue("b");
    // outside is a second handle on the value at seen, so that value is no longer unique. The
    // final checks show the array ends up holding that same node, not a copy.
    DataSet outside = dataSetPoolValue(seen);
    // moveArrayItem appends the value at its second position to the array at its first position
    // and returns the array's position. The moved position is left null.
    EXPECT_EQ(moveArrayItem(list, plain), list);
    EXPECT_EQ(moveArrayItem(list, seen), list);
    EXPECT_TRUE(dataSetPoolValue(plain).isNull());
    EXPECT_TRUE(dataSetPoolValue(seen).isNull());
    std::size_t dict = newDictionary();
    std::string key;
    // The key is fed in pieces. The written form "k\\y" shows the pieces joined with the backslash
    // kept as a plain character.
    appendKeyText(key, "k\\");
    appendKeyText(key, "y");
    EXPECT_EQ(moveDictionaryItem(dict, key, list), dict);
    EXPECT_EQ(moveDictionaryItem(dict, "z", newStringValue("1")), dict);
    // A second move under z replaces the first, so the result holds z = 2.
    EXPECT_EQ(moveDictionaryItem(dict, "z", newStringValue("2")), dict);
    // Taking a value hands it out and empties its position, so a second take gives null.
    DataSet result = takeDataSetPoolValue(dict);
    EXPECT_TRUE(takeDataSetPoolValue(dict).isNull());
    clearDataSetPool();
    EXPECT_EQ(DataSet::toString(result, false), "{\"k\\\\y\" = (a,b);z = 2;}");
    // Element 1 under k\y is the node outside refers to, and outside stays shared because result
    // holds it too.
    EXPECT_EQ(result.get("k\\y.1").get(), outside.get());
    EXPECT_FALSE(outside.isUnique());
}

// Writes the content into the process's temporary folder and returns the file's path.
std::string writeFile(const std::string& name, const std::string& content) {
    return processTempFolder().write(name, content);
}

TEST(DataSetReaderTest, LoadsFilesAndReportsTheirErrors) {
    // The file begins with the three-byte mark and uses CR LF line ends. It is accepted, and
    // nothing is printed.
    std::string good = writeFile("dataset_reader_good.settings", "\xEF\xBB\xBF{\r\n  a = b;\r\n  c = (1, 2);\r\n}\r\n");
    // capture collects stdout from here on, so later checks compare the whole text gathered so
    // far.
    CaptureStdout capture;
    EXPECT_EQ(DataSet::toString(loadDataSetFile(good), false), "{a = b;c = (1,2);}");
    EXPECT_EQ(capture.text(), "");

    std::string bad = writeFile("dataset_reader_bad.settings", "{\n  a = b;\n  c = \x01;\n}\n");
    EXPECT_EQ(loadDataSetFile(bad).kind(), DataSetKind::Empty);
    EXPECT_EQ(capture.text(), "* while parsing \"" + bad + "\" file: syntax error : near \"\x01\" (2:7)\n");

    std::string crlf = writeFile("dataset_reader_crlf.settings", "{\r\na = b\r\nc = ;\r\n}");
    EXPECT_EQ(loadDataSetFile(crlf).kind(), DataSetKind::Empty);
    // At the end of input the near text is empty, and the column is the text's length, 10.
    std::string atEnd = writeFile("dataset_reader_end.settings", "{a = (b, c");
    EXPECT_EQ(loadDataSetFile(atEnd).kind(), DataSetKind::Empty);
    // Two values with no separator fail. The near text is the whole block with its newline
    // escaped, and the newline inside the block does not advance the line count, giving (0:13).
    std::string block = writeFile("dataset_reader_block.settings", "a [SGVs\nbG8=]");
    EXPECT_EQ(loadDataSetFile(block).kind(), DataSetKind::Empty);
    // 30000 open brackets overrun the parser, which reports memory exhausted at the 2001st bracket
    // and gives Empty.
    std::string deep = writeFile("dataset_reader_deep.settings", std::string(30000, '(') + std::string(30000, ')'));
    EXPECT_EQ(loadDataSetFile(deep).kind(), DataSetKind::Empty);
    EXPECT_EQ(capture.text(), "* while parsing \"" + bad + "\" file: syntax error : near \"\x01\" (2:7)\n" +
                                  "* while parsing \"" + crlf + "\" file: syntax error : near \";\" (4:5)\n" +
                                  "* while parsing \"" + atEnd + "\" file: syntax error : near \"\" (0:10)\n" +
                                  "* while parsing \"" + block + "\" file: syntax error : near \"[SGVs\\nbG8=]\" (0:13)\n" +
                                  "* while parsing \"" + deep + "\" file: memory exhausted : near \"(\" (0:2001)\n");
    // Removes every file the test wrote.
    for (const std::string& path : {good, bad, crlf, atEnd, block, deep}) std::remove(path.c_str());
}

TEST(DataSetReaderTest, FoldersAndMissingFilesGiveEmptyWithoutALine) {
    // A folder and a missing path both give Empty with no error line, unlike files that fail to
    // parse.
    std::string folder = processTempFolder() / "dataset_reader_folder";
    ::mkdir(folder.c_str(), 0700);
    CaptureStdout capture;
    EXPECT_EQ(loadDataSetFile(folder).kind(), DataSetKind::Empty);
    EXPECT_EQ(loadDataSetFile(folder + "/missing").kind(), DataSetKind::Empty);
    // The parser itself also refuses a folder instead of ending the process.
    EXPECT_FALSE(cgparserParseFile(folder, DataSetMode));
    EXPECT_EQ(capture.text(), "");
    ::rmdir(folder.c_str());
}

// Read as an ordinary user: root reads the file whatever its mode says.
TEST(DataSetReaderTest, UnreadableFileIsReportedLikeAMissingOne) {
    testsupport::TempFolder dir;
    // A non-empty reason means the folder cannot be handed to an ordinary user, and the test is
    // then skipped.
    if (std::string why = testsupport::shareWithUnprivileged(dir.path()); !why.empty()) GTEST_SKIP() << why;
    std::string path = dir.write("unreadable.settings", "{a=b;}");
    // Mode 0 leaves the file unreadable to any user but root.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    CaptureStdout capture;
    // The load runs as an ordinary user, and its kind comes back as an int. The trace lines it
    // prints are expected in capture.
    int kind = testsupport::runUnprivileged([&] {
        dataSetReaderTrace = true;
        return static_cast<int>(loadDataSetFile(path).kind());
    });
    EXPECT_EQ(kind, static_cast<int>(DataSetKind::Empty));
    // An unreadable file gives the same trace lines as a missing one, and no parse error line.
    EXPECT_EQ(capture.text(), "* Dataset: Loading from file " + path + "\n* Dataset: File " + path +
                                  " not found or can't be read\n");
}

TEST(DataSetReaderTest, TraceSwitchWritesLogLines) {
    CaptureStdout capture;
    dataSetReaderTrace = true;
    parseDataSetText("{a=");
    loadDataSetFile("/nonexistent/x.settings");
    // Turned off again so that later tests print no trace lines.
    dataSetReaderTrace = false;
    // With the trace on, a failed parse and a missing file each print their own lines, and nothing
    // else is printed.
    EXPECT_EQ(capture.text(),
              "* Dataset: string can't be parsed\n"
              "* Dataset: Loading from file /nonexistent/x.settings\n"
              "* Dataset: File /nonexistent/x.settings not found or can't be read\n");
}

// Keys that all share the dictionary hash ("Af" and "Ba" add the same to it) parse about
// as fast as keys of the same count and length that spread, and keep the table's order.
// Processor time, best of three; a dictionary that searched its chain would be hundreds of
// times slower here.
TEST(DataSetReaderTest, KeysOfOneHashParseAboutAsFastAsOthers) {
    // kKeys is 2 to the 15th power, so 15 pairs give each i its own key: bit j of i picks Af or Ba
    // for pair j.
    const int kKeys = 32768, kPairs = 15;
    std::vector<std::string> oneHash, spread;
    for (int i = 0; i < kKeys; ++i) {
        std::string key, other;
        for (int j = 0; j < kPairs; ++j) {
            key += (i >> j & 1) ? "Ba" : "Af";
            // The spread keys have the same count and length, 30 bytes. The parity of each
            // even-position character still carries bit j of i, so the keys stay distinct while
            // their characters vary.
            other += static_cast<char>('a' + (i >> j & 1) + 2 * ((i * 7 + j) % 13));
            other += static_cast<char>('a' + j);
        }
        oneHash.push_back(key);
        spread.push_back(other);
    }
    // Checks the premise: the all-Af key and the all-Ba key hash the same.
    ASSERT_EQ(hashStringKey(oneHash.front()), hashStringKey(oneHash.back()));
    double seconds[2];
    for (bool colliding : {true, false}) {
        const std::vector<std::string>& keys = colliding ? oneHash : spread;
        std::string text = "{";
        for (const std::string& key : keys) text += key + "=x;";
        text += "}";
        DataSet parsed;
        // Starts from a large value so that the first round sets the minimum.
        seconds[colliding] = 1e9;
        for (int round = 0; round < 3; ++round) {
            // Thread processor time, best of three rounds, to damp noise from other work.
            const double start = testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
            parsed = parseDataSetText(text);
            seconds[colliding] = std::min(seconds[colliding], testsupport::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start);
        }
        // No two keys are equal, so every key must become its own entry.
        ASSERT_EQ(parsed->dictionary.size(), keys.size());
        // The order a table of the keys, inserted in the text's order, has.
        StringHashTable<int> table;
        // The reference table gets each key once, in text order, and the parsed dictionary must
        // iterate in the same order.
        for (const std::string& key : keys) table.emplaceNew(key, 0);
        std::vector<std::string> expected, got;
        for (const auto& entry : table) expected.push_back(entry.key);
        for (const auto& entry : parsed->dictionary) got.push_back(entry.key);
        EXPECT_EQ(got, expected);
    }
    // The colliding keys may take up to four times the spread keys' time, plus 0.05 s of slack.
    EXPECT_LT(seconds[true], 4 * seconds[false] + 0.05)
        << "one hash " << seconds[true] << " s, spread " << seconds[false] << " s";
}

}  // namespace
}  // namespace cgp

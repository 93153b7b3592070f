/*
 * Tests the command-line builder, which starts from a command name, appends words, keywords,
 * quoted strings, data words, datasets and numbers, and returns the line through text(). Elements
 * between when(condition) and end() are written only when the condition holds, and then without
 * the checks a bare element gets. Refused input throws a ProtocolException with the message
 * "invalid or missing argument", and a refused element leaves the line as it was before it. The
 * tests also cover number formatting under a changed global locale and the requireSingleLine and
 * hasKeys helpers that the builder's header exposes.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "foundation/exception.h"

namespace {

using cgp::DataSet;
using cgp::DataSetKind;
using cgp::cli_internal::CommandLine;

// Builds an Array whose elements are string values in the given order; array({}) gives the empty
// array that a bare dataSet refuses but dataSetOfKind accepts.
DataSet array(std::initializer_list<const char*> elements) {
    DataSet value(DataSetKind::Array);
    for (const char* e : elements) value->array.push_back(DataSet(e));
    return value;
}

// Builds a Dictionary of string values through operator[], so a repeated key keeps its last value;
// an empty key can be stored and is then refused when written.
DataSet dictionary(std::initializer_list<std::pair<const char*, const char*>> entries) {
    DataSet value(DataSetKind::Dictionary);
    for (const auto& e : entries) value->dictionary[e.first] = DataSet(e.second);
    return value;
}

// Fails the test if build returns normally, and checks both the message and a code of 0; an
// exception of any other type is not caught here.
void expectInvalidArgument(void (*build)()) {
    try {
        build();
        ADD_FAILURE() << "no exception";
    } catch (const tmg::ProtocolException& e) {
        EXPECT_EQ(e.getMessage(), "invalid or missing argument");
        EXPECT_EQ(e.getCode(), 0);
    }
}

// The array is filled before any comparison, so an exception from one case stops the whole test
// before any expected text is compared.
TEST(CommandLineTest, ArgumentForms) {
    struct Case { std::string built; std::string expected; };
    // Cases worth tracing: quoted leaves "abc_1.2" bare but quotes "a b" and "a-b@c"; freeText
    // turns CR LF into one \e and drops a lone CR, so "q\"\\\t\r" comes out as "q\"\\\t" in
    // quotes; the dictionary is written with "a" before "k" though "k" was set first; a true group
    // writes word("") as "X " with its space, although a bare word("") is refused.
    const Case cases[] = {
        {CommandLine("Shutdown").text(), "Shutdown"},
        {CommandLine("deleteList").word("list@example.com").text(), "deleteList list@example.com"},
        {CommandLine("RenameAccount").word("a").keyword("into").word("b").text(), "RenameAccount a into b"},
        // word and in quotes: nothing escaped, so what the caller escaped goes as it is.
        {CommandLine("X").word("j\xC3\xB6" "e+tag%x@example.com").text(), "X j\xC3\xB6" "e+tag%x@example.com"},
        {CommandLine("SetClientIPs").inQuotes("1.2.3.4 \\\"x\\\" \\\\").text(),
         "SetClientIPs \"1.2.3.4 \\\"x\\\" \\\\\""},
        {CommandLine("X").inQuotes("tab\there \\e \xFF").text(), "X \"tab\there \\e \xFF\""},
        // web-file data: the caller's form, one value of the dataset text.
        {CommandLine("PutWebFile").dataWord("[SGVsbG8=]").text(), "PutWebFile [SGVsbG8=]"},
        {CommandLine("PutWebFile").dataWord("\"a b\\e\"").dataWord("Hello").text(), "PutWebFile \"a b\\e\" Hello"},
        // quoted: the dataset writer's one-line string.
        {CommandLine("X").quoted("abc_1.2").text(), "X abc_1.2"},
        {CommandLine("X").quoted("a b").text(), "X \"a b\""},
        {CommandLine("X").quoted("a-b@c").text(), "X \"a-b@c\""},
        {CommandLine("SetRouterTable").quoted("<a>=b\n<c>=d\n").text(), "SetRouterTable \"<a>=b\\e<c>=d\\e\""},
        {CommandLine("X").freeText("q\"\\\t\r").text(), "X \"q\\\"\\\\\\t\""},
        {CommandLine("PostServerAlert").freeText("one\r\ntwo").text(), "PostServerAlert \"one\\etwo\""},
        {CommandLine("X").quoted(std::string("n\0l", 3)).text(), "X \"n\\0l\""},
        // dataset: one-line form.
        {CommandLine("SetServerRules").dataSet(array({"a b", "c"}), DataSetKind::Array).text(),
         "SetServerRules (\"a b\",c)"},
        {CommandLine("UpdateModule").word("SMTP").dataSet(dictionary({{"k", "v"}, {"a", "1 2"}}), DataSetKind::Dictionary).text(),
         "UpdateModule SMTP {a = \"1 2\";k = v;}"},
        {CommandLine("X").dataSet(DataSet("s"), DataSetKind::String).text(), "X s"},
        {CommandLine("SetAccountRules").word("a").dataSetOfKind(array({}), DataSetKind::Array).text(),
         "SetAccountRules a ()"},
        // numbers.
        {CommandLine("WriteLog").number(std::int32_t{5}).quoted("text").text(), "WriteLog 5 text"},
        {CommandLine("WriteLog").number(std::int32_t{-1}).text(), "WriteLog -1"},
        {CommandLine("X").number(std::numeric_limits<std::int32_t>::min()).text(), "X -2147483648"},
        {CommandLine("X").number(std::uint64_t{0}).number(std::numeric_limits<std::uint64_t>::max()).text(),
         "X 0 18446744073709551615"},
        // optional groups: written under their condition only, never checked.
        {CommandLine("ListMailboxes").word("a").when(false).keyword("FILTER").inQuotes("f").end()
             .when(true).keyword("AUTH").word("b").end().text(),
         "ListMailboxes a AUTH b"},
        {CommandLine("ListSubscribers").word("l").when(true).keyword("FILTER").inQuotes("").end()
             .when(true).number(std::int32_t{10}).end().text(),
         "ListSubscribers l FILTER \"\" 10"},
        {CommandLine("CreateDomain").word("d").when(false).dataSet(DataSet(DataSetKind::Dictionary)).end().text(),
         "CreateDomain d"},
        {CommandLine("RejectQueueMessage").word("m").when(true).quoted("").end().text(), "RejectQueueMessage m \"\""},
        {CommandLine("CreateDomainSkin").when(true).word("d").keyword("SKIN").end().inQuotes("s").text(),
         "CreateDomainSkin d SKIN \"s\""},
        {CommandLine("X").when(true).word("").end().text(), "X "},
    };
    // Reported cases carry no label, so a failure shows only the built and the expected text.
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Outside a group, each of these empty or mismatched arguments throws: empty strings, an Empty
// dataset, a dictionary without keys, a value of another kind than the one named, an empty array,
// a string of only CRs, and the Data and Empty kinds.
TEST(CommandLineTest, RequiredArgumentsAreChecked) {
    expectInvalidArgument([] { CommandLine("X").word(""); });
    expectInvalidArgument([] { CommandLine("X").quoted(""); });
    expectInvalidArgument([] { CommandLine("X").inQuotes(""); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet(), DataSetKind::Dictionary); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet(DataSetKind::Dictionary), DataSetKind::Dictionary); });
    expectInvalidArgument([] { CommandLine("X").dataSet(array({"a"}), DataSetKind::Dictionary); });
    expectInvalidArgument([] { CommandLine("X").dataSet(array({}), DataSetKind::Array); });
    expectInvalidArgument([] { CommandLine("X").dataSet(dictionary({{"a", "b"}}), DataSetKind::Array); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet(""), DataSetKind::String); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet("\r\r"), DataSetKind::String); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet(DataSetKind::Data), DataSetKind::Data); });
    expectInvalidArgument([] { CommandLine("X").dataSet(DataSet(DataSetKind::Empty), DataSetKind::Empty); });
    // dataSetOfKind differs from dataSet only where the kind is met: an empty array passes as
    // "()", but an empty dictionary named as an Array, or an Empty value, is still refused.
    expectInvalidArgument([] { CommandLine("X").dataSetOfKind(dictionary({}), DataSetKind::Array); });
    expectInvalidArgument([] { CommandLine("X").dataSetOfKind(DataSet(), DataSetKind::Array); });
}

// A name that would not stay one element of the line is refused, wherever it stands: the
// injections would send a keyword, settings or another account to act for.
TEST(CommandLineTest, NamesThatWouldNotStayOneElementAreRefused) {
    // Captureless lambdas convert to the function pointer, so each case runs its builder inside
    // expectInvalidArgument.
    struct Case {
        const char* what;
        void (*build)();
    };
    const Case cases[] = {
        {"settings after an account", [] { CommandLine("CreateAccount").word("joe@example.com {AccessModes=All;}"); }},
        {"keyword after a domain", [] { CommandLine("DeleteDomain").word("example.com force"); }},
        {"tab", [] { CommandLine("X").word("a\tb"); }},
        {"control character", [] { CommandLine("X").word("a\x01"); }},
        {"delete character", [] { CommandLine("X").word("a\x7F"); }},
        {"double quote", [] { CommandLine("X").word("a\"b"); }},
        {"optional word", [] { CommandLine("X").word("a").when(true).keyword("AUTH").word("b c").end(); }},
        // Bytes the server reads as structure: the name would end there and the rest stand
        // as a list, a dictionary, a data block, a separator or a special word.
        {"settings right after an account", [] { CommandLine("CreateAccount").word("joe@example.com{AccessModes=All;}"); }},
        {"open brace", [] { CommandLine("X").word("a{"); }},
        {"close brace", [] { CommandLine("X").word("a}"); }},
        {"open parenthesis", [] { CommandLine("GetAccountSettings").word("a@x.org(1"); }},
        {"close parenthesis", [] { CommandLine("X").word(")"); }},
        {"data block after a domain", [] { CommandLine("DeleteDomain").word("example.org[Zm9yY2U=]"); }},
        {"close bracket", [] { CommandLine("X").word("a]"); }},
        {"comma and keyword", [] { CommandLine("DeleteDomain").word("example.org,force"); }},
        {"semicolon", [] { CommandLine("X").word("a;b"); }},
        {"special word", [] { CommandLine("RenameDomain").word("x.org").keyword("into").word("#NULL#"); }},
        {"number word", [] { CommandLine("X").word("#5"); }},
        {"hash inside", [] { CommandLine("X").word("a#T01-01-2000_12:00:00"); }},
        {"optional type", [] { CommandLine("CreateAccount").word("joe@x.org").when(true).word("macnt{A=B;}").end(); }},
        {"address word", [] { CommandLine("X").addressWord("192.0.2.1{x=y;}"); }},
        {"address word with more after it", [] { CommandLine("X").addressWord("#I[192.0.2.1]{x=y;}"); }},
        {"address word without its bracket", [] { CommandLine("X").addressWord("#I[192.0.2.1"); }},
        {"address word with an empty port", [] { CommandLine("X").addressWord("#I[192.0.2.1]:"); }},
        {"address word of letters", [] { CommandLine("X").addressWord("#I[evil]"); }},
        {"address word that is another special word", [] { CommandLine("X").addressWord("#NULL#"); }},
        {"empty address word", [] { CommandLine("X").addressWord(""); }},
        {"quote closing a mailbox", [] { CommandLine("X").inQuotes("INBOX\" AUTH \"postmaster@example.com"); }},
        {"quote at the start", [] { CommandLine("X").inQuotes("\""); }},
        {"escaped backslash before a quote", [] { CommandLine("X").inQuotes("a\\\\\" AUTH b"); }},
        {"one backslash at the end", [] { CommandLine("X").inQuotes("INBOX\\"); }},
        {"three backslashes at the end", [] { CommandLine("X").inQuotes("a\\\\\\"); }},
        {"optional filter", [] { CommandLine("X").word("a").when(true).keyword("FILTER").inQuotes("f\"").end(); }},
    };
    // SCOPED_TRACE adds the case's label to any failure reported within this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectInvalidArgument(c.build);
    }
    // Written only under its condition, an optional element is checked only then.
    EXPECT_EQ(CommandLine("X").when(false).word("a b").inQuotes("\"").end().text(), "X");
}

// What the line would not give back is refused in optional groups too, and the builder keeps
// the line as it was before the refused element, whatever its form.
TEST(CommandLineTest, RefusedElementsLeaveTheLineAsItWas) {
    // One dictionary with an empty key beside a good one, passed to every case so that the lambdas
    // need no capture.
    DataSet emptyKey = dictionary({{"", "x"}, {"a", "b"}});
    struct Case {
        const char* what;
        void (*add)(CommandLine&, const DataSet&);
    };
    const Case cases[] = {
        {"quoted with a CR", [](CommandLine& l, const DataSet&) { l.quoted("a\rb"); }},
        {"free text of a CR", [](CommandLine& l, const DataSet&) { l.freeText("\r"); }},
        {"in quotes with an unknown escape", [](CommandLine& l, const DataSet&) { l.inQuotes("a\\q\" x"); }},
        {"data word with more after it", [](CommandLine& l, const DataSet&) { l.dataWord("[QUJD] x"); }},
        {"dataset with an empty key", [](CommandLine& l, const DataSet& v) { l.dataSet(v, DataSetKind::Dictionary); }},
        {"dataset of the kind with an empty key", [](CommandLine& l, const DataSet& v) { l.dataSetOfKind(v, DataSetKind::Dictionary); }},
        {"optional quoted with a CR", [](CommandLine& l, const DataSet&) { l.when(true).quoted("\r").end(); }},
        {"optional in quotes with an unknown escape", [](CommandLine& l, const DataSet&) { l.when(true).inQuotes("\\x").end(); }},
        {"optional dataset with an empty key", [](CommandLine& l, const DataSet& v) { l.when(true).dataSet(v).end(); }},
        {"optional Empty dataset", [](CommandLine& l, const DataSet&) { l.when(true).dataSet(DataSet()).end(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same accepted prefix, X a "b", before the element that must be
        // refused.
        CommandLine line("X");
        line.word("a").inQuotes("b");
        try {
            c.add(line, emptyKey);
            ADD_FAILURE() << "not refused";
        } catch (const tmg::ProtocolException& e) {
            EXPECT_EQ(e.getMessage(), "invalid or missing argument");
        }
        // Appending a number after the refusal shows the builder is still usable; any text left by
        // the refused element would change the expected X a "b" 1.
        EXPECT_EQ(line.number(std::int32_t{1}).text(), "X a \"b\" 1");
    }
    // Optional free text is not required: nothing left once written is still sent, as "".
    EXPECT_EQ(CommandLine("RejectQueueMessage").word("m").when(true).freeText("\r").end().text(),
              "RejectQueueMessage m \"\"");
}

// The bytes ordinary names use go as they are, never quoted.
TEST(CommandLineTest, OrdinaryNamesAreSentAsTheyStand) {
    // Punctuation, UTF-8 bytes, a backslash and shell-like symbols are none of the bytes refused
    // above, so they must pass without quoting.
    for (const char* name : {"joe+tag@x.org", "o'brien@x.org", "a%b@x.org", "first.last@x.org",
                             "SRS0=ab=CD=y.org=joe@z.org", "bob!relay@x.org", "j\xC3\xB6rg@m\xC3\xBCller.de",
                             "\xE6\x97\xA5\xE6\x9C\xAC@x.org", "a\\b", "~user$&*?^`|/<>:@x.org"}) {
        SCOPED_TRACE(name);
        // Each name is written twice, bare and inside a true group, which also checks the single
        // space between them.
        EXPECT_EQ(CommandLine("X").word(name).when(true).word(name).end().text(), std::string("X ") + name + " " + name);
        EXPECT_EQ(CommandLine("X").addressWord(name).text(), std::string("X ") + name);
    }
    // A client address may also be the dataset text's network address, whole.
    for (const char* address : {"192.0.2.1", "#I[192.0.2.1]", "#I[192.0.2.1]:8100", "#i[::1]", "2001:db8::1"}) {
        // Plain IPv4 and IPv6 forms and the #I[...] form, with or without a port and in either
        // case of I, all pass unchanged.
        SCOPED_TRACE(address);
        EXPECT_EQ(CommandLine("X").addressWord(address).text(), std::string("X ") + address);
    }
}

// Only CR, LF and NUL bytes make a line fail, even a CR LF at the very end; a tab, DEL and 0xFF
// are accepted.
TEST(CommandLineTest, SingleLineCheck) {
    using cgp::cli_internal::requireSingleLine;
    requireSingleLine("Noop");
    // Here \e is the two bytes backslash and e written in the line, not a line break, so the line
    // is accepted.
    requireSingleLine("X \"a\\eb\" \t \x7f \xff");
    for (const std::string& bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3),
                                   std::string("Noop\r\n"), std::string("\n")}) {
        SCOPED_TRACE(bad);
        // Each bad line must throw the same exception as a refused argument.
        try {
            requireSingleLine(bad);
            ADD_FAILURE() << "accepted";
        } catch (const tmg::ProtocolException& e) {
            EXPECT_EQ(e.getMessage(), "invalid or missing argument");
        }
    }
}

// A numeric facet that groups every three digits with a comma: a stream imbued with the
// global locale would write 4096 as "4,096".
struct GroupingPunct : std::numpunct<char> {
    // Returns a comma as the separator between digit groups.
    char do_thousands_sep() const override { return ','; }
    // One group size of 3 that repeats, so 1234567 would read 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(CommandLineTest, NumbersIgnoreTheGlobalLocale) {
    // std::locale takes ownership of the new facet; the previous global locale is kept so it can
    // be restored for later tests.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    // The line is built while the grouping locale is global.
    std::string line = CommandLine("GetWebFile").number(std::uint64_t{4096}).number(std::int32_t{-1234567}).text();
    std::ostringstream grouped;
    // Shows the new global locale reaches a freshly made stream, so the plain digits in line come
    // from the builder's own formatting.
    grouped << 4096;
    // Restored before any check, so a failed expectation cannot leave later tests with grouped
    // numbers.
    std::locale::global(previous);
    EXPECT_EQ(grouped.str(), "4,096");  // the global locale does group
    EXPECT_EQ(line, "GetWebFile 4096 -1234567");
}

// hasKeys is true only for a Dictionary holding at least one key; an empty dictionary, an array, a
// string and an Empty value all give false.
TEST(CommandLineTest, HasKeysOnlyForADictionaryWithKeys) {
    using cgp::cli_internal::hasKeys;
    EXPECT_TRUE(hasKeys(dictionary({{"a", "b"}})));
    EXPECT_FALSE(hasKeys(DataSet(DataSetKind::Dictionary)));
    EXPECT_FALSE(hasKeys(array({"a"})));
    EXPECT_FALSE(hasKeys(DataSet("a")));
    // An Empty value has no keys, so the group below is skipped and its unchecked dataSet adds
    // nothing.
    EXPECT_FALSE(hasKeys(DataSet()));
    // Written without a check inside a group, however the value looks.
    EXPECT_EQ(CommandLine("CreateDomain").word("x.org").when(hasKeys(DataSet())).dataSet(DataSet()).end().text(),
              "CreateDomain x.org");
}

}  // namespace

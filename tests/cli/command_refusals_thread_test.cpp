// Arguments the command methods refuse: each refusal is proved unsent by a sentinel line, the
// next line the server receives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_server.h"
#include "foundation/exception.h"

namespace {

using cgp::CLI;
using cgp::DataSet;
using cgp::DataSetKind;
using clitest::ConnectionScript;
using clitest::Milliseconds;
using clitest::ScriptedServer;

// Builds a Dictionary with a single String entry, a valid dataset; the rows that pass it
// (createAccount, mergeMailboxACL) are refused for another argument, so it cannot be what the
// refusal is about.
DataSet dictionary() {
    DataSet value(DataSetKind::Dictionary);
    // DataSet reaches its contents through "->", so the entry is added in place to the value about
    // to be returned.
    value->dictionary["Key"] = DataSet("Value");
    return value;
}

// Builds an Array with one String element: a valid Array, and the wrong kind where a method takes
// a Dictionary, as for setServerAlerts and setMailboxAliases below.
DataSet array() {
    DataSet value(DataSetKind::Array);
    value->array.push_back(DataSet("one"));
    return value;
}

// A Dictionary of the entries, a null value standing for an Empty one.
DataSet settings(std::initializer_list<std::pair<std::string, const char*>> entries) {
    // Starts from a Dictionary with no key, so a call with an empty list gives a value like
    // kNoDictionary.
    DataSet value(DataSetKind::Dictionary);
    // A null text becomes a value of kind Empty and any other text a String, which lets rows build
    // the Empty values the refusals below cover.
    for (const auto& [key, text] : entries) value->dictionary[key] = text ? DataSet(text) : DataSet(DataSetKind::Empty);
    return value;
}

// A container holding one value.
DataSet holding(DataSetKind kind, const DataSet& inner) {
    // The kind picks both the container built and where the inner value goes.
    DataSet value(kind);
    // Only an Array takes the value as an element; any other kind stores it under the key "Inner",
    // so the rows below pass only Array or Dictionary.
    if (kind == DataSetKind::Array)
        value->array.push_back(inner);
    else
        value->dictionary["Inner"] = inner;
    // The result nests the inner value one level down, so the refusals that use it show the checks
    // reach inside containers.
    return value;
}

// A Dictionary without a key, refused where settings are required, as in updateModule,
// createGroup, setMailboxACL and setAccountDefaults below.
const DataSet kNoDictionary(DataSetKind::Dictionary);
// An Array without an element, refused by setServerRules, setDomainRules, setDomainAliases and
// setAccountAliases below, while setAccountRules sends an empty Array as "()" in the last test of
// this file.
const DataSet kNoArray(DataSetKind::Array);

// One case: a label given to SCOPED_TRACE so a failure names the row, and a call that must throw
// before the client writes anything.
struct Refusal {
    const char* what;
    std::function<void(CLI&)> call;
};

// The order of entries is the order of the calls and so of the Noop lines the server receives; the
// script takes its Noop count from this array's size, so a new row needs no other change.
const Refusal kRefusals[] = {
    // Texts of every form, required wherever they stand.
    {"word first", [](CLI& c) { c.rejectQueueMessage("", "why"); }},
    {"word after an optional domain", [](CLI& c) { c.processBounce("joe@x.org", "", true); }},
    {"word after a keyword", [](CLI& c) { c.createWebUserSession("joe@x.org", "", "My Skin"); }},
    {"word of web data", [](CLI& c) { c.putWebFileAt("joe@x.org", "f", "", 1); }},
    {"quoted", [](CLI& c) { c.setRouterTable(""); }},
    {"quoted password", [](CLI& c) { c.setAccountPassword("joe@x.org", ""); }},
    {"quoted class after AUTH", [](CLI& c) { c.setMailboxClass("joe@x.org", "INBOX", "", "admin@x.org"); }},
    {"in quotes", [](CLI& c) { c.setClusterClientIPs(""); }},
    {"in quotes skin data", [](CLI& c) { c.storeClusterSkinFile("My Skin", "f", ""); }},
    {"in quotes new name", [](CLI& c) { c.renameServerSkin("My Skin", ""); }},
    {"skin after an optional domain", [](CLI& c) { c.createDomainSkin("x.org", ""); }},
    {"file after an empty domain", [](CLI& c) { c.storeDomainSkinFile("", "My Skin", "", "d"); }},
    {"file of a partial read", [](CLI& c) { c.getWebFilePart("joe@x.org", "", 0, 0); }},
    {"account of a mailbox", [](CLI& c) { c.createMailbox("", "INBOX", ""); }},
    {"mailbox", [](CLI& c) { c.getMailboxInfo("joe@x.org", "", "admin@x.org"); }},
    {"new mailbox name", [](CLI& c) { c.renameMailboxes("joe@x.org", "A", "", ""); }},
    {"getMailboxRights without authAccount", [](CLI& c) { c.getMailboxRights("joe@x.org", "INBOX", ""); }},
    {"Key", [](CLI& c) { c.getAccountInfo("joe@x.org", ""); }},
    {"list operation", [](CLI& c) { c.list("news@x.org", "", "sub@z.org", true, true); }},
    {"list subscriber", [](CLI& c) { c.list("news@x.org", "subscribe", "", false, false); }},
    {"listSubscribers list", [](CLI& c) { c.listSubscribers("", "a*", 10); }},
    {"forwarder address", [](CLI& c) { c.createForwarder("fwd@x.org", ""); }},
    {"createAccount account", [](CLI& c) { c.createAccount("", dictionary(), "", false); }},
    {"writeLog text", [](CLI& c) { c.writeLog(5, ""); }},
    {"verifyAccountPassword account", [](CLI& c) { c.verifyAccountPassword("", "pw"); }},
    {"verifyAccountPassword password", [](CLI& c) { c.verifyAccountPassword("joe@x.org", ""); }},
    {"addAccountSubscription account", [](CLI& c) { c.addAccountSubscription("", DataSet("INBOX")); }},
    {"mergeMailboxACL mailbox", [](CLI& c) { c.mergeMailboxACL("joe@x.org", "", dictionary(), ""); }},
    // Names that would not stay one element: each would change what the command does.
    {"settings in an account name",
     [](CLI& c) { c.createAccount("joe@example.com {AccessModes=All;Password=x;}", DataSet(), "", false); }},
    {"keyword in a domain name", [](CLI& c) { c.deleteDomain("example.com force", false); }},
    {"AUTH in a mailbox name",
     [](CLI& c) { c.getMailboxACL("joe@example.com", "INBOX\" AUTH \"postmaster@example.com", ""); }},
    {"mailbox escaping its closing quote", [](CLI& c) { c.deleteMailbox("joe@example.com", "INBOX\\", ""); }},
    {"optional authAccount", [](CLI& c) { c.createMailbox("joe@x.org", "INBOX", "admin@x.org MAILBOX"); }},
    {"optional domain of a skin", [](CLI& c) { c.createDomainSkin("x.org SKIN \"a\"", "My Skin"); }},
    {"list subscriber with a tab", [](CLI& c) { c.list("news@x.org", "subscribe", "sub@z.org\tconfirm", false, false); }},
    {"group", [](CLI& c) { c.deleteGroup("staff@x.org\""); }},
    {"skin", [](CLI& c) { c.deleteServerSkin("a\" \"b"); }},
    {"address list", [](CLI& c) { c.setClientIPs("10.0.0.1\"\"10.0.0.2"); }},
    {"skin-file data", [](CLI& c) { c.storeServerSkinFile("My Skin", "f", "<b class=\"x\">"); }},
    {"optional list filter", [](CLI& c) { c.listSubscribers("news@x.org", "a\"", 0); }},
    // Names without a blank that still carry structure, read by the server as a name and a
    // dictionary, a list, a data block, a separator or a special word.
    {"settings right after an account",
     [](CLI& c) { c.createAccount("joe@example.com{AccessModes=All;}", DataSet(), "", false); }},
    {"settings through the account type",
     [](CLI& c) { c.createAccount("joe@example.com", DataSet(), "macnt{AccessModes=All;}", false); }},
    {"settings after a new account name", [](CLI& c) { c.renameAccount("a@x.org", "b@x.org{AccessModes=All;}"); }},
    {"settings after a forwarding address", [](CLI& c) { c.createForwarder("f@x.org", "evil@y.org{x=y;}"); }},
    {"comma and keyword after a domain", [](CLI& c) { c.deleteDomain("example.org,force", false); }},
    {"data block after a domain", [](CLI& c) { c.deleteDomain("example.org[Zm9yY2U=]", false); }},
    {"list after an account", [](CLI& c) { c.getAccountSettings("a@x.org(1)"); }},
    {"special word as a new domain name", [](CLI& c) { c.renameDomain("x.org", "#NULL#"); }},
    {"semicolon in an optional domain", [](CLI& c) { c.listAccounts("x.org;"); }},
    {"close bracket in an optional authAccount", [](CLI& c) { c.listMailboxes("joe@x.org", "", "admin@x.org]"); }},
    {"brace in a list subscriber", [](CLI& c) { c.list("news@x.org", "subscribe", "sub@z.org}", false, false); }},
    {"number word as a queue message", [](CLI& c) { c.rejectQueueMessage("#12", ""); }},
    {"settings after a session address", [](CLI& c) { c.createWebUserSession("joe@x.org", "#I[192.0.2.1]{x=y;}", ""); }},
    // Datasets: empty, of the wrong kind, or no value at all.
    {"empty Dictionary", [](CLI& c) { c.updateModule("SMTP", kNoDictionary); }},
    {"Array for a Dictionary", [](CLI& c) { c.setServerAlerts(array()); }},
    {"String for a Dictionary", [](CLI& c) { c.setWebUser("joe@x.org", DataSet("x")); }},
    {"null handle", [](CLI& c) { c.setClusterIntercept(DataSet()); }},
    {"empty Array", [](CLI& c) { c.setServerRules(kNoArray); }},
    {"Dictionary for an Array", [](CLI& c) { c.setClusterRules(dictionary()); }},
    {"dataset after an empty domain", [](CLI& c) { c.setAccountDefaults("", kNoDictionary); }},
    {"empty Array after an empty domain", [](CLI& c) { c.setDomainAliases("", kNoArray); }},
    {"setDomainRules empty Array", [](CLI& c) { c.setDomainRules("x.org", kNoArray); }},
    {"setAccountAliases empty Array", [](CLI& c) { c.setAccountAliases("joe@x.org", kNoArray); }},
    {"setAccountAliases String", [](CLI& c) { c.setAccountAliases("joe@x.org", DataSet("alias")); }},
    {"setAccountRules Dictionary", [](CLI& c) { c.setAccountRules("joe@x.org", dictionary()); }},
    {"setAccountRules null handle", [](CLI& c) { c.setAccountRules("joe@x.org", DataSet()); }},
    {"createGroup empty Dictionary", [](CLI& c) { c.createGroup("staff@x.org", kNoDictionary); }},
    {"setMailboxACL empty Dictionary", [](CLI& c) { c.setMailboxACL("joe@x.org", "INBOX", kNoDictionary, ""); }},
    {"setMailboxAliases Array", [](CLI& c) { c.setMailboxAliases("joe@x.org", array()); }},
    {"mergeMailboxACL Array", [](CLI& c) { c.mergeMailboxACL("joe@x.org", "INBOX", array(), ""); }},
    {"mergeMailboxACL null handle", [](CLI& c) { c.mergeMailboxACL("joe@x.org", "INBOX", DataSet(), "admin@x.org"); }},
    // Arguments that the line would not give back as passed. In quotes: an escape the
    // dataset text has not ends the quoted string there, so the rest would be a list and a
    // dictionary of their own.
    {"mailbox with an unknown escape", [](CLI& c) { c.deleteMailbox("joe@x.org", "INBOX\\q (x) {y=z;}", ""); }},
    {"list filter with an unknown escape", [](CLI& c) { c.listSubscribers("news@x.org", "a\\q) 5", 0); }},
    {"skin-file data with an unknown escape", [](CLI& c) { c.storeServerSkinFile("My Skin", "f", "a\\x"); }},
    {"skin with a short three-digit escape", [](CLI& c) { c.createServerSkin("a\\12"); }},
    {"new mailbox name with an escape of a blank", [](CLI& c) { c.renameMailbox("joe@x.org", "A", "B\\ C", ""); }},
    // Datasets: keys come back exactly, and nothing is written as nothing.
    {"settings whose CR keys merge",
     [](CLI& c) {
         // "RealName" and "RealName\r" are separate keys here, so the dataset holds three entries;
         // the whole call is refused, not sent with a key changed or dropped.
         c.updateAccountSettings("joe@x.org",
                                 settings({{"RealName", "Joe"}, {"RealName\r", "Mallory"}, {"AccessModes\r", "All"}}));
     }},
    {"a key holding a CR", [](CLI& c) { c.setAccountSettings("joe@x.org", settings({{"AccessModes\r", "All"}})); }},
    {"an empty key", [](CLI& c) { c.setAccountSettings("joe@x.org", settings({{"", "x"}})); }},
    {"an Empty value", [](CLI& c) { c.setDomainSettings("x.org", settings({{"k", nullptr}})); }},
    {"an Empty value beside others", [](CLI& c) { c.updateModule("SMTP", settings({{"Log", "Low"}, {"k", nullptr}})); }},
    {"a nested key holding a CR",
     [](CLI& c) { c.setServerRules(holding(DataSetKind::Array, settings({{"a\r", "b"}}))); }},
    {"a nested empty key", [](CLI& c) { c.setAccountRights("joe@x.org", holding(DataSetKind::Dictionary, settings({{"", "b"}}))); }},
    {"an Empty value in an array's dictionary",
     [](CLI& c) { c.setAccountAliases("joe@x.org", holding(DataSetKind::Array, settings({{"k", nullptr}}))); }},
    {"an optional settings Dictionary with an empty key",
     [](CLI& c) { c.createDomain("x.org", settings({{"", "x"}, {"a", "b"}})); }},
    // Quoted texts: nothing left once written, or a password that would lose its CR.
    {"a password of a CR", [](CLI& c) { c.setAccountPassword("joe@x.org", "\r"); }},
    {"a password to verify of CRs", [](CLI& c) { c.verifyAccountPassword("joe@x.org", "\r\r"); }},
    {"a password holding a CR", [](CLI& c) { c.setAccountPassword("joe@x.org", "pa\rss"); }},
    {"a password ending in CR LF", [](CLI& c) { c.setAccountPassword("joe@x.org", "pass\r\n"); }},
    {"a subset holding a CR", [](CLI& c) { c.removeAccountSubset("joe@x.org", "No\rtes"); }},
    {"a mailbox class holding a CR", [](CLI& c) { c.setMailboxClass("joe@x.org", "INBOX", "IPF.Note\r", ""); }},
    {"an alert of a CR", [](CLI& c) { c.postAccountAlert("joe@x.org", "\r"); }},
    {"a domain alert of a CR", [](CLI& c) { c.postDomainAlert("x.org", "\r"); }},
    {"a server alert of CRs", [](CLI& c) { c.postServerAlert("\r\r"); }},
    {"a Router table of a CR", [](CLI& c) { c.setRouterTable("\r"); }},
    {"a cluster Router table of a CR", [](CLI& c) { c.setClusterRouterTable("\r"); }},
    // Data words: exactly one value of the dataset text.
    {"web-file data with more after it", [](CLI& c) { c.putWebFile("joe@x.org", "f.txt", "[QUJD] OFFSET 0"); }},
    {"web-interface data with a list after it", [](CLI& c) { c.putWebUserInterface("x.org", "f", "[QUJD] (evil)"); }},
    {"web-file data of a word, a keyword and settings", [](CLI& c) { c.putWebFile("joe@x.org", "f.txt", "x,force;{a=b;}"); }},
    {"web-file data of bare Base64", [](CLI& c) { c.putWebFileAt("joe@x.org", "f.txt", "SGVsbG8=", 4); }},
    {"web-file data without its closing bracket", [](CLI& c) { c.putWebFile("joe@x.org", "f.txt", "[QUJD"); }},
    {"web-file data with a blank before it", [](CLI& c) { c.putWebFile("joe@x.org", "f.txt", " [QUJD]"); }},
    {"web-file data with a blank inside", [](CLI& c) { c.putWebFile("joe@x.org", "f.txt", "[QU JD]"); }},
    {"web-interface data of a quoted string and more", [](CLI& c) { c.putWebUserInterface("x.org", "f", "\"a\"b"); }},
};

// Every refused call is followed by a Noop; had a call written a line, the server would read it
// where the script expects that Noop, and the comparison of all received lines at the end would
// fail.
TEST(CliCommandRefusalThreadTest, RefusedArgumentsSendNothing) {
    // The script starts at the logged-in state, whose two lines, kApopLine and "inline", open the
    // expected list below.
    ConnectionScript script = clitest::loggedIn();
    // One expected Noop, answered 200 OK, per refusal; std::size keeps the count equal to the
    // array's, else the session would wait for a line that never comes or see one too many.
    for (std::size_t i = 0; i < std::size(kRefusals); ++i) script.expectLine("Noop").send("200 OK\r\n");
    // After the last Noop the script expects the Quit that closes the expected lines.
    clitest::quits(script);
    // The server runs this single script; its received lines are read back below as connection 0.
    ScriptedServer server({script});
    {
        // The client lives only in this block; its destruction at the closing brace ends the
        // session, which accounts for the Quit in the expected lines, before waitUntilDone is
        // called.
        CLI client = clitest::connectTo(server);
        for (const Refusal& refusal : kRefusals) {
            // Tags any failure in this iteration with the row's label, since every refusal throws
            // the same message.
            SCOPED_TRACE(refusal.what);
            try {
                refusal.call(client);
                // ADD_FAILURE, unlike FAIL, does not return from the test, so the Noop below still
                // goes out and later rows stay aligned with the script.
                ADD_FAILURE() << "not refused";
            } catch (const tmg::ProtocolException& e) {
                // Comparing typeid requires exactly ProtocolException; a subclass would reach this
                // handler and fail here.
                EXPECT_EQ(typeid(e), typeid(tmg::ProtocolException));
                // Every row shares this message and code 0, so only the trace label tells the
                // refusals apart.
                EXPECT_EQ(e.getMessage(), "invalid or missing argument");
                EXPECT_EQ(e.getCode(), 0);
            }
            // The sentinel, sent whether or not the call threw; the script answers it 200 OK.
            client.execute("Noop");
        }
    }
    // Waits up to 5000 ms for the script to run out; on timeout the test stops before comparing
    // lines.
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    // Expected: the two login lines, one Noop per refusal, then Quit; with three refusals it would
    // be kApopLine, "inline", Noop, Noop, Noop, Quit.
    std::vector<std::string> expected{clitest::kApopLine, "inline"};
    expected.insert(expected.end(), std::size(kRefusals), "Noop");
    expected.push_back("Quit");
    // Any line a refused call had sent shows here as an extra or shifted entry.
    EXPECT_EQ(server.lines(0), expected);
}

// The bytes ordinary names use reach the server as they are, unquoted, in every kind of word.
TEST(CliCommandRefusalThreadTest, OrdinaryNamesAreSentUnchanged) {
    // Names built from bytes that ordinary addresses use: plus, apostrophe, percent, dots, equals
    // signs, an exclamation mark and multibyte UTF-8 sequences; none holds a blank, quote, brace,
    // bracket, parenthesis, comma or semicolon, all of which the refusals show are refused.
    const char* const names[] = {"joe+tag@x.org", "o'brien@x.org", "a%b@x.org", "first.last@x.org",
                                 "SRS0=ab=CD=y.org=joe@z.org", "bob!relay@x.org", "j\xC3\xB6rg@m\xC3\xBCller.de"};
    // The lines the server must receive, built in the same order as the calls below.
    std::vector<std::string> lines;
    // Copying into std::string lets each name be joined with "+" below.
    for (const std::string& name : std::vector<std::string>(std::begin(names), std::end(names))) {
        // createAccount with a null settings handle, an empty type and no external flag puts
        // nothing after the name.
        lines.push_back("CreateAccount " + name);
        // The new name follows the lowercase keyword "into", unquoted like the old one.
        lines.push_back("RenameAccount " + name + " into " + name);
        lines.push_back("CreateForwarder " + name + " to " + name);
        lines.push_back("GetAccountSettings " + name);
        // An empty filter leaves out FILTER; the auth account follows AUTH bare.
        lines.push_back("ListMailboxes " + name + " AUTH " + name);
    }
    lines.push_back("CreateWebUserSession joe@x.org ADDRESS #I[192.0.2.1]:8100");
    ConnectionScript script = clitest::loggedIn();
    // Every line, whatever its method returns, gets the same 201 {} reply.
    for (const std::string& line : lines) script.expectLine(line).send("201 {}\r\n");
    clitest::quits(script);
    ScriptedServer server({script});
    {
        CLI client = clitest::connectTo(server);
        // The five calls per name mirror the five lines built above, in the same order; reordering
        // either breaks the comparison.
        for (const char* name : names) {
            client.createAccount(name, DataSet(), "", false);
            client.renameAccount(name, name);
            client.createForwarder(name, name);
            client.getAccountSettings(name);
            client.listMailboxes(name, "", name);
        }
        client.createWebUserSession("joe@x.org", "#I[192.0.2.1]:8100", "");
    }
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    std::vector<std::string> expected{clitest::kApopLine, "inline"};
    // With seven names this adds 7 × 5 = 35 lines and the session line, 36 in all, between the
    // login lines and Quit.
    expected.insert(expected.end(), lines.begin(), lines.end());
    expected.push_back("Quit");
    EXPECT_EQ(server.lines(0), expected);
}

// Ordinary arguments of every form go out byte for byte as they always did: what the caller
// escaped in quotes, CR LF of free text as the writer's line feed, passwords with blanks and
// punctuation, data blocks, and datasets whose only change is a String's CRs.
TEST(CliCommandRefusalThreadTest, OrdinaryArgumentsAreSentAsBefore) {
    // An Array of "a", an Empty value and "b": the empty text becomes kind Empty, which the
    // expected line shows as #NULL#.
    DataSet withEmpty(DataSetKind::Array);
    for (const char* alias : {"a", "", "b"}) withEmpty->array.push_back(*alias ? DataSet(alias) : DataSet(DataSetKind::Empty));
    // A Data value, written as a bracketed block, [SGVsbG8=] for the bytes of "Hello" as the
    // expected line shows.
    DataSet photo(DataSetKind::Data);
    photo->stringValue = "Hello";
    DataSet card = settings({{"RealName", "Joe\r\nSmith"}, {"Note", "\"quoted\"\t\\"}});
    // Added after the helper, since settings() only makes String or Empty values.
    card->dictionary["Photo"] = photo;
    // A call and the single line it must send.
    struct Sent {
        std::function<void(CLI&)> call;
        // Compared whole, so case, quoting and escapes all count: writeLog's "a\r\nb" goes out
        // with the backslash of \e doubled, while postAccountAlert's CR LF goes out as plain \e.
        std::string line;
    };
    // Rows using card and withEmpty capture them by reference, which holds because every call runs
    // inside this function; dictionary keys go out sorted, not in insertion order: Note, Photo,
    // RealName, and the quoted non-ASCII key before DomainAccessModes.
    const Sent sent[] = {
        {[](CLI& c) { c.createMailbox("joe@x.org", "Sent \\\"Old\\\"", ""); }, "CreateMailbox joe@x.org MAILBOX \"Sent \\\"Old\\\"\""},
        {[](CLI& c) { c.deleteMailbox("joe@x.org", "a\\\\b", ""); }, "DeleteMailbox joe@x.org MAILBOX \"a\\\\b\""},
        {[](CLI& c) { c.renameMailbox("joe@x.org", "Caf\\351", "Caf\\DDD \\e\\N\\r\\t\\0", ""); },
         "RenameMailbox joe@x.org MAILBOX \"Caf\\351\" INTO \"Caf\\DDD \\e\\N\\r\\t\\0\""},
        {[](CLI& c) { c.createMailbox("joe@x.org", "Entw\xC3\xBCrfe/\xE6\x97\xA5", ""); },
         "CreateMailbox joe@x.org MAILBOX \"Entw\xC3\xBCrfe/\xE6\x97\xA5\""},
        {[](CLI& c) { c.storeServerSkinFile("My Skin", "login.wssp", "<b class=\\\"x\\\">\t%%x%%"); },
         "StoreServerSkinFile \"My Skin\" FILE \"login.wssp\" DATA \"<b class=\\\"x\\\">\t%%x%%\""},
        {[](CLI& c) { c.listSubscribers("news@x.org", "", 5); }, "ListSubscribers news@x.org FILTER \"\" 5"},
        {[](CLI& c) { c.postAccountAlert("joe@x.org", "line one\r\nline two\r\n"); },
         "PostAccountAlert joe@x.org ALERT \"line one\\eline two\\e\""},
        {[](CLI& c) { c.setRouterTable("<a>=b\r\n<c>=d\r\n"); }, "SetRouterTable \"<a>=b\\e<c>=d\\e\""},
        {[](CLI& c) { c.writeLog(5, "a\r\nb"); }, "WriteLog 5 \"a\\\\eb\""},
        {[](CLI& c) { c.rejectQueueMessage("12", "spam\r\n"); }, "RejectQueueMessage 12 \"spam\\e\""},
        {[](CLI& c) { c.setAccountPassword("joe@x.org", "p w!\"$\\;{}"); },
         "SetAccountPassword joe@x.org TO \"p w!\\\"$\\\\;{}\""},
        {[](CLI& c) { c.verifyAccountPassword("joe@x.org", "secret"); }, "VerifyAccountPassword joe@x.org PASSWORD secret"},
        {[](CLI& c) { c.setMailboxClass("joe@x.org", "INBOX", "IPF.Contact", ""); },
         "SetMailboxClass joe@x.org MAILBOX \"INBOX\" CLASS IPF.Contact"},
        {[](CLI& c) { c.putWebFile("joe@x.org", "f.txt", "[QUJD]"); }, "PutWebFile joe@x.org FILE \"f.txt\" DATA [QUJD]"},
        {[](CLI& c) { c.putWebFileAt("joe@x.org", "f.txt", "[QU+/JD==]", 4096); },
         "PutWebFile joe@x.org FILE \"f.txt\" OFFSET 4096 DATA [QU+/JD==]"},
        {[](CLI& c) { c.putWebUserInterface("x.org", "login.wssp", "\"<p>\\e\""); },
         "PutWebUserInterface x.org FILE \"login.wssp\" DATA \"<p>\\e\""},
        {[&](CLI& c) { c.updateAccountSettings("joe@x.org", card); },
         "UpdateAccountSettings joe@x.org {Note = \"\\\"quoted\\\"\\t\\\\\";Photo = [SGVsbG8=];RealName = \"Joe\\eSmith\";}"},
        {[&](CLI& c) { c.setAccountAliases("joe@x.org", withEmpty); }, "SetAccountAliases joe@x.org (a,#NULL#,b)"},
        {[](CLI& c) { c.setAccountRules("joe@x.org", DataSet(DataSetKind::Array)); }, "SetAccountRules joe@x.org ()"},
        {[](CLI& c) { c.createDomain("x.org", settings({{"DomainAccessModes", "All"}, {"Caf\xC3\xA9 key", "1"}})); },
         "CreateDomain x.org {\"Caf\xC3\xA9 key\" = 1;DomainAccessModes = All;}"},
    };
    ConnectionScript script = clitest::loggedIn();
    // One scripted line per row, in table order, each answered 201 {}.
    for (const Sent& s : sent) script.expectLine(s.line).send("201 {}\r\n");
    clitest::quits(script);
    ScriptedServer server({script});
    {
        CLI client = clitest::connectTo(server);
        // Calls run in table order, the order the script expects.
        for (const Sent& s : sent) {
            // Labels any failure with the line the call should have sent.
            SCOPED_TRACE(s.line);
            s.call(client);
        }
    }
    ASSERT_TRUE(server.waitUntilDone(Milliseconds(5000)));
    std::vector<std::string> expected{clitest::kApopLine, "inline"};
    // Built from the same table, so the order matches the script.
    for (const Sent& s : sent) expected.push_back(s.line);
    expected.push_back("Quit");
    EXPECT_EQ(server.lines(0), expected);
}

}  // namespace

/*
 * Checks the directory's address resolution against a sample server that SetUp writes into a fresh
 * BaseFolder before each test. The tests call canonicalAddress, resolveForwarder, realDomainName,
 * domainForIp and the list, group and forwarder predicates directly, and compare exact results.
 * Printed lines are caught with CaptureStdout and compared whole. Trace lines appear only while a
 * DirectoryTrace lives: the IP test expects none from its first loop and one from its last call.
 * One case compares the processor time of two list lookups rather than their answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "tests/directory/sample_server.h"
#include "tests/support/processor_time.h"

namespace cgp {
namespace {

class ResolutionTest : public ::testing::Test {
protected:
    // The sample is written first and the domain list is loaded after it, so each test reads the
    // list just written and does not depend on what an earlier test left.
    void SetUp() override {
        writeSampleServer(base);
        loadDomainList("");
    }
    BaseFolder base;
};

// One input and the exact result expected for it; both the address table and the IP table use it.
struct Case {
    const char* given;
    const char* expected;
};

TEST_F(ResolutionTest, CanonicalAddresses) {
    const Case cases[] = {
        {"Bob@Example.com", "bob@example.com"},
        {"Robert@EXAMPLE.com", "bob@example.com"},         // account alias
        {"robert@mail.example.com", "bob@example.com"},    // domain alias
        {"BOBBY@Ex.Org", "bob@example.com"},
        {"bob+tag@example.com", "bob@example.com"},        // detail cut
        {"Inbox#Robert@example.com", "bob@example.com"},   // direct mailbox cut
        {"x#bob+y#z@example.com", "bob@example.com"},      // "+" goes first, then "#"
        {"bob", "bob@example.com"},                        // no domain: the main one
        {"fw1@example.com", "carol@other.test"},           // two forwarders, into another domain
        {"fwlocal@example.com", "bob@example.com"},        // target without domain stays here
        {"tobobby@example.com", "bob@example.com"},        // the alias after the forwarders
        {"tofw@example.com", "fw1@example.com"},           // an alias is not followed further
        {"away@other.test", "carol@example.com"},
        {"empty@example.com", "empty@example.com"},        // a forwarder without target is none
        {"news-subscribe@example.com", "news@example.com"},  // list addresses
        {"news-report@ex.org", "news@example.com"},
        {"my-list-on@example.com", "my-list@example.com"},
        {"news-other@example.com", "news-other@example.com"},
        {"Nobody@Unknown.Test", "nobody@unknown.test"},
        {"carol@other.test", "carol@other.test"},
    };
    // Streaming the input names the failing row, since one test checks all of them.
    for (const Case& c : cases) EXPECT_EQ(canonicalAddress(c.given), c.expected) << c.given;
}

TEST_F(ResolutionTest, ForwarderLoopIsCutAndSaidOnce) {
    CaptureStdout out;
    // loopa leads to loopb, and loopb leads back to loopa. Resolution stops at loopb, the last
    // address before the repeat, and the notice is printed once rather than on each pass.
    EXPECT_EQ(canonicalAddress("loopa@example.com"), "loopb@example.com");
    EXPECT_EQ(out.text(), "* Forwarder loop found, skipping: loopb@example.com\n");

    // Called alone with 0 as its second argument, one step from loopb gives loopa. The forwarder
    // itself is intact; only the full resolution cuts the loop.
    AddressPair pair("loopb", "example.com");
    EXPECT_TRUE(resolveForwarder(pair, 0));
    EXPECT_EQ(pair, AddressPair("loopa", "example.com"));
}

// The expected text is the full trace of four calls in order, so any added, dropped or reworded
// trace line breaks it.
TEST_F(ResolutionTest, TraceOfOneResolution) {
    CaptureStdout out;
    DirectoryTrace trace;
    EXPECT_EQ(canonicalAddress("Robert+x@Mail.Example.com"), "bob@example.com");
    EXPECT_EQ(canonicalAddress("a#fw2@example.com"), "carol@other.test");
    // An unknown domain falls through both the forwarders list and the aliases list, and the
    // address comes back unchanged.
    EXPECT_EQ(canonicalAddress("x@nowhere"), "x@nowhere");
    std::string empty;
    // An empty domain is replaced in place by the main domain, and this prints its own trace line.
    EXPECT_EQ(realDomainName(empty), "example.com");
    EXPECT_EQ(out.text(),
              "* Searching real account name for robert+x@mail.example.com\n"
              "* Removing account detail information (account+detail)\n"
              "* Searching real domain name for mail.example.com\n"
              "* Domain found: example.com\n"
              "* Domain found, account is not an forwarder: robert@example.com\n"
              "* Account found: bob@example.com\n"
              "* Searching real account name for a#fw2@example.com\n"
              "* Removing direct mailbox information (mailbox#account)\n"
              "* Searching real domain name for example.com\n"
              "* Domain found: example.com\n"
              "* Domain found, account is not an forwarder: carol@other.test\n"
              "* Account found: carol@other.test\n"
              "* Domain found, account is not an alias: carol@other.test\n"
              "* Searching real account name for x@nowhere\n"
              "* Searching real domain name for nowhere\n"
              "* Domain not found\n"
              "* Account not found in forwarders list\n"
              "* Account not found in aliases list\n"
              "* Searching real domain name for \n"
              "* Empty string, defaulting to example.com\n");
}

TEST_F(ResolutionTest, DomainsForIpAddresses) {
    // example.com's "all available" is not "All Available": other.test serves the rest.
    const Case cases[] = {
        {"10.0.0.1", "example.com"},
        {"[10.0.0.2]", "example.com"},
        {"10.0.0.3", "other.test"},
        {"10.0.0.2", "other.test"},
        {"", "other.test"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each case's printed output is compared alone.
        CaptureStdout out;
        std::string ip = c.given;
        // domainForIp writes the domain into the string it is given and returns that same string,
        // so the two addresses compare equal.
        EXPECT_EQ(&domainForIp(ip), &ip);
        EXPECT_EQ(ip, c.expected) << c.given;
        bool listed = std::string(c.given).find("10.0.0.") != std::string::npos && std::string(c.given) != "10.0.0.2";
        EXPECT_EQ(out.text(), listed ? "" : "* No explicitely defined entry found, fallback to other.test\n") << c.given;
    }
    CaptureStdout out;
    DirectoryTrace trace;
    std::string ip = "10.0.0.1";
    domainForIp(ip);
    EXPECT_EQ(out.text(), "* Trying to match IP 10.0.0.1 with a domain name\n");
}

struct KindCase {
    const char* user;
    const char* domain;
    bool list, group, forwarder;
};

// List names are found at each "-" of the user part: "news-anything-else" is the list news and
// "my-list-off" is the list my-list. "my" and "newsletter" are not lists. "empty" has no target,
// so it is no forwarder.
TEST_F(ResolutionTest, ListsGroupsAndForwarders) {
    const KindCase cases[] = {
        {"news", "example.com", true, false, false},
        {"news-subscribe", "example.com", true, false, false},
        {"news-anything-else", "example.com", true, false, false},
        {"my-list", "example.com", true, false, false},  // a list whose name holds "-"
        {"my-list-off", "example.com", true, false, false},
        {"my", "example.com", false, false, false},
        {"newsletter", "example.com", false, false, false},
        {"news", "other.test", false, false, false},
        {"staff", "example.com", false, true, false},
        {"team", "example.com", false, true, false},
        {"Staff", "example.com", false, false, false},  // lookups do not fold case
        {"fw1", "example.com", false, false, true},
        {"empty", "example.com", false, false, false},
        {"away", "other.test", false, false, true},
        {"bob", "example.com", false, false, false},
        {"news", "unknown.test", false, false, false},
    };
    for (const KindCase& c : cases) {
        AddressPair pair(c.user, c.domain);
        EXPECT_EQ(isList(pair), c.list) << c.user << "@" << c.domain;
        EXPECT_EQ(isGroup(pair), c.group) << c.user << "@" << c.domain;
        EXPECT_EQ(isForwarder(pair), c.forwarder) << c.user << "@" << c.domain;
    }
}

// A user part of 1.28 MB with a "-" at every other byte costs what one of the same length
// without a "-" costs; copying each cut took 9.4 s, under the cache mutex all along. The
// bound is wide (the plain part takes microseconds) and holds in any build.
TEST_F(ResolutionTest, ListLookupOfALongUserPartTakesNoLongerForItsDashes) {
    std::string dashes;
    // 640 × 1024 pairs of "a-" make 1,310,720 bytes, 655,360 of them dashes.
    for (int i = 0; i < 640 * 1024; ++i) dashes += "a-";
    const std::string plain(dashes.size(), 'a');
    double seconds[2];
    // Indexed by the bool: seconds[1] holds the dashed part and seconds[0] the plain one.
    for (bool withDashes : {true, false}) {
        const AddressPair pair(withDashes ? dashes : plain, "example.com");
        seconds[withDashes] = testsupport::bestThreadProcessorSeconds([&] { EXPECT_FALSE(isList(pair)); });
    }
    // Worked example: a plain lookup of 0.002 s allows the dashed one up to 6 × 0.002 + 0.05 =
    // 0.062 s. The added constant keeps a near-zero plain time from making the bound too tight.
    ASSERT_LT(seconds[true], 6 * seconds[false] + 0.05)
        << "dashes " << seconds[true] << " s, without " << seconds[false] << " s";

    // The same answers as for short ones.
    struct LongCase {
        std::string user;
        bool list;
    };
    // Long parts must still be classified by their prefix. news- and my-list- name lists; my- and
    // newsletter- do not. news followed only by letters has no dash to cut at.
    const LongCase cases[] = {
        {"news-" + dashes, true},
        {"my-list-" + dashes, true},
        {"my-" + dashes, false},
        {"news" + plain, false},
        {"newsletter-" + dashes, false},
    };
    // Only the first 12 characters are printed, since each user part is over a megabyte.
    for (const LongCase& c : cases) EXPECT_EQ(isList(AddressPair(c.user, "example.com")), c.list) << c.user.substr(0, 12);
}

}  // namespace
}  // namespace cgp

// The answers of the filter program to message requests, end to end.

#include <unistd.h>

#include "filter_process.h"

namespace filter_test {
namespace {

// The line every scanned message gets when -nosig is not given; it comes last in each ADDHEADER
// answer here.
const std::string scannerOnly = "X-ExtScanner: Tolmagrid's Vorpelin";

// The rules match "Subject: spam" in the headers and "offer" in the body, so spam.msg meets both
// rules and plain.msg meets neither.
void fill(const FilterFolder& folder) {
    folder.writeRules("HEADERS\n  Spam /^Subject: .*spam/\nBODY\n  Offer /offer/\n");
    folder.write("spam.msg", "Subject: spam spam\n\nan offer\n");
    folder.write("plain.msg", "Subject: plain\n\nnothing\n");
}

class AnswersTest : public testing::Test {
protected:
    // Each test starts from its own rules file and two messages.
    void SetUp() override { fill(folder); }
    FilterFolder folder;
};

// Numbers are answered as parsed: "007" becomes 7, and 0 logs without brackets. A path is taken
// exactly as sent, including a carriage return, trailing blank or NUL. SCAN is unsupported, a word
// as number is refused, and after QUIT every request is refused.
TEST_F(AnswersTest, EveryAnswerForm) {
    const std::string spam = folder.path("spam.msg");
    const std::string plain = folder.path("plain.msg");
    Transcript run = runFilter(folder,
                               "1 INTF 3\n"
                               "2 FILE " + spam + "\n"
                               "3 FILE " + plain + "\n"
                               "007 FILE " + spam + "\n"
                               "0 FILE " + spam + "\n"
                               "4 FILE " + folder.path("missing \"quoted\".msg") + "\n"
                               "5 FILE " + folder.folder() + "\n"
                               "6 file " + plain + "\r\n"
                               "7 FILE " + plain + " \n"
                               "72 FILE " + plain + std::string(1, '\0') + ".msg\n"
                               "8 SCAN " + plain + "\n"
                               "nine FILE " + plain + "\n"
                               "10 QUIT\n"
                               "11 FILE " + spam + "\n");
    // Names come sorted, Offer before Spam, and are joined by the quoted line separator "\e", with
    // the scanner line last.
    const std::string both = "X-Regex-Match: Offer\\eX-Regex-Match: Spam\\e" + scannerOnly;
    EXPECT_EQ(run.out, startLines +
                           "1 INTF 3\n"
                           "* [2] Adding Header(s) to message\n"
                           "2 ADDHEADER \"" + both + "\"\n"
                           "* [3] Adding Header(s) to message\n"
                           "3 ADDHEADER \"" + scannerOnly + "\"\n"
                           "* [7] Adding Header(s) to message\n"
                           "7 ADDHEADER \"" + both + "\"\n"
                           "* Adding Header(s) to message\n"
                           "0 ADDHEADER \"" + both + "\"\n"
                           "4 OK \"Error: File Not Found " + folder.path("missing \\\"quoted\\\".msg") + "\"\n"
                           "5 OK \"Error: File Not Found " + folder.folder() + "\"\n"
                           // The carriage return is part of the path; quoting drops it.
                           "6 OK \"Error: File Not Found " + plain + "\"\n"
                           "7 OK \"Error: File Not Found " + plain + " \"\n"
                           // Not the file named by the path up to its NUL.
                           "72 OK \"Error: File Not Found " + plain + "\\0.msg\"\n"
                           "8 FAILURE\n"
                           "nine REJECTED \"Error: seqID should be a number\"\n"
                           "* 10: Filter is shutting down...\n"
                           "10 OK \"Filter is shut down and waiting for standard output to be closed\"\n"
                           "11 REJECTED \"QUIT command received, filter is shut down. Please restart the filter.\"\n");
    // Nothing goes to standard error, and the exit status below is 0 even after QUIT.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST_F(AnswersTest, NothingToAddIsAccepted) {
    // With -nosig and no rule matched there is nothing to add, so the answer is a bare OK.
    Transcript run = runFilter(folder, "3 FILE " + folder.path("plain.msg") + "\n", {"-nosig"});
    EXPECT_EQ(run.out, startLines + "* [3] Accepting message\n3 OK\n");
}

// Run as an ordinary user, since root opens the file whatever its mode; in a folder of its
// own, which that user reaches.
TEST_F(AnswersTest, UnreadableFileIsAnsweredOk) {
    // The folder lies under the system temporary folder so an ordinary user can reach it. The test
    // is skipped, with the reason, when the folder cannot be shared.
    FilterFolder shared(std::filesystem::temp_directory_path());
    if (std::string why = testsupport::shareWithUnprivileged(shared.folder()); !why.empty()) GTEST_SKIP() << why;
    fill(shared);
    shared.write("locked.msg", "Subject: spam\n\n");
    // Mode 0 makes the message unreadable for the ordinary user.
    ASSERT_EQ(chmod(shared.path("locked.msg").c_str(), 0), 0);
    Transcript run = runFilter(shared, "4 FILE " + shared.path("locked.msg") + "\n" +
                                           "5 FILE " + shared.path("spam.msg") + "\n",
                               {}, testsupport::RunAs::Unprivileged);
    // The unreadable file still gets an OK with the error text, and the next request is scanned as
    // usual.
    EXPECT_EQ(run.out, startLines + "4 OK \"Error: unable to open file " + shared.path("locked.msg") + "\"\n" +
                           addedAnswer(5, "X-Regex-Match: Offer\\eX-Regex-Match: Spam\\e"));
    EXPECT_EQ(run.status, 0);
}

TEST_F(AnswersTest, AnswersKeepTheirOrderThroughAPipe) {
    // Many requests written at once: every log line stays right before its answer.
    std::string input, expected = startLines;
    // Odd numbers name spam.msg and even ones plain.msg, 300 requests in all.
    for (int i = 1; i <= 300; ++i) {
        input += std::to_string(i) + " FILE " + folder.path(i % 2 ? "spam.msg" : "plain.msg") + "\n";
        expected += "* [" + std::to_string(i) + "] Adding Header(s) to message\n" + std::to_string(i) +
                    " ADDHEADER \"" +
                    (i % 2 ? "X-Regex-Match: Offer\\eX-Regex-Match: Spam\\e" : "") + scannerOnly + "\"\n";
    }
    // All requests go in as one input, so every log line must still come right before its own
    // answer.
    Transcript run = runFilter(folder, input);
    EXPECT_EQ(run.out, expected);
}

TEST_F(AnswersTest, CrashEndsTheProcessThroughMainWithFailureStatus) {
    // The requests after CRASH get no answer at all.
    Transcript run = runFilter(folder, "1 INTF 3\n2 CRASH\n3 FILE " + folder.path("plain.msg") + "\n");
    EXPECT_EQ(run.out, startLines + "1 INTF 3\n* Fatal error, quitting: unhandled exception request\n");
    // A crash exits with status 1, unlike QUIT.
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace filter_test

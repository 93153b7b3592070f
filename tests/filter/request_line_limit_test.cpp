// Request lines longer than the engine takes.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "filter/helper.h"
#include "filter/request_line.h"
#include "foundation/output_line.h"
#include "tests/support/capture_stdout.h"

namespace {

// Supports "file" and answers with the number and the length of the parameters.
class LengthHelper : public cgp::Helper {
public:
    // The second argument is the word used in answers after QUIT, as the "after QUIT" case expects
    // with "2 REJECTED".
    LengthHelper() : Helper(false, "REJECTED") {}
    void processRequest(std::uint32_t number, const std::string&, const std::string& parameters) override {
        // Answering with the size shows whether the whole parameter text came through: for the
        // at-limit line this is limit - 7.
        tmg::outline() << number << " LENGTH " << parameters.size();
    }
    bool isSupportedCommand(const std::string& command) const override { return command == "file"; }
};

// Runs a fresh helper over the input and returns its output without the leading ready line. If
// that line is missing, the output is returned with a prefix so the comparison fails and shows it.
std::string session(const std::string& input) {
    LengthHelper helper;
    std::istringstream in(input);
    testsupport::CaptureStdout out;
    helper.run(in);
    const std::string ready = "* Ready to receive INTF command.\n";
    std::string text = out.text();
    return text.compare(0, ready.size(), ready) == 0 ? text.substr(ready.size()) : "no ready line: " + text;
}

TEST(RequestLineLimitTest, LineOverTheLimitIsReadPastAndRefused) {
    const std::size_t limit = cgp::maxRequestLine;
    // "1 FILE " is 7 characters, so this line is exactly maxRequestLine long without its newline.
    // Adding one 'p' makes the "one over" case.
    const std::string atLimit = "1 FILE " + std::string(limit - 7, 'p');
    const std::string overLimit = "2 FILE " + std::string(2 * limit, 'p');
    struct Case {
        const char* what;
        std::string input, answers;
    } cases[] = {
        {"at the limit", atLimit + "\n3 FILE x\n", "1 LENGTH " + std::to_string(limit - 7) + "\n3 LENGTH 1\n"},
        {"one over", atLimit + "p\n3 FILE x\n", "1 FAILURE\n3 LENGTH 1\n"},
        {"twice over", overLimit + "\n3 FILE x\n", "2 FAILURE\n3 LENGTH 1\n"},
        {"over, at the end of the input", overLimit, "2 FAILURE\n"},
        {"no seq in its start", std::string(limit + 1, ' ') + "\n3 FILE x\n", "(null) FAILURE\n3 LENGTH 1\n"},
        // A seq cut at the limit is not echoed: the answer line stays short.
        {"first word over the limit", std::string(limit + 1, 'x') + "\n3 FILE x\n", "(null) FAILURE\n3 LENGTH 1\n"},
        {"digits over the limit", "  " + std::string(2 * limit, '7') + " FILE x\n3 FILE x\n",
         "(null) FAILURE\n3 LENGTH 1\n"},
        {"first word over the limit, after QUIT", "1 QUIT\n" + std::string(limit + 1, 'x') + "\n",
         "1 OK \"Filter is shut down and waiting for standard output to be closed\"\n(null) FAILURE\n"},
        {"after QUIT", "1 QUIT\n" + overLimit + "\n",
         "1 OK \"Filter is shut down and waiting for standard output to be closed\"\n"
         "2 REJECTED \"QUIT command received, filter is shut down. Please restart the filter.\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case ends with "3 FILE x" or the end of input. This checks that reading resumes at
        // the next line after a refused one.
        std::string answers = session(c.input);
        // The shut-down log line comes between.
        const std::string quitLog = "* 1: Filter is shutting down...\n";
        // Only the QUIT cases log this line. Dropping it keeps each expected string to the answers
        // alone.
        std::size_t at = answers.find(quitLog);
        if (at != std::string::npos) answers.erase(at, quitLog.size());
        EXPECT_EQ(answers, c.answers);
    }
}

}  // namespace

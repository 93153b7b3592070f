// Date pictures in UTC and in local zones, winter and summer, and far from 1970.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/processor_time.h"
#include "tests/support/scoped_time_zone.h"
#include "tests/wssp/wssp_test_util.h"

namespace {

using cgp::WSSPPage;

TEST(DatePictureTest, CodesInUtc) {
    struct Row {
        std::int64_t time;
        const char* picture;
        const char* expected;
    };
    for (Row row : {
             Row{0, "^Y/^N/^D", "70/01/01"},
             Row{0, "^y", "1970"},
             Row{300, "^h:^m ^t", "12:05 AM"},
             Row{13 * 3600 + 300, "^h:^m ^t", "1:05 PM"},
             Row{12 * 3600, "^h ^t ^H", "12 PM 12"},
             Row{0, "^h:^m:^s ^W ^D-^M-^Y", "12:00:00 Thu 01-Jan-70"},
             // 2001-09-09 01:46:40, a Sunday.
             Row{1000000000, "^d.^n.^y ^H:^m:^s ^W ^M", "9.9.2001 01:46:40 Sun Sep"},
             // Past 2038, and before 1970.
             Row{4102444800LL, "^y-^N-^D ^W", "2100-01-01 Fri"},
             Row{-86400, "^y-^N-^D", "1969-12-31"},
             Row{-62135596800LL, "^y/^Y", "0001/01"},
             // No codes, other carets, and codes that follow a caret.
             Row{0, "plain text", "plain text"},
             Row{0, "^x ^ ^^D ^", "^x ^ ^01 ^"},
             Row{0, "^D^D^d", "01011"},
             // A caret in front of a code stays in front of the inserted name; in November
             // it makes "^N" of "Nov", and the month number, replaced later, takes it.
             Row{302 * 86400, "^^M", "^Oct"},
             Row{1700000001, "^^M", "11ov"},
             Row{1700000001, "a^^^M^^M^b^", "a^11ov11ov^b^"},
             Row{0, "^^W^^^D", "^Thu^^01"},
         }) {
        EXPECT_EQ(WSSPPage::formatDate(row.time, row.picture, false), row.expected) << row.picture;
    }
}

TEST(DatePictureTest, OutOfRangeGivesNothing) {
    EXPECT_EQ(WSSPPage::formatDate(INT64_MAX, "^y", false), "");
    EXPECT_EQ(WSSPPage::formatDate(INT64_MIN, "^y", true), "");
}

TEST(DatePictureTest, TablesAndShortTables) {
    ASSERT_EQ(WSSPPage::monthNames().size(), 12u);
    ASSERT_EQ(WSSPPage::weekdayNames().size(), 7u);
    ASSERT_EQ(WSSPPage::dayHalves().size(), 2u);
    EXPECT_EQ(WSSPPage::monthNames()[11]->stringValue, "Dec");
    EXPECT_EQ(WSSPPage::weekdayNames()[0]->stringValue, "Sun");
    std::vector<cgp::DataSet> none;
    EXPECT_EQ(WSSPPage::formatDate(0, "[^M|^W|^t]", false, none, none, none), "[||]");
    std::vector<cgp::DataSet> months(12, cgp::DataSet("M"));
    EXPECT_EQ(WSSPPage::formatDate(0, "^M", false, months), "M");
}

// Names of a caller's tables are replaced in the text the codes before them left: codes
// inside a name are replaced when they come later in the order, a name that ends in a
// caret or is empty can join a caret to the bytes after it, and each code is replaced
// once, so what a later code writes is never read by an earlier one.
TEST(DatePictureTest, NamesThatHoldCaretsAndCodes) {
    const std::int64_t november = 1700000001;  // 2023-11-14 22:13:21, a Tuesday
    const std::vector<cgp::DataSet> codeMonths(12, cgp::DataSet("^D^y^"));
    const std::vector<cgp::DataSet> emptyMonths(12, cgp::DataSet(""));
    const std::vector<cgp::DataSet> weekdays(7, cgp::DataSet("^W^M"));
    const std::vector<cgp::DataSet> halves(2, cgp::DataSet("^"));
    struct Row {
        const std::vector<cgp::DataSet>* months;
        const char* picture;
        const char* expected;
    };
    for (Row row : {
             Row{&codeMonths, "^M", "^D2023^"},
             Row{&codeMonths, "^^MD", "^^D2023^D"},
             Row{&codeMonths, "^M^D", "^D2023^14"},
             Row{&codeMonths, "^M^", "^D2023^^"},
             Row{&codeMonths, "^t^M", "^^D2023^"},
             Row{&emptyMonths, "^^MD", "^D"},
             Row{&emptyMonths, "^M^D", "14"},
             Row{&emptyMonths, "^^MN", "11"},
             Row{&emptyMonths, "^^M^MN", "11"},
             Row{&emptyMonths, "^t^W", "^^W^M"},
             Row{&emptyMonths, "^^tW", "^^W^M"},
         }) {
        EXPECT_EQ(WSSPPage::formatDate(november, row.picture, false, *row.months, weekdays, halves), row.expected)
            << row.picture;
    }
}

// A long picture of a code whose text the later codes read again (a month or weekday
// name, the full year) costs about what one of a two-byte code costs, not the square
// of its length.
TEST(DatePictureTest, LongPicturesTakeLinearTime) {
    const std::size_t codes = 256 * 1024;  // 512 KiB of picture
    auto repeated = [&](const char* code) {
        std::string picture;
        for (std::size_t i = 0; i < codes; ++i) picture += code;
        return picture;
    };
    auto bestSeconds = [](const std::string& picture, std::size_t expectedSize) {
        std::size_t size = 0;
        const double best = testsupport::bestThreadProcessorSeconds(
            [&] { size = WSSPPage::formatDate(0, picture, false).size(); });
        EXPECT_EQ(size, expectedSize);
        return best;
    };
    const double twoBytes = bestSeconds(repeated("^D"), 2 * codes);
    for (const char* code : {"^M", "^y", "^W"}) {
        const std::size_t textSize = std::string(code) == "^y" ? 4 : 3;
        const double seconds = bestSeconds(repeated(code), textSize * codes);
        // In place, 512 KiB of "^M" took a thousand times as long as of "^D".
        EXPECT_LT(seconds, 10 * twoBytes + 0.05) << code << " " << seconds << " s, ^D " << twoBytes << " s";
    }
}

// Local pictures take the offset in force at the time formatted, not the one of now.
TEST(DatePictureTest, LocalZonesInWinterAndSummer) {
    // 2024-01-15 12:00:00 UTC and 2024-07-15 12:00:00 UTC.
    const std::int64_t winter = 1705320000;
    const std::int64_t summer = 1721044800;
    struct Row {
        const char* zone;
        const char* winterText;
        const char* summerText;
    };
    for (Row row : {Row{"UTC0", "24/01/15 12:00", "24/07/15 12:00"},
                    Row{"XST-5:30", "24/01/15 17:30", "24/07/15 17:30"},
                    Row{"EST5EDT,M3.2.0,M11.1.0", "24/01/15 07:00", "24/07/15 08:00"}}) {
        testsupport::ScopedTimeZone zone(row.zone);
        EXPECT_EQ(WSSPPage::formatDate(winter, "^Y/^N/^D ^H:^m", true), row.winterText) << row.zone;
        EXPECT_EQ(WSSPPage::formatDate(summer, "^Y/^N/^D ^H:^m", true), row.summerText) << row.zone;
        EXPECT_EQ(WSSPPage::formatDate(summer, "^H:^m", false), "12:00") << row.zone;
    }
}

// The local encodings of a page, under a zone with summer time.
TEST(DatePictureTest, LocalEncodings) {
    testsupport::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(wssp_test::renderPage("%%LOCALDATE:w%% %%LOCALDATE:s%%|%%LOCALDATETIME:s%%|"
                                    "%%LOCALDATETIME(\"^H\"):w%%|%%LOCALDATETIMESHORT:w%%|%%DATE:late%%",
                                    "{w = 1705292400; s = 1721016000; late = 4102444800;}"),
              "24/01/14 24/07/15|12:00:00 Mon 15-Jul-24|23|24/01/14|00/01/01");
}

}  // namespace

// Formats an instant through an arbitrary picture and compares the result with the plain
// way of doing it: letters to marker bytes, then each run replaced all over, longest first.
// The same picture then goes through the pages' caret codes, with the standard name tables
// and with tables made from the picture's first bytes (carets and code letters among
// them, or nothing), and must give what replacing each code in place, code after code,
// gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "formats/dataset.h"
#include "wssp/wssp_page.h"

namespace {

void replaceAll(std::string& text, const std::string& run, const std::string& with) {
    for (std::size_t at = text.find(run); at != std::string::npos; at = text.find(run, at + with.size())) {
        text.replace(at, run.size(), with);
    }
}

std::string slowFormat(const tmg::DateTime& d, std::string text) {
    const char letters[] = "YMDhmsw";
    for (char& c : text) {
        if (const char* at = c ? std::strchr(letters, c) : nullptr) c = static_cast<char>(at - letters + 1);
    }
    auto two = [](int v) { return tmg::zeroPad(static_cast<std::uint64_t>(v), 2); };
    auto one = [](int v) { return tmg::zeroPad(static_cast<std::uint64_t>(v), 1); };
    const std::pair<std::string, std::string> rules[] = {
        {"\1\1\1\1", tmg::zeroPad(static_cast<std::uint64_t>(d.year()), 4)},
        {"\1\1", two(d.year() % 100)},
        {"\2\2\2\2", tmg::DateTime::monthName(static_cast<unsigned>(d.month()) + 12)},
        {"\2\2\2", tmg::DateTime::monthName(static_cast<unsigned>(d.month()))},
        {"\2\2", two(d.month() + 1)}, {"\2", one(d.month() + 1)},
        {"\3\3", two(d.day())}, {"\3", one(d.day())},
        {"\4\4", two(d.hour())}, {"\4", one(d.hour())},
        {"\5\5", two(d.minute())}, {"\5", one(d.minute())},
        {"\6\6", two(d.second())}, {"\6", one(d.second())},
        {"\7\7", tmg::DateTime::weekdayName(static_cast<unsigned>(d.weekday()) + 7)},
        {"\7", tmg::DateTime::weekdayName(static_cast<unsigned>(d.weekday()))},
    };
    for (const auto& [run, with] : rules) replaceAll(text, run, with);
    return text;
}

// The page pictures as they were first written: each code in turn replaced in place, the
// search going on behind each inserted text.
std::string inPlaceCaretCodes(std::int64_t time, std::string picture, const std::vector<cgp::DataSet>& months,
                              const std::vector<cgp::DataSet>& weekdays, const std::vector<cgp::DataSet>& halves) {
    tmg::DateTime date(static_cast<std::time_t>(time));
    if (!date.isValid()) return std::string();
    auto name = [](const std::vector<cgp::DataSet>& table, std::size_t index) {
        return index < table.size() && table[index].get() ? table[index]->stringValue : std::string();
    };
    auto two = [](int v) { return tmg::zeroPad(static_cast<std::uint64_t>(v), 2); };
    const int year = date.year(), hour = date.hour();
    char fullYear[24];
    std::snprintf(fullYear, sizeof fullYear, "%04d", year);
    const std::pair<const char*, std::string> codes[] = {
        {"^D", two(date.day())},
        {"^d", std::to_string(date.day())},
        {"^M", name(months, static_cast<std::size_t>(date.month() % 12))},
        {"^N", two(date.month() + 1)},
        {"^n", std::to_string(date.month() + 1)},
        {"^Y", two((year % 100 + 100) % 100)},
        {"^y", fullYear},
        {"^s", two(date.second())},
        {"^m", two(date.minute())},
        {"^H", two(hour)},
        {"^h", std::to_string(hour % 12 == 0 ? 12 : hour % 12)},
        {"^t", name(halves, hour < 12 ? 0 : 1)},
        {"^W", name(weekdays, static_cast<std::size_t>(date.weekday()))},
    };
    for (const auto& [code, with] : codes) {
        for (std::size_t at = picture.find(code); at != std::string::npos; at = picture.find(code, at + with.size()))
            picture.replace(at, 2, with);
    }
    return picture;
}

// A table of `count` copies of the bytes [from, from + length) of text, or fewer.
std::vector<cgp::DataSet> tableFrom(const std::string& text, std::size_t from, std::size_t length, std::size_t count) {
    std::vector<cgp::DataSet> table;
    if (from <= text.size()) table.assign(count, cgp::DataSet(text.substr(from, length)));
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::uint32_t seconds;
    std::memcpy(&seconds, data, 4);
    const std::string picture(reinterpret_cast<const char*>(data) + 4, size - 4);
    const tmg::DateTime value(static_cast<std::time_t>(seconds) * 3);  // 1970 to 2378
    if (value.format(picture) != slowFormat(value, picture)) std::abort();

    const std::int64_t time = static_cast<std::int64_t>(seconds) * 3;
    const auto& months = cgp::WSSPPage::monthNames();
    const auto& weekdays = cgp::WSSPPage::weekdayNames();
    const auto& halves = cgp::WSSPPage::dayHalves();
    if (cgp::WSSPPage::formatDate(time, picture, false) != inPlaceCaretCodes(time, picture, months, weekdays, halves))
        std::abort();
    // Names from the picture itself, their lengths and whether a table is short from the
    // time's low bits.
    const std::vector<cgp::DataSet> ownMonths = tableFrom(picture, 0, seconds & 3, seconds & 16 ? 12 : 3);
    const std::vector<cgp::DataSet> ownWeekdays = tableFrom(picture, 1, (seconds >> 2) & 3, 7);
    const std::vector<cgp::DataSet> ownHalves = tableFrom(picture, 2, (seconds >> 5) & 3, seconds & 128 ? 2 : 1);
    if (cgp::WSSPPage::formatDate(time, picture, false, ownMonths, ownWeekdays, ownHalves) !=
        inPlaceCaretCodes(time, picture, ownMonths, ownWeekdays, ownHalves))
        std::abort();
    return 0;
}

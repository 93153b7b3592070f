#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "wssp/wssp_page.h"

namespace cgp {

namespace {

struct DateNameTables {
    std::vector<DataSet> months;
    std::vector<DataSet> weekdays;
    std::vector<DataSet> halves;
};

// Built once, on first use, by whichever thread comes first (the others wait for it);
// never destroyed, so renders still running at exit find it.
const DateNameTables& dateNameTables() {
    static const DateNameTables* tables = [] {
        auto* made = new DateNameTables;
        for (const char* name : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
            made->months.emplace_back(name);
        for (const char* name : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}) made->weekdays.emplace_back(name);
        for (const char* name : {"AM", "PM"}) made->halves.emplace_back(name);
        return made;
    }();
    return *tables;
}

const std::string& nameAt(const std::vector<DataSet>& table, std::size_t index) {
    static const std::string none;
    if (index >= table.size() || table[index].get() == nullptr) return none;
    return table[index]->stringValue;
}

std::string twoDigits(int value) { return tmg::zeroPad(static_cast<std::uint64_t>(value), 2); }

// The codes' letters, in the order they are replaced.
constexpr char kLetters[] = "DdMNnYysmHhtW";
constexpr std::size_t kCodes = sizeof kLetters - 1;

// The codes are replaced one after the other, each over the text the ones before it left,
// so an inserted text can complete a later code: a caret before "^M" in November leaves
// "^Nov", whose "^N" the month number replaces. Replacing in place, code after code, shifts
// the tail at every occurrence; here the picture flows once through one replacer per code,
// in order, each holding back at most the caret it has just seen, and what a replacer
// writes flows on into the next. The result is the same text, in time linear in the
// picture's length.
class CodeChain {
public:
    // textOf(i) gives the text of the code kLetters[i]. A code whose letter is neither in
    // the picture nor in the text of a code before it in the chain can never be complete:
    // it is left out, and its text not made.
    template <class TextOf>
    CodeChain(const std::string& picture, TextOf textOf, std::string& output) : out(output) {
        bool seen[256] = {};
        for (unsigned char c : picture) seen[c] = true;
        for (std::size_t i = 0; i < kCodes; ++i) {
            if (!seen[static_cast<unsigned char>(kLetters[i])]) continue;
            letters[count] = kLetters[i];
            texts[count] = textOf(i);
            for (unsigned char c : texts[count]) seen[c] = true;
            ++count;
        }
    }

    void put(char c) { feed(0, c); }
    // Whether a replacer holds a caret; if not, bytes other than "^" pass every one unchanged.
    bool holding() const { return held != 0; }
    // Passes on the carets still held: the picture ended after them.
    void finish() {
        for (std::size_t stage = 0; stage < count; ++stage) {
            if (release(stage)) feed(stage + 1, '^');
        }
    }

private:
    bool release(std::size_t stage) {
        const std::uint32_t bit = std::uint32_t{1} << stage;
        if ((held & bit) == 0) return false;
        held &= ~bit;
        return true;
    }

    void feed(std::size_t stage, char c) {
        for (; stage < count; ++stage) {
            if (release(stage)) {
                if (c == letters[stage]) {
                    feed(stage + 1, texts[stage]);
                    return;
                }
                feed(stage + 1, '^');
            }
            if (c == '^') {
                held |= std::uint32_t{1} << stage;
                return;
            }
        }
        out.push_back(c);
    }

    void feed(std::size_t stage, std::string_view text) {
        if (stage == count) {
            out.append(text);
            return;
        }
        for (char c : text) feed(stage, c);
    }

    char letters[kCodes] = {};
    std::string texts[kCodes];
    std::size_t count = 0;
    std::string& out;
    std::uint32_t held = 0;  // bit i: replacer i holds a caret
};

}  // namespace

void WSSPPage::initDateNames() { dateNameTables(); }

const std::vector<DataSet>& WSSPPage::monthNames() { return dateNameTables().months; }
const std::vector<DataSet>& WSSPPage::weekdayNames() { return dateNameTables().weekdays; }
const std::vector<DataSet>& WSSPPage::dayHalves() { return dateNameTables().halves; }

std::string WSSPPage::formatDate(std::int64_t time, std::string picture, bool local,
                                 const std::vector<DataSet>& monthNameTable,
                                 const std::vector<DataSet>& weekdayNameTable,
                                 const std::vector<DataSet>& dayHalfTable) {
    initDateNames();
    tmg::DateTime date(static_cast<std::time_t>(time));
    if (!date.isValid()) return std::string();
    // The offset in force at the time itself, not now: a summer date seen in winter is
    // written with its own summer offset.
    if (local) date.setUtcOffset(tmg::DateTime::localUtcOffset(static_cast<std::time_t>(time)));
    if (!date.isValid()) return std::string();
    if (picture.find('^') == std::string::npos) return picture;

    const int year = date.year();
    const int hour = date.hour();
    auto textOf = [&](std::size_t code) -> std::string {
        switch (kLetters[code]) {
        case 'D': return twoDigits(date.day());
        case 'd': return std::to_string(date.day());
        case 'M': return nameAt(monthNameTable, static_cast<std::size_t>(date.month() % 12));
        case 'N': return twoDigits(date.month() + 1);
        case 'n': return std::to_string(date.month() + 1);
        case 'Y': return twoDigits((year % 100 + 100) % 100);
        case 'y': {
            char text[24];
            std::snprintf(text, sizeof text, "%04d", year);
            return text;
        }
        case 's': return twoDigits(date.second());
        case 'm': return twoDigits(date.minute());
        case 'H': return twoDigits(hour);
        case 'h': return std::to_string(hour % 12 == 0 ? 12 : hour % 12);
        case 't': return nameAt(dayHalfTable, hour < 12 ? 0 : 1);
        default: return nameAt(weekdayNameTable, static_cast<std::size_t>(date.weekday()));
        }
    };
    std::string out;
    out.reserve(picture.size() + picture.size() / 2);
    CodeChain chain(picture, textOf, out);
    for (std::size_t at = 0; at < picture.size();) {
        if (!chain.holding() && picture[at] != '^') {
            // Up to the next caret nothing can change.
            std::size_t caret = picture.find('^', at);
            if (caret == std::string::npos) caret = picture.size();
            out.append(picture, at, caret - at);
            at = caret;
            if (at == picture.size()) break;
        }
        chain.put(picture[at++]);
    }
    chain.finish();
    return out;
}

}  // namespace cgp

// Template rendering against plain concatenation: a 1000-row message list (loop, HTML-
// encoded subject and sender, a condition, a date, a menu) rendered to a stream, and the
// same output's pieces, computed beforehand, appended to a std::string. Both once with
// ordinary texts and once with texts dense in "& < > \"". Prints MB/s and ratios measured
// in this run.
//
// Then date pictures of 1 MiB: of "^M", "^y" and "^W", whose texts the later codes read
// again, against one of "^D", a two-byte code, the baseline. Best of 3 each.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/page_parse.h"
#include "timing.h"
#include "wssp/text_escapes.h"
#include "wssp/wssp_page.h"

namespace {

const int kRows = 1000;
const char* const kPriorities[] = {"Lowest", "Low", "Normal", "High", "Highest"};

const char* const kPage =
    "<table>\n"
    "<!--%%FOREACH r IN rows--><tr class=\"<!--%%IF ISEVEN(r)-->even<!--%%ELSE-->odd<!--%%ENDIF-->\">"
    "<td>%%INDEX1:r%%</td><td>%%HTML:r[].subject%%</td><td>%%HTML:r[].from%%</td>"
    "<td>%%DATETIME:r[].date%%</td><td><select name=\"p%%INDEX:r%%\">"
    "<!--%%ENUMMENU r[].priority IN priorities--></select></td></tr>\n"
    "<!--%%ENDFOR r--></table>\n";

struct Row {
    std::string subject;
    std::string from;
    std::int64_t date;
    int priority;
};

std::vector<Row> makeRows(bool dense) {
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i) {
        std::string n = std::to_string(i);
        Row row;
        row.subject = dense ? "<b>\"Q&A\" & <i>" + n + "</i> <&> \"\"&&<<>></b>" : "Re: quarterly report number " + n;
        row.from = dense ? "\"Ann & Bob\" <ann" + n + "@example.com>" : "Ann Example " + n;
        row.date = 1700000000 + i * 3607;
        row.priority = i % 5;
        rows.push_back(row);
    }
    return rows;
}

cgp::DataSet dataFor(const std::vector<Row>& rows) {
    cgp::DataSet data(cgp::DataSetKind::Dictionary);
    cgp::DataSet list(cgp::DataSetKind::Array);
    for (const Row& row : rows) {
        cgp::DataSet entry(cgp::DataSetKind::Dictionary);
        entry->dictionary.set("subject", cgp::DataSet(row.subject));
        entry->dictionary.set("from", cgp::DataSet(row.from));
        entry->dictionary.set("date", cgp::DataSet(std::to_string(row.date)));
        entry->dictionary.set("priority", cgp::DataSet(std::to_string(row.priority)));
        list->array.push_back(entry);
    }
    cgp::DataSet priorities(cgp::DataSetKind::Array);
    for (const char* name : kPriorities) priorities->array.emplace_back(name);
    data->dictionary.set("rows", list);
    data->dictionary.set("priorities", priorities);
    return data;
}

// The pieces the page is made of, in order, as the renderer would write them.
std::vector<std::string> piecesFor(const std::vector<Row>& rows) {
    std::vector<std::string> pieces{"<table>\n"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::string subject, from;
        cgp::appendHtmlEscaped(subject, row.subject);
        cgp::appendHtmlEscaped(from, row.from);
        std::string selected = std::to_string(row.priority);
        pieces.insert(pieces.end(), {"<tr class=\"", i % 2 ? "odd" : "even", "\"><td>", std::to_string(i + 1),
                                     "</td><td>", subject, "</td><td>", from, "</td><td>",
                                     cgp::WSSPPage::formatDate(row.date, "^h:^m:^s ^W ^D-^M-^Y", false),
                                     "</td><td><select name=\"p", std::to_string(i), "\">"});
        for (int p = 0; p < 5; ++p) {
            std::string option = "<option value=\"" + std::to_string(p) + "\"";
            if (p == 0) option += " selected=\"selected\"";
            pieces.push_back(option + ">" + kPriorities[p] + "</option>");
        }
        pieces.push_back("</select></td></tr>\n");
    }
    pieces.push_back("</table>\n");
    return pieces;
}

// Each time of a render is the best of this many runs.
constexpr int kRuns = 15;

bool compare(const char* label, bool dense, const cgp::WSSPNode* page) {
    std::vector<Row> rows = makeRows(dense);
    cgp::DataSet data = dataFor(rows);
    std::vector<std::string> pieces = piecesFor(rows);

    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    std::ostringstream check;
    cgp::WSSPPage::render(page, check, data);
    if (check.str() != joined) {
        std::printf("%s: the rendered page differs from its pieces\n", label);
        return false;
    }

    std::size_t sink = 0;
    double rendering = bestSecondsFor([&] {
        std::ostringstream out;
        cgp::WSSPPage::render(page, out, data);
        sink += out.tellp();
    }, kRuns);
    double joining = bestSecondsFor([&] {
        std::string out;
        for (const std::string& piece : pieces) out += piece;
        sink += out.size();
    }, kRuns);
    double mb = static_cast<double>(joined.size()) / 1e6;
    std::printf("%-8s %7.2f MB output  render %8.1f MB/s  concatenate %8.1f MB/s  ratio %5.1f  (%zu)\n", label, mb,
                mb / rendering, mb / joining, rendering / joining, sink % 10);
    return true;
}

void longDatePictures() {
    const std::size_t codes = 512 * 1024;
    auto secondsFor1MiB = [&](const char* code, std::size_t& size) {
        std::string picture;
        picture.reserve(2 * codes);
        for (std::size_t i = 0; i < codes; ++i) picture += code;
        return bestSecondsFor([&] { size = cgp::WSSPPage::formatDate(0, picture, false).size(); }, 3);
    };
    std::size_t size = 0;
    const double baseline = secondsFor1MiB("^D", size);
    std::printf("date picture of 1 MiB: ^D %8.1f ms (baseline, %zu bytes out)\n", baseline * 1e3, size);
    for (const char* code : {"^M", "^y", "^W"}) {
        const double seconds = secondsFor1MiB(code, size);
        std::printf("date picture of 1 MiB: %s %8.1f ms  ratio %6.2f  (%zu bytes out)\n", code, seconds * 1e3,
                    seconds / baseline, size);
    }
}

}  // namespace

int main() {
    std::unique_ptr<cgp::WSSPNode> page = cgp::parsePageText(kPage);
    if (!page) {
        std::printf("the benchmark page does not parse\n");
        return 1;
    }
    // Option rows select by the element text: the priority numbers are no element, so the
    // first option is the selected one in every row, as the pieces say.
    bool ok = compare("plain", false, page.get());
    ok = compare("dense", true, page.get()) && ok;
    longDatePictures();
    return ok ? 0 : 1;
}

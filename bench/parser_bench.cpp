// Reader speed against the writer's on the same tree and against reading the same bytes:
// a few MB of settings text (dictionaries, arrays, quoted strings, data blocks) and a
// large template page. Prints MB/s and ratios measured in this run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/dataset_reader.h"
#include "formats/dataset_writer.h"
#include "formats/parser.h"
#include "formats/wssp_node.h"
#include "timing.h"

namespace {

// A realistic settings tree: accounts with their settings, lists, quoted texts and keys.
std::string settingsText(int accounts) {
    // The top dictionary gets one "userN" key per account, so the parsed tree's dictionary size
    // equals the account count printed below; each account mixes quoted strings with escapes,
    // '#'-prefixed values, nested arrays and dictionaries, and a data block.
    std::string text = "{\n";
    for (int i = 0; i < accounts; ++i) {
        std::string n = std::to_string(i);
        text += "  user" + n + " = {\n";
        text += "    RealName = \"User Number " + n + "\";\n";
        // The C++ literal puts two backslashes into the text, so the reader has to handle an
        // escape inside a quoted string.
        text += "    Password = \"#x" + n + "\\\\secret\";\n";
        text += "    MaxAccountSize = 100M; MaxMailboxes = 500; RulesAllowed = Any;\n";
        text += "    Aliases = (u" + n + ", \"user." + n + "@example.com\", postmaster" + n + ");\n";
        text += "    Created = #T01-01-2020_10:00:00; Flags = #(x,y); Count = #" + n + ";\n";
        text += "    Rules = ((1, \"Vacation\", (( \"Human Generated\", \"---\")), ((\"Reply with\", \"I am away\\e\"))));\n";
        // The bracketed data block continues on the next line, so the reader has to carry a block
        // across a line break.
        text += "    Key = [TWFuIGlzIGRpc3Rpbmd1aXNoZWQsIG5vdCBvbmx5IGJ5IGhpcyByZWFzb24sIGJ1dCBieSB0aGlz\n";
        text += "IHNpbmd1bGFyIHBhc3Npb24gZnJvbSBvdGhlciBhbmltYWxzLg==];\n";
        text += "    Prefs = {Language = English; TimeZone = \"Europe/Berlin\"; Skin = \"\"; Sort = (Date, \"From\");};\n";
        text += "  };\n";
    }
    return text + "}\n";
}

// Each block adds five lines of page directives: prefixed substitutions, IF/ELIF/ELSE, FOREACH
// with EMPTYFOR, NUMERICMENU and INCLUDE. The "50% of" puts a lone percent sign next to the "%%"
// markers.
std::string pageText(int blocks) {
    std::string page = "<html><head><title>%%HTML:title%%</title></head><body>\n";
    for (int i = 0; i < blocks; ++i) {
        page += "<div class=\"row\">50% of <b>%%HTML:name%%</b> %%URL:session(\"link\")%%\n";
        page += "<!--%%IF EXISTS(settings(\"x\")) & NOT(a.b) | c--><p>yes</p><!--%%ELIF d-->d<!--%%ELSE-->no<!--%%ENDIF-->\n";
        page += "<!--%%FOREACH m IN list-->%%m[].name%% %%INDEX1:m%%<!--%%EMPTYFOR m-->none<!--%%ENDFOR m-->\n";
        page += "<select><!--%%NUMERICMENU size DEFAULT def IN (1, 2, 5, 10) DISPLAY names--></select>\n";
        page += "<!--%%INCLUDE \"footer.wssp\"(name, \"x\")--></div>\n";
    }
    return page + "</body></html>\n";
}

// Each time is the best of this many runs.
constexpr int kRuns = 5;

// Best of several runs of a reader; each result is freed after its run, outside the
// timed part (freeing is the value model's cost, and the next run reuses the memory, as a
// reloading program does).
template <class F>
double bestReader(F&& read, cgp::DataSet& last, int runs = kRuns) {
    // Starts above any real run time, so the first run always replaces it.
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        // Releases the previous run's tree before the timed part, so freeing it is not counted and
        // the next parse can reuse its memory.
        last = cgp::DataSet();
        cgp::DataSet result;
        double s = secondsFor([&] { result = read(); });
        if (s < fastest) fastest = s;
        // The last run's tree outlives the loop through the caller's reference, so the caller can
        // inspect it or reuse it, as with the tree that is written out below.
        last = result;
    }
    return fastest;
}

// Decimal megabytes: for example, 12,000,000 bytes in 0.05 s gives 240 MB/s.
double mbPerSecond(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

}  // namespace

int main() {
    std::string settings = settingsText(6000);
    std::string path = "/tmp/parser_bench.settings";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(settings.data(), 1, settings.size(), file);
        std::fclose(file);
    }

    std::size_t sink = 0;
    // The floor for loadDataSetFile: the same file read into a string in 64 KiB pieces. Adding the
    // size to sink keeps the result in use.
    double readBytes = bestSecondsFor([&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::string content;
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
        std::fclose(file);
        sink += content.size();
    }, kRuns);
    cgp::DataSet loaded;
    double loadFile = bestReader([&] { return cgp::loadDataSetFile(path); }, loaded);
    // Frees the loaded tree before the next measurements, so only one large tree is held at a
    // time.
    loaded = cgp::DataSet();
    cgp::DataSet tree;
    double parseText = bestReader([&] { return cgp::parseDataSetText(settings); }, tree);
    std::string written;
    double writeOne = bestSecondsFor([&] { written = cgp::DataSet::toString(tree, false); }, kRuns);
    std::string pretty;
    double writePretty = bestSecondsFor([&] { pretty = cgp::DataSet::toString(tree, true); }, kRuns);
    cgp::DataSet again;
    // Parses the one-line form written from the tree, so that this read and writeOne work on the
    // same text.
    double reread = bestReader([&] { return cgp::parseDataSetText(written); }, again);
    // A single untimed-by-best run, measured apart so the reader's figures exclude freeing.
    double freeTree = secondsFor([&] { again = cgp::DataSet(); });

    std::printf("settings text: %.2f MB (%zu accounts), one-line form %.2f MB, multi-line %.2f MB\n",
                settings.size() / 1e6, tree->dictionary.size(), written.size() / 1e6, pretty.size() / 1e6);
    std::printf("  read the bytes from file  %8.1f MB/s\n", mbPerSecond(settings.size(), readBytes));
    std::printf("  parseDataSet (text)       %8.1f MB/s\n", mbPerSecond(settings.size(), parseText));
    std::printf("  loadDataSet (file)        %8.1f MB/s   %.0fx the time of reading the bytes\n",
                mbPerSecond(settings.size(), loadFile), loadFile / readBytes);
    std::printf("  writer, one-line          %8.1f MB/s\n", mbPerSecond(written.size(), writeOne));
    std::printf("  writer, multi-line        %8.1f MB/s\n", mbPerSecond(pretty.size(), writePretty));
    // Each ratio pairs a reader with the writer of the same form: the multi-line source text with
    // the multi-line writer, and the one-line text with the one-line writer.
    std::printf("  reader / writer time on the same tree: %.2f (settings text vs multi-line writer), "
                "%.2f (one-line text read back vs one-line writer)\n",
                parseText / writePretty, reread / writeOne);
    std::printf("  freeing the tree          %8.3f s (not part of the reader's time)\n", freeTree);

    std::string page = pageText(20000);
    double copyPage = bestSecondsFor([&] { std::string copy = page; sink += copy.size(); }, kRuns);
    double parsePage = 1e9;
    double freePage = 0;
    for (int run = 0; run < kRuns; ++run) {
        cgp::WSSPNode* root = nullptr;
        double s = secondsFor([&] {
            // The lock is held for both the parse and the fetch of the noted node, which come from
            // the parser after the parse.
            tmg::MutexLock lock(&cgp::cgparserMutex());
            // If the parse fails, root stays null and the delete below does nothing.
            if (cgp::cgparserParseString(page, cgp::PageMode)) root = cgp::wsspRootOf(cgp::cgparserNotedNode());
        });
        if (s < parsePage) parsePage = s;
        // Only the last run's freeing time is kept and printed.
        freePage = secondsFor([&] { delete root; });
    }
    std::printf("template page: %.2f MB\n", page.size() / 1e6);
    std::printf("  copy bytes                %8.1f MB/s\n", mbPerSecond(page.size(), copyPage));
    std::printf("  page parse                %8.1f MB/s   %.0fx the time of copying the bytes\n",
                mbPerSecond(page.size(), parsePage), parsePage / copyPage);
    std::printf("  freeing the node tree     %8.3f s\n", freePage);
    std::remove(path.c_str());
    // The exit status depends on sink, the summed sizes of the multi-megabyte inputs, so the timed
    // reads and copies have a used result; that sum is never 42, so the status is 0.
    return sink == 42 ? 1 : 0;
}

// The administration client against a loopback responder, each figure with its baseline
// from the same run: round trips of a command without result against a bare write and
// read loop over the same responder, and a multi-megabyte 201 dataset reply read through
// getResponseData against parsing the same text alone. Then the building of command
// lines, checks included, against writing the same elements without them: a line of
// ordinary names, a 1 MB settings dictionary and a 10 MB data block.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/command_line.h"
#include "formats/dataset.h"
#include "formats/dataset_reader.h"
#include "formats/dataset_writer.h"
#include "foundation/base64.h"
#include "loopback_responder.h"
#include "timing.h"

namespace {

using bench::Responder;

const int kRoundTrips = 5000;
const int kAccounts = 40000;

// Settings-shaped dataset text of a few megabytes, one line.
std::string bigDataSetText() {
    std::string text = "{";
    for (int a = 0; a < kAccounts; ++a) {
        text += "user" + std::to_string(a) + " = {RealName = \"User Number " + std::to_string(a) +
                "\"; MaxAccountSize = 100M; Rules = ((1, Spam, (\"Header Field\", is, \"X-Spam*\"), (Discard)));};";
    }
    return text + "}";
}

// The floor: the same exchange with one send and one recv per round trip.
double bareRoundTrips(std::uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    char buffer[4096];
    ::recv(s, buffer, sizeof buffer, 0);  // the greeting
    double seconds = secondsFor([&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            ::send(s, "Noop\r\n", 6, MSG_NOSIGNAL);
            ::recv(s, buffer, sizeof buffer, 0);
        }
    });
    ::send(s, "Quit\r\n", 6, MSG_NOSIGNAL);
    ::recv(s, buffer, sizeof buffer, 0);
    ::close(s);
    return kRoundTrips / seconds;
}

// A settings Dictionary of about the given size in its one-line text, with strings that
// escaping changes and nested values.
cgp::DataSet settingsOfSize(std::size_t bytes) {
    cgp::DataSet settings(cgp::DataSetKind::Dictionary);
    std::size_t written = 0;
    for (int i = 0; written < bytes; ++i) {
        cgp::DataSet entry(cgp::DataSetKind::Dictionary);
        std::string name = "User \"" + std::to_string(i) + "\"\tNumber";
        entry->dictionary.set("RealName", cgp::DataSet(name));
        entry->dictionary.set("MaxAccountSize", cgp::DataSet(std::string("100M")));
        cgp::DataSet modes(cgp::DataSetKind::Array);
        for (const char* mode : {"Mail", "POP", "IMAP", "WebMail"}) modes->array.push_back(cgp::DataSet(std::string(mode)));
        entry->dictionary.set("AccessModes", modes);
        std::string key = "user" + std::to_string(i);
        written += key.size() + 90;
        settings->dictionary.set(key, entry);
    }
    return settings;
}

// Line building: the same elements appended with and without the builder's checks, the
// best of five rounds each.
void lineBuilding() {
    using cgp::cli_internal::CommandLine;
    const int kLines = 200000;
    double plain = bestSecondsFor([&] {
        for (int i = 0; i < kLines; ++i) {
            std::string line = "RenameMailbox";
            line += " joe+tag@example.com";
            line += " MAILBOX \"Sent \\\"Old\\\"\"";
            line += " INTO \"Archive/2026\"";
            line += " AUTH admin@example.com";
            if (line.size() < 10) std::abort();
        }
    }, 5);
    double built = bestSecondsFor([&] {
        for (int i = 0; i < kLines; ++i) {
            CommandLine line("RenameMailbox");
            line.word("joe+tag@example.com").keyword("MAILBOX").inQuotes("Sent \\\"Old\\\"").keyword("INTO")
                .inQuotes("Archive/2026").keyword("AUTH").word("admin@example.com");
            if (line.text().size() < 10) std::abort();
        }
    }, 5);
    std::printf("line of ordinary names: %.0f ns a line, appended alone %.0f ns, ratio %.2f\n",
                built / kLines * 1e9, plain / kLines * 1e9, built / plain);

    cgp::DataSet settings = settingsOfSize(1000000);
    std::size_t textSize = 0;
    double writerAlone = bestSecondsFor([&] {
        std::string line = "UpdateAccountSettings joe@example.com ";
        line += cgp::DataSet::toString(settings, false);
        textSize = line.size();
    }, 5);
    double settingsBuilt = bestSecondsFor([&] {
        CommandLine line("UpdateAccountSettings");
        line.word("joe@example.com").dataSet(settings, cgp::DataSetKind::Dictionary);
        if (line.text().size() != textSize) std::abort();
    }, 5);
    std::printf("%.1f MB settings dictionary: built %.1f ms, written alone %.1f ms, ratio %.2f\n",
                static_cast<double>(textSize) / 1e6, settingsBuilt * 1e3, writerAlone * 1e3,
                settingsBuilt / writerAlone);

    std::string bytes(7500000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    const std::string block = "[" + tmg::base64Encode(bytes) + "]";
    double copied = bestSecondsFor([&] {
        std::string line = "PutWebFile joe@example.com FILE \"f.bin\" DATA ";
        line += block;
        textSize = line.size();
    }, 5);
    double blockBuilt = bestSecondsFor([&] {
        CommandLine line("PutWebFile");
        line.word("joe@example.com").keyword("FILE").inQuotes("f.bin").keyword("DATA").dataWord(block);
        if (line.text().size() != textSize) std::abort();
    }, 5);
    std::printf("%.1f MB data block: built %.2f ms, appended alone %.2f ms, ratio %.2f\n",
                static_cast<double>(block.size()) / 1e6, blockBuilt * 1e3, copied * 1e3, blockBuilt / copied);
}

}  // namespace

int main() {
    std::string text = bigDataSetText();
    Responder responder(text);
    double megabytes = static_cast<double>(text.size()) / 1e6;

    // Each figure is the best of three rounds, the two sides taking turns.
    double bare = 0, client = 0;
    {
        cgp::CLI cli("127.0.0.1", responder.port, "bench", "pw", cgp::CLI::LoginWebUser);
        for (int round = 0; round < 3; ++round) {
            bare = std::max(bare, bareRoundTrips(responder.port));
            client = std::max(client, kRoundTrips / secondsFor([&] {
                                          for (int i = 0; i < kRoundTrips; ++i) cli.execute("Noop");
                                      }));
        }
    }
    std::printf("round trips of a command without result: client %.0f/s, bare write/read %.0f/s, ratio %.2f\n",
                client, bare, client / bare);

    const std::string line = text + "\r\n";
    double parseSeconds = 1e9, replySeconds = 1e9;
    std::size_t keys = 0;
    {
        cgp::CLI cli("127.0.0.1", responder.port, "bench", "pw", cgp::CLI::LoginWebUser);
        for (int round = 0; round < 3; ++round) {
            parseSeconds = std::min(parseSeconds, secondsFor([&] { keys = cgp::parseDataSetText(line)->dictionary.size(); }));
            replySeconds = std::min(replySeconds, secondsFor([&] {
                                        cli.execute("Get");
                                        keys = cli.getResponseData()->dictionary.size();
                                    }));
        }
    }
    double parseRate = megabytes / parseSeconds;
    double replyRate = megabytes / replySeconds;
    std::printf("%.1f MB 201 dataset reply (%zu keys): getResponseData %.1f MB/s, parseDataSetText %.1f MB/s, ratio %.2f\n",
                megabytes, keys, replyRate, parseRate, replyRate / parseRate);

    lineBuilding();
    return 0;
}

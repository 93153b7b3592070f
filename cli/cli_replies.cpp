/*
 * Line-level exchange with the server: sendLine refuses lines with CR, LF or NUL and writes to the
 * socket; readLine builds one line from the receive buffer, up to maxLineLength. readResponse
 * splits a reply into code and text and stores replyCode, then replyData on success or
 * replyMessage on failure. readResponseData and getResponseData rely on the reply just read, so
 * they must follow execute or readResponse.
 */
#include "cli/cli.h"

#include <utility>

#include "cli/command_line.h"
#include "cli/reply_line.h"
#include "formats/dataset_reader.h"
#include "formats/dataset_writer.h"

namespace cgp {

void CLI::sendLine(const std::string& line) {
    cli_internal::requireSingleLine(line);
    // A descriptor of zero or below means no open connection; quit leaves the socket closed.
    if (fd <= 0) throw tmg::ConnectionResetException();
    tmg::Socket::send(line, true, true);
}

std::string CLI::readLine() {
    if (fd <= 0) throw tmg::ConnectionResetException();
    std::string line;
    for (;;) {
        // Appends buffered bytes from receiveStart onward and reports whether a line feed was
        // reached.
        bool whole = cli_internal::takeThroughLineFeed(line, receiveBuffer, receiveStart);
        // Without its line feed yet, a line of the limit's length is too long already.
        if (whole ? line.size() > maxLineLength : line.size() >= maxLineLength) refuseLongLine(line, true);
        if (whole) return line;
        reserveLongLine(line);
        // Refills the buffer and loops to take more of the same line.
        tmg::Socket::receive(receiveBuffer, true);
    }
}

void CLI::readResponse(bool throwOnError) {
    std::string line = readLine();
    cli_internal::ReplyLine reply;
    try {
        reply = cli_internal::splitReplyLine(line);
    } catch (const tmg::InvalidServerResponseException&) {
        // A malformed server reply is rethrown with replyCode left as it was; any other protocol
        // error first sets it to 0.
        throw;
    } catch (const tmg::ProtocolException&) {
        replyCode = 0;
        throw;
    }
    replyCode = reply.code;
    if (reply.success) {
        replyData = std::move(reply.text);
        replyMessage = "OK";
        return;
    }
    replyMessage = std::move(reply.text);
    // With throwOnError false, the caller decides from replyCode, as login does with 300 and 200.
    if (throwOnError) throw CLIException(replyMessage, replyCode);
}

void CLI::execute(const std::string& line) {
    sendLine(line);
    readResponse(true);
}

void CLI::sendCommand(const std::string& line) { execute(line); }

std::string CLI::readResponseData() {
    // 201 means the data came on the reply line itself, the inline mode set at login; otherwise
    // the data is the next line.
    if (replyCode == 201) return replyData;
    return readLine();
}

DataSet CLI::getResponseData() { return parseData(readResponseData()); }

DataSet CLI::parseData(const std::string& text) { return parseDataSetText(text); }

std::string CLI::toText(const DataSet& value) { return DataSet::toString(value, false); }

std::string CLI::quote(const std::string& text) { return quoteDataSetWord(text); }

bool CLI::needsQuoting(const std::string& text) {
    if (text.empty()) return true;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '@' || c == '.' || c == '-';
        if (!plain) return true;
    }
    return false;
}

void CLI::requireString(const std::string& text) { cli_internal::requireText(text); }

void CLI::requireDataSet(const DataSet& value, DataSetKind expected) {
    cli_internal::requireNonEmptyDataSet(value, expected);
}

}  // namespace cgp

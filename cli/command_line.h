#pragma once

#include <cstdint>
#include <string>

#include "formats/dataset.h"

// Internal to cli/: the builder of administration command lines. Every command method of
// cgp::CLI is one expression over it, in the order of the line's elements:
//
//   DataSet CLI::getAccountStat(const std::string& account) {
//       return Command(*this, "GetAccountStat").word(account).resultDataSet();
//   }
//   void CLI::setMailboxClass(const std::string& account, const std::string& mailbox,
//                             const std::string& mailboxClass, const std::string& authAccount) {
//       Command(*this, "SetMailboxClass").word(account).keyword("MAILBOX").inQuotes(mailbox)
//           .when(!authAccount.empty()).keyword("AUTH").word(authAccount).end()
//           .keyword("CLASS").quoted(mailboxClass).resultNone();
//   }
//
// Elements. Each is appended after exactly one blank; nothing follows the last one.
//   keyword(k)               the fixed word as it stands
//   word(t)                  the text as given: a name or another single word
//   addressWord(t)           the text as given: a web session's client address, a word
//                            or the dataset text's network address ("#I[192.0.2.1]:8100")
//   dataWord(t)              the text as given: data the caller formats for the server
//                            (web-file data, a data block "[...]")
//   quoted(t)                the dataset writer's one-line string: escaped with
//                            escapeString, between double quotes unless the escaped text is
//                            non-empty and only letters, digits, "_" and "."; for a text
//                            that must arrive exactly (a password, a class or subset name)
//   freeText(t)              the same, for free text (alerts, the Router table, log text),
//                            whose CRs the writer drops: CR LF line ends arrive as LF
//   inQuotes(t)              a double quote, the text as given, a double quote
//   dataSet(v, kind)         v in the dataset writer's one-line form
//   dataSetOfKind(v, kind)   the same, but an empty value of the kind passes
//   number(n)                decimal, int32 or uint64, in the classic locale whatever the
//                            global one
//
// Checks. Every argument is written only when the line, read back with the dataset
// text's scanner and reader (formats/dataset_read_back.h), gives it back; otherwise the
// builder throws tmg::ProtocolException "invalid or missing argument" (code 0) at once,
// while the line is built, with the line as it was before the element, so nothing is sent.
// The checks run in line order; the tables check in parameter order, which throws the same
// exception. By form:
//   word, addressWord        non-empty and one element: requireOneWord, requireAddressWord
//   dataWord                 non-empty and exactly one value token of the dataset text,
//                            whole: a data block, a quoted string or a word
//   quoted                   non-empty, no CR (it would be dropped: another password), and
//                            the element reads back as the text
//   freeText                 non-empty once written (not CRs alone), and the element reads
//                            back as the text without its CRs
//   inQuotes                 non-empty, and the element is exactly one quoted-string token:
//                            a backslash only before what that token accepts after it
//                            (" \ 0 e n r t in either case, ddd, three digits), no double
//                            quote it does not escape
//   dataSet                  a value of the kind (String, Array or Dictionary) that is not
//                            empty, and it reads back: Strings without their CRs, keys
//                            exactly (no CR, none empty, no Empty value left out), an Empty
//                            array element as #NULL#
//   dataSetOfKind            the kind only, and it reads back
//
// Optional elements. when(condition) opens a group that end() closes; its elements are
// appended only when the condition holds and are never required (an empty text passes,
// its dataSet takes no kind), but what is written there must read back as above. A group
// cannot be left open: the terminals exist only outside it.
//
// Terminals, one per result of the tables; each sends the line with CLI::execute, so an
// error reply throws cgp::CLIException and a line holding CR, LF or NUL is refused by
// CLI::sendLine before a byte goes out.
//   resultNone()       nothing
//   resultDataSet()    CLI::getResponseData()
//   resultString()     the parsed reply's text: a String's text, a Data node's bytes, an
//                      empty text for any other kind
//
// A Command refers to its client and its arguments: use it within the one expression.
// A member that reads its reply another way (the probe that must not throw on an error
// reply) builds a CommandLine and passes its text() to CLI::sendLine, then reads with
// CLI::readResponse(false).

namespace cgp {

class CLI;

namespace cli_internal {

extern const char* const kInvalidArgument;  // "invalid or missing argument"

// Throw tmg::ProtocolException "invalid or missing argument" on a failed check.
void requireText(const std::string& text);
// A word holds no blank, no control character (below 0x20, or 0x7F) and no double quote,
// which end it, and none of ( ) { } [ ] , ; #: the server reads its lines with the dataset
// text's tokens, where these open or close a list, a dictionary or a data block, separate
// elements, or begin a special word (#NULL#, #T..., #123). Either way the rest of the name
// would stand as elements of its own, so that a name could add a keyword
// ("example.com force", "example.org,force") or settings ("joe@x.org{AccessModes=All;}").
// Every other byte passes, as ordinary names use them: "+", "'", "%", "!", "=" (alone it
// opens nothing: "SRS0=ab=CD=y.org=joe@z.org"), UTF-8. The empty text passes.
//
// Every word of the command tables is held to this: names of every kind, the login user,
// and the words that are not names (account type, alert time stamp, info key, list
// operation, posting mode, queue message number, queue, module, SNMP element, session id),
// whose values are plain words. Two are not, and keep the bytes their values hold: a web
// session's client address (requireAddressWord) and web-file data (dataWord), whose value
// is a data block, "[" Base64 "]", that the caller writes whole.
void requireOneWord(const std::string& text);
// A word as requireOneWord wants it, or one network address of the dataset text, whole:
// "#I[", digits, "." and ":", "]", then optionally ":" and a port of digits
// ("#I[192.0.2.1]:8100"). The server reads that as one element, the address value that
// a session's client address may be.
void requireAddressWord(const std::string& text);
// A text that reads back whole: the quoted text arriving without its CRs (exact false) or
// exactly, with no CR (exact true); required texts must not be empty once written.
enum class QuotedText { Free, Exact };
void requireQuotable(const std::string& text, QuotedText kind, bool required);
// String: a String with a text that is not empty once written (not CRs alone); Array: an
// Array with elements; Dictionary: a Dictionary with keys; any other expected kind always
// fails.
void requireNonEmptyDataSet(const DataSet& value, DataSetKind expected);
// The value is of the expected kind (String, Array or Dictionary), empty or not.
void requireDataSetKind(const DataSet& value, DataSetKind expected);
// The condition of an optional settings element: a Dictionary with at least one key. Any
// other value, a null handle included, is false.
bool hasKeys(const DataSet& value);
// A line to send holds no CR, LF or NUL: any of them would end it early and let the rest
// run as a command of its own.
void requireSingleLine(const std::string& line);

// The number in decimal, classic locale.
std::string decimalText(std::int32_t value);
std::string decimalText(std::uint64_t value);

template <class Owner>
class OptionalElements;

// The text of the line being built.
class LineText {
public:
    explicit LineText(const char* command) : line(command) {}
    const std::string& text() const { return line; }

protected:
    // Each append of a checked form writes the element, reads it back and, when it does not
    // give the argument back, takes it off again and throws "invalid or missing argument".
    void appendKeyword(const char* keyword);
    void appendWord(const std::string& text);
    void appendDataWord(const std::string& text);
    void appendQuoted(const std::string& text);
    void appendInQuotes(const std::string& text);
    void appendDataSet(const DataSet& value);
    void appendNumber(std::int32_t value);
    void appendNumber(std::uint64_t value);

    std::string line;

private:
    // Keeps the element that begins at start when it read back, else removes it and
    // throws.
    void keepIf(std::string::size_type start, bool readsBack);

    template <class Owner>
    friend class OptionalElements;
};

// The checked elements, returning the builder itself so that calls chain.
template <class Self>
class LineElements : public LineText {
public:
    using LineText::LineText;

    Self& keyword(const char* keyword) {
        appendKeyword(keyword);
        return self();
    }
    Self& word(const std::string& text) {
        requireText(text);
        requireOneWord(text);
        appendWord(text);
        return self();
    }
    Self& addressWord(const std::string& text) {
        requireText(text);
        requireAddressWord(text);
        appendWord(text);
        return self();
    }
    Self& dataWord(const std::string& text) {
        requireText(text);
        appendDataWord(text);
        return self();
    }
    Self& quoted(const std::string& text) {
        requireQuotable(text, QuotedText::Exact, true);
        appendQuoted(text);
        return self();
    }
    Self& freeText(const std::string& text) {
        requireQuotable(text, QuotedText::Free, true);
        appendQuoted(text);
        return self();
    }
    Self& inQuotes(const std::string& text) {
        requireText(text);
        appendInQuotes(text);
        return self();
    }
    Self& dataSet(const DataSet& value, DataSetKind required) {
        requireNonEmptyDataSet(value, required);
        appendDataSet(value);
        return self();
    }
    Self& dataSetOfKind(const DataSet& value, DataSetKind kind) {
        requireDataSetKind(value, kind);
        appendDataSet(value);
        return self();
    }
    Self& number(std::int32_t value) {
        appendNumber(value);
        return self();
    }
    Self& number(std::uint64_t value) {
        appendNumber(value);
        return self();
    }
    OptionalElements<Self> when(bool condition) { return OptionalElements<Self>(self(), condition); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// A group of optional elements: written only under its condition, never required; what is
// written must still read back.
template <class Owner>
class OptionalElements {
public:
    OptionalElements(Owner& line, bool condition) : owner(line), on(condition) {}

    OptionalElements& keyword(const char* keyword) {
        if (on) owner.appendKeyword(keyword);
        return *this;
    }
    OptionalElements& word(const std::string& text) {
        if (on) {
            requireOneWord(text);
            owner.appendWord(text);
        }
        return *this;
    }
    OptionalElements& quoted(const std::string& text) {
        if (on) {
            requireQuotable(text, QuotedText::Exact, false);
            owner.appendQuoted(text);
        }
        return *this;
    }
    OptionalElements& freeText(const std::string& text) {
        if (on) {
            requireQuotable(text, QuotedText::Free, false);
            owner.appendQuoted(text);
        }
        return *this;
    }
    OptionalElements& inQuotes(const std::string& text) {
        if (on) owner.appendInQuotes(text);
        return *this;
    }
    OptionalElements& dataSet(const DataSet& value) {
        if (on) owner.appendDataSet(value);
        return *this;
    }
    OptionalElements& number(std::int32_t value) {
        if (on) owner.appendNumber(value);
        return *this;
    }
    OptionalElements& number(std::uint64_t value) {
        if (on) owner.appendNumber(value);
        return *this;
    }
    // Closes the group.
    Owner& end() { return owner; }

private:
    Owner& owner;
    bool on;
};

// A line built without a client: its text only.
class CommandLine final : public LineElements<CommandLine> {
public:
    using LineElements::LineElements;
};

// A line built for a client, sent by one of the terminals.
class Command final : public LineElements<Command> {
public:
    Command(CLI& target, const char* command) : LineElements(command), client(target) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void resultNone();
    DataSet resultDataSet();
    std::string resultString();

private:
    CLI& client;
};

}  // namespace cli_internal
}  // namespace cgp

// Commands that create, rename and configure one account.

#include "cli/cli.h"
#include "cli/command_line.h"

#include <set>
#include <string>

namespace cgp {

using cli_internal::Command;
using cli_internal::hasKeys;

namespace {

// The text of a list element: a String's text, a Data node's bytes, empty for anything else.
const std::string& textOf(const DataSet& value) {
    // Static so that the reference handed back stays valid after the call returns; a local string
    // would not outlive it.
    static const std::string none;
    // A DataSet holding no node yields the empty string, so null elements compare equal to one
    // another and to an empty name; any other node yields its stringValue.
    return value.get() == nullptr ? none : value->stringValue;
}

}  // namespace

void CLI::createAccount(const std::string& account, const DataSet& settings, const std::string& type, bool external) {
    // Parts go out in this order: the account; then the type, only when non-empty; then the
    // keyword external, only when the flag is set; then the settings, only when hasKeys finds any.
    // With no type, no flag and empty settings, the command carries the account name alone.
    Command(*this, "CreateAccount").word(account).when(!type.empty()).word(type).end()
        .when(external).keyword("external").end().when(hasKeys(settings)).dataSet(settings).end().resultNone();
}

void CLI::renameAccount(const std::string& account, const std::string& newName) {
    // Both names are sent as plain words on either side of the keyword into.
    Command(*this, "RenameAccount").word(account).keyword("into").word(newName).resultNone();
}

std::string CLI::getAccountLocation(const std::string& account) {
    return Command(*this, "GetAccountLocation").word(account).resultString();
}

void CLI::setAccountSettings(const std::string& account, const DataSet& settings) {
    // Passing DataSetKind::Dictionary gives the builder a kind to check the settings against, the
    // same kind of check addAccountSubscription relies on for an Array.
    Command(*this, "SetAccountSettings").word(account).dataSet(settings, DataSetKind::Dictionary).resultNone();
}

void CLI::updateAccountSettings(const std::string& account, const DataSet& settings) {
    Command(*this, "UpdateAccountSettings").word(account).dataSet(settings, DataSetKind::Dictionary).resultNone();
}

void CLI::setAccountPassword(const std::string& account, const std::string& password) {
    // The password goes out through quoted, while the account name is a plain word.
    Command(*this, "SetAccountPassword").word(account).keyword("TO").quoted(password).resultNone();
}

bool CLI::verifyAccountPassword(const std::string& account, const std::string& password) {
    try {
        // Success means only that no exception came back; the reply carries no value to read.
        Command(*this, "VerifyAccountPassword").word(account).keyword("PASSWORD").quoted(password).resultNone();
        return true;
    } catch (const CLIException& refusal) {
        // Only the server's own refusal says "wrong password"; a lost connection or a garbled
        // reply says nothing about the password and leaves replyCode from an older reply.
        if (refusal.getCode() == 515 || refusal.getCode() == 513) return false;
        // Every other code is rethrown, so callers get false only for the two codes above and an
        // exception for anything else.
        throw;
    }
}

void CLI::setAccountAliases(const std::string& account, const DataSet& aliases) {
    Command(*this, "SetAccountAliases").word(account).dataSet(aliases, DataSetKind::Array).resultNone();
}

void CLI::setAccountRules(const std::string& account, const DataSet& rules) {
    Command(*this, "SetAccountRules").word(account).dataSetOfKind(rules, DataSetKind::Array).resultNone();
}

void CLI::setAccountRights(const std::string& account, const DataSet& rights) {
    Command(*this, "SetAccountRights").word(account).dataSet(rights, DataSetKind::Array).resultNone();
}

void CLI::setAccountRPOP(const std::string& account, const DataSet& records) {
    Command(*this, "SetAccountRPOP").word(account).dataSet(records, DataSetKind::Array).resultNone();
}

void CLI::setAccountAlerts(const std::string& account, const DataSet& alerts) {
    Command(*this, "SetAccountAlerts").word(account).dataSet(alerts, DataSetKind::Dictionary).resultNone();
}

void CLI::postAccountAlert(const std::string& account, const std::string& text) {
    // The alert text follows ALERT as free text, while removeAccountAlert names one alert as a
    // single word.
    Command(*this, "PostAccountAlert").word(account).keyword("ALERT").freeText(text).resultNone();
}

void CLI::removeAccountAlert(const std::string& account, const std::string& alert) {
    Command(*this, "RemoveAccountAlert").word(account).keyword("ALERT").word(alert).resultNone();
}

void CLI::setAccountSubscription(const std::string& account, const DataSet& subscription) {
    Command(*this, "SetAccountSubscription").word(account).dataSet(subscription, DataSetKind::Array).resultNone();
}

void CLI::addAccountSubscription(const std::string& account, const DataSet& mailboxes) {
    // The new list is built from this reply and sent back whole, so the write replaces the list
    // the server holds.
    DataSet current = getAccountSubscription(account);
    // A reply that is no list goes back as it came, so that the check of the second command
    // refuses it: a subscription the client could not read is never overwritten.
    if (current.kind() == DataSetKind::Array) {
        // With one name, the order is kept and the name is appended only if no element has the
        // same text. Example: for current [INBOX, Sent], mailboxes Sent returns at once and
        // nothing is sent; Drafts gives [INBOX, Sent, Drafts].
        if (mailboxes.kind() == DataSetKind::String) {
            for (const DataSet& name : current->array)
                if (textOf(name) == mailboxes->stringValue) return;
            current->array.push_back(mailboxes);
        } else {
            // For any other kind, the old names and, for an Array, the new ones are merged in a
            // std::set, which drops duplicates and sorts by byte value. Example: [Sent, INBOX,
            // Sent] plus [Archive, Sent] gives [Archive, INBOX, Sent]. A value that is neither
            // String nor Array adds nothing, but the current list is still deduplicated, sorted
            // and sent.
            std::set<std::string> names;
            for (const DataSet& name : current->array) names.insert(textOf(name));
            if (mailboxes.kind() == DataSetKind::Array)
                for (const DataSet& name : mailboxes->array) names.insert(textOf(name));
            // Every element is replaced by a new DataSet built from its text, so a null element
            // comes back as an empty name.
            current->array.clear();
            for (const std::string& name : names) current->array.push_back(DataSet(name));
        }
    }
    // Reached in every case except the early return for a name that is already present.
    setAccountSubscription(account, current);
}

void CLI::setWebUser(const std::string& account, const DataSet& settings) {
    Command(*this, "SetWebUser").word(account).dataSet(settings, DataSetKind::Dictionary).resultNone();
}

DataSet CLI::getAccountInfo(const std::string& account, const std::string& key) {
    return Command(*this, "GetAccountInfo").word(account).keyword("Key").word(key).resultDataSet();
}

void CLI::removeAccountSubset(const std::string& account, const std::string& subset) {
    // The subset name is quoted, unlike the account name.
    Command(*this, "RemoveAccountSubset").word(account).keyword("SUBSET").quoted(subset).resultNone();
}

}  // namespace cgp

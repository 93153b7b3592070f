// Commands on one account, domain, group, forwarder or mailing list, and on web users and their
// sessions: mostly the reads whose writes are in the files of each object.

#include "cli/cli.h"
#include "cli/command_line.h"

namespace cgp {

using cli_internal::Command;
using cli_internal::hasKeys;

// Accounts.

void CLI::resetAccountStat(const std::string& account) {
    // Each method here builds one command and ends it with the result call that matches its return
    // type: resultNone for void, resultString for text and resultDataSet for structured replies.
    Command(*this, "ResetAccountStat").word(account).resultNone();
}

DataSet CLI::getAccountStat(const std::string& account) {
    return Command(*this, "GetAccountStat").word(account).resultDataSet();
}

void CLI::deleteAccount(const std::string& account) {
    // Sends only the name, with no force option, unlike deleteDomain.
    Command(*this, "DeleteAccount").word(account).resultNone();
}

DataSet CLI::getAccountSubscription(const std::string& account) {
    // addAccountSubscription reads through this and merges into the reply only when it is an
    // Array; it sends any other reply back unchanged.
    return Command(*this, "GetAccountSubscription").word(account).resultDataSet();
}

DataSet CLI::getAccountSettings(const std::string& account) {
    return Command(*this, "GetAccountSettings").word(account).resultDataSet();
}

DataSet CLI::getEffectiveWebUser(const std::string& account) {
    return Command(*this, "GetEffectiveWebUser").word(account).resultDataSet();
}

DataSet CLI::getAccountRPOP(const std::string& account) {
    return Command(*this, "GetAccountRPOP").word(account).resultDataSet();
}

DataSet CLI::getAccountAliases(const std::string& account) {
    return Command(*this, "GetAccountAliases").word(account).resultDataSet();
}

DataSet CLI::getAccountRules(const std::string& account) {
    return Command(*this, "GetAccountRules").word(account).resultDataSet();
}

DataSet CLI::getAccountRights(const std::string& account) {
    return Command(*this, "GetAccountRights").word(account).resultDataSet();
}

DataSet CLI::getWebUser(const std::string& account) {
    return Command(*this, "GetWebUser").word(account).resultDataSet();
}

DataSet CLI::getAccountEffectiveSettings(const std::string& account) {
    return Command(*this, "getAccountEffectiveSettings").word(account).resultDataSet();
}

DataSet CLI::getAccountAlerts(const std::string& account) {
    return Command(*this, "GetAccountAlerts").word(account).resultDataSet();
}

DataSet CLI::getAccountLists(const std::string& account) {
    return Command(*this, "GetAccountLists").word(account).resultDataSet();
}

DataSet CLI::getWebFilesInfo(const std::string& account) {
    return Command(*this, "GetWebFilesInfo").word(account).resultDataSet();
}

void CLI::processBounce(const std::string& account, const std::string& address, bool fatal) {
    // When fatal is set, FATAL sits between the account and FOR, so the address is always last.
    // Example: fatal true gives account, FATAL, FOR, address.
    Command(*this, "ProcessBounce").word(account).when(fatal).keyword("FATAL").end().keyword("FOR").word(address)
        .resultNone();
}

DataSet CLI::route(const std::string& address, bool mail) {
    // The keyword mail follows the address only when mail is true; otherwise the address is sent
    // alone.
    return Command(*this, "Route").word(address).when(mail).keyword("mail").end().resultDataSet();
}

// Domains.

void CLI::resetDomainStat(const std::string& domain) {
    Command(*this, "ResetDomainStat").word(domain).resultNone();
}

DataSet CLI::getDomainStat(const std::string& domain) {
    return Command(*this, "GetDomainStat").word(domain).resultDataSet();
}

DataSet CLI::listDomains() {
    // Takes no argument, and the whole reply comes back as a DataSet.
    return Command(*this, "ListDomains").resultDataSet();
}

std::string CLI::mainDomainName() {
    // Returns text, not a DataSet.
    return Command(*this, "MainDomainName").resultString();
}

std::string CLI::getDomainLocation(const std::string& domain) {
    return Command(*this, "GetDomainLocation").word(domain).resultString();
}

DataSet CLI::getDomainSettings(const std::string& domain) {
    // An empty domain leaves the name out. setDomainSettings and updateDomainSettings follow the
    // same rule, so all three can send the command with no name.
    return Command(*this, "getDomainSettings").when(!domain.empty()).word(domain).end().resultDataSet();
}

void CLI::setDomainSettings(const std::string& domain, const DataSet& settings) {
    // Set and update send the same shape, each passing the Dictionary kind; they differ only in
    // the command word.
    Command(*this, "SetDomainSettings").when(!domain.empty()).word(domain).end()
        .dataSet(settings, DataSetKind::Dictionary).resultNone();
}

void CLI::updateDomainSettings(const std::string& domain, const DataSet& settings) {
    Command(*this, "UpdateDomainSettings").when(!domain.empty()).word(domain).end()
        .dataSet(settings, DataSetKind::Dictionary).resultNone();
}

DataSet CLI::getDomainAlerts(const std::string& domain) {
    return Command(*this, "GetDomainAlerts").when(!domain.empty()).word(domain).end().resultDataSet();
}

DataSet CLI::getDomainAliases(const std::string& domain) {
    return Command(*this, "GetDomainAliases").when(!domain.empty()).word(domain).end().resultDataSet();
}

void CLI::createDirectoryDomain(const std::string& domain, const DataSet& settings) {
    // As with createDomain, settings go out only when hasKeys finds any.
    Command(*this, "CreateDirectoryDomain").word(domain).when(hasKeys(settings)).dataSet(settings).end()
        .resultNone();
}

void CLI::createSharedDomain(const std::string& domain, const DataSet& settings) {
    Command(*this, "CreateSharedDomain").word(domain).when(hasKeys(settings)).dataSet(settings).end().resultNone();
}

void CLI::deleteDomain(const std::string& domain, bool force) {
    // force adds the keyword after the domain; without it, only the name is sent.
    Command(*this, "DeleteDomain").word(domain).when(force).keyword("force").end().resultNone();
}

void CLI::deleteDirectoryRecords(const std::string& domain) {
    Command(*this, "deleteDirectoryRecords").when(!domain.empty()).word(domain).end().resultNone();
}

DataSet CLI::listAdminDomains(const std::string& domain) {
    // This method and the domain-wide reads below, such as listAccounts, listGroups and
    // listForwarders, drop an empty domain name in the same way.
    return Command(*this, "ListAdminDomains").when(!domain.empty()).word(domain).end().resultDataSet();
}

// Domain-level account settings and templates.

DataSet CLI::listAccounts(const std::string& domain) {
    return Command(*this, "ListAccounts").when(!domain.empty()).word(domain).end().resultDataSet();
}

void CLI::setAccountDefaults(const std::string& domain, const DataSet& settings) {
    // The defaults and template setters take the domain optionally and pass the Dictionary kind
    // with their settings.
    Command(*this, "SetAccountDefaults").when(!domain.empty()).word(domain).end()
        .dataSet(settings, DataSetKind::Dictionary).resultNone();
}

void CLI::updateAccountDefaults(const std::string& domain, const DataSet& settings) {
    Command(*this, "UpdateAccountDefaults").when(!domain.empty()).word(domain).end()
        .dataSet(settings, DataSetKind::Dictionary).resultNone();
}

DataSet CLI::getAccountTemplate(const std::string& domain) {
    return Command(*this, "GetAccountTemplate").when(!domain.empty()).word(domain).end().resultDataSet();
}

void CLI::updateAccountTemplate(const std::string& domain, const DataSet& settings) {
    Command(*this, "UpdateAccountTemplate").when(!domain.empty()).word(domain).end()
        .dataSet(settings, DataSetKind::Dictionary).resultNone();
}

// Groups, forwarders and mailing lists.

DataSet CLI::listGroups(const std::string& domain) {
    return Command(*this, "ListGroups").when(!domain.empty()).word(domain).end().resultDataSet();
}

DataSet CLI::getGroup(const std::string& group) {
    // getGroup and getList always send their name word, since they address one object rather than
    // a domain.
    return Command(*this, "GetGroup").word(group).resultDataSet();
}

DataSet CLI::listForwarders(const std::string& domain) {
    return Command(*this, "ListForwarders").when(!domain.empty()).word(domain).end().resultDataSet();
}

DataSet CLI::getList(const std::string& list) {
    return Command(*this, "GetList").word(list).resultDataSet();
}

void CLI::deleteList(const std::string& list) {
    Command(*this, "deleteList").word(list).resultNone();
}

DataSet CLI::getDomainLists(const std::string& domain) {
    return Command(*this, "GetDomainLists").when(!domain.empty()).word(domain).end().resultDataSet();
}

DataSet CLI::listLists(const std::string& domain) {
    return Command(*this, "ListLists").when(!domain.empty()).word(domain).end().resultDataSet();
}

// Web users, web interface and sessions.

void CLI::clearWebUserCache(const std::string& domain) {
    // Unlike most domain methods here, the domain is always sent, even when it is empty.
    Command(*this, "ClearWebUserCache").word(domain).resultNone();
}

void CLI::putWebUserInterface(const std::string& domain, const std::string& file, const std::string& data) {
    // The file name is quoted, while the data goes out through dataWord; storeClusterSkinFile
    // quotes its data instead.
    Command(*this, "PutWebUserInterface").word(domain).keyword("FILE").inQuotes(file).keyword("DATA").dataWord(data)
        .resultNone();
}

DataSet CLI::listWebUserInterface(const std::string& domain, const std::string& file) {
    // The FILE clause is added only for a non-empty file; with none, only the domain goes out.
    return Command(*this, "ListWebUserInterface").word(domain)
        .when(!file.empty()).keyword("FILE").inQuotes(file).end().resultDataSet();
}

void CLI::killWebUserSession(const std::string& sessionId) {
    // The session id is sent as a plain word, as in getWebUserSession.
    Command(*this, "KillWebUserSession").word(sessionId).resultNone();
}

DataSet CLI::getWebUserSession(const std::string& sessionId) {
    return Command(*this, "GetWebUserSession").word(sessionId).resultDataSet();
}

std::string CLI::createWebUserSession(const std::string& account, const std::string& address,
                                      const std::string& skin) {
    // The address goes out through addressWord after ADDRESS. SKIN with the quoted skin is added
    // only when skin is non-empty. The reply is returned as text.
    return Command(*this, "CreateWebUserSession").word(account).keyword("ADDRESS").addressWord(address)
        .when(!skin.empty()).keyword("SKIN").inQuotes(skin).end().resultString();
}

DataSet CLI::listDomainSkins(const std::string& domain) {
    return Command(*this, "ListDomainSkins").when(!domain.empty()).word(domain).end().resultDataSet();
}

}  // namespace cgp

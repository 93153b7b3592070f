// Commands on skins (server, cluster and domain), the web-interface files of a domain and the web
// files of an account.

#include "cli/cli.h"
#include "cli/command_line.h"

namespace cgp {

using cli_internal::Command;

// Server skins.

void CLI::createServerSkin(const std::string& skin) {
    // The skin name is written between double quotes exactly as given, without escaping. An empty
    // name, or one with a double quote or backslash the quoted-string token does not accept,
    // throws "invalid or missing argument" before anything is sent.
    Command(*this, "CreateServerSkin").inQuotes(skin).resultNone();
}

void CLI::renameServerSkin(const std::string& skin, const std::string& newName) {
    // The line reads RenameServerSkin "old" INTO "new". Elements are checked in line order, so a
    // bad old name throws before the new name is looked at.
    Command(*this, "RenameServerSkin").inQuotes(skin).keyword("INTO").inQuotes(newName).resultNone();
}

void CLI::deleteServerSkin(const std::string& skin) {
    Command(*this, "DeleteServerSkin").inQuotes(skin).resultNone();
}

// The reply is parsed from the inline data of a 201 reply, or else from the next line read.
DataSet CLI::listServerSkinFiles(const std::string& skin) {
    return Command(*this, "ListServerSkinFiles").inQuotes(skin).resultDataSet();
}

DataSet CLI::readServerSkinFile(const std::string& skin, const std::string& file) {
    return Command(*this, "ReadServerSkinFile").inQuotes(skin).keyword("FILE").inQuotes(file).resultDataSet();
}

// The file data also goes through inQuotes as given. The caller must therefore pass text that is
// already one valid quoted-string token: any double quote inside must be escaped, and backslashes
// may come only before the escapes that token accepts.
void CLI::storeServerSkinFile(const std::string& skin, const std::string& file, const std::string& data) {
    Command(*this, "StoreServerSkinFile").inQuotes(skin).keyword("FILE").inQuotes(file).keyword("DATA")
        .inQuotes(data).resultNone();
}

// Deletion uses the same StoreServerSkinFile command, with the keyword DELETE in the place of DATA
// and its value.
void CLI::deleteServerSkinFile(const std::string& skin, const std::string& file) {
    Command(*this, "StoreServerSkinFile").inQuotes(skin).keyword("FILE").inQuotes(file).keyword("DELETE")
        .resultNone();
}

// Cluster skins.

void CLI::renameClusterSkin(const std::string& skin, const std::string& newName) {
    Command(*this, "RenameClusterSkin").inQuotes(skin).keyword("INTO").inQuotes(newName).resultNone();
}

DataSet CLI::readClusterSkinFile(const std::string& skin, const std::string& file) {
    return Command(*this, "ReadClusterSkinFile").inQuotes(skin).keyword("FILE").inQuotes(file).resultDataSet();
}

// Like the server form, this sends the cluster store command with DELETE instead of DATA.
void CLI::deleteClusterSkinFile(const std::string& skin, const std::string& file) {
    Command(*this, "StoreClusterSkinFile").inQuotes(skin).keyword("FILE").inQuotes(file).keyword("DELETE")
        .resultNone();
}

// Skins of a domain.

void CLI::createDomainSkin(const std::string& domain, const std::string& skin) {
    // With an empty domain, the group writes neither the domain nor SKIN. For example, domain
    // "example.com" and skin "s" give CreateDomainSkin example.com SKIN "s", while an empty domain
    // gives CreateDomainSkin "s". A domain that is given must still be one word.
    Command(*this, "CreateDomainSkin").when(!domain.empty()).word(domain).keyword("SKIN").end().inQuotes(skin)
        .resultNone();
}

void CLI::renameDomainSkin(const std::string& domain, const std::string& skin, const std::string& newName) {
    Command(*this, "RenameDomainSkin").when(!domain.empty()).word(domain).keyword("SKIN").end().inQuotes(skin)
        .keyword("INTO").inQuotes(newName).resultNone();
}

void CLI::deleteDomainSkin(const std::string& domain, const std::string& skin) {
    Command(*this, "DeleteDomainSkin").when(!domain.empty()).word(domain).keyword("SKIN").end().inQuotes(skin)
        .resultNone();
}

DataSet CLI::listDomainSkinFiles(const std::string& domain, const std::string& skin) {
    return Command(*this, "ListDomainSkinFiles").when(!domain.empty()).word(domain).keyword("SKIN").end()
        .inQuotes(skin).resultDataSet();
}

DataSet CLI::readDomainSkinFile(const std::string& domain, const std::string& skin, const std::string& file) {
    return Command(*this, "ReadDomainSkinFile").when(!domain.empty()).word(domain).keyword("SKIN").end()
        .inQuotes(skin).keyword("FILE").inQuotes(file).resultDataSet();
}

void CLI::storeDomainSkinFile(const std::string& domain, const std::string& skin, const std::string& file,
                              const std::string& data) {
    Command(*this, "StoreDomainSkinFile").when(!domain.empty()).word(domain).keyword("SKIN").end().inQuotes(skin)
        .keyword("FILE").inQuotes(file).keyword("DATA").inQuotes(data).resultNone();
}

void CLI::deleteDomainSkinFile(const std::string& domain, const std::string& skin, const std::string& file) {
    // Deletion goes through StoreDomainSkinFile with DELETE, and follows the same empty-domain
    // rule as the other domain-skin commands.
    Command(*this, "StoreDomainSkinFile").when(!domain.empty()).word(domain).keyword("SKIN").end().inQuotes(skin)
        .keyword("FILE").inQuotes(file).keyword("DELETE").resultNone();
}

// Web-interface files of a domain.

std::string CLI::getWebUserInterface(const std::string& domain, const std::string& file) {
    // Here the domain is a required word, unlike the domain-skin commands: an empty domain throws.
    // resultString gives a String's text or a Data node's bytes, and an empty text for any other
    // kind.
    return Command(*this, "GetWebUserInterface").word(domain).keyword("FILE").inQuotes(file).resultString();
}

void CLI::deleteWebUserInterface(const std::string& domain, const std::string& file) {
    Command(*this, "DeleteWebUserInterface").word(domain).keyword("FILE").inQuotes(file).resultNone();
}

// Web files of an account.

DataSet CLI::listWebFiles(const std::string& account, const std::string& path) {
    // PATH and its quoted value are written only for a non-empty path. The group's inQuotes does
    // not require text, but the condition already excludes the empty path.
    return Command(*this, "ListWebFiles").word(account).when(!path.empty()).keyword("PATH").inQuotes(path).end()
        .resultDataSet();
}

DataSet CLI::getWebFile(const std::string& account, const std::string& file) {
    return Command(*this, "GetWebFile").word(account).keyword("FILE").inQuotes(file).resultDataSet();
}

DataSet CLI::getWebFilePart(const std::string& account, const std::string& file, std::uint64_t offset,
                            std::uint64_t size) {
    // Same GetWebFile command as getWebFile, followed by OFFSET and SIZE written as uint64
    // decimals.
    return Command(*this, "GetWebFile").word(account).keyword("FILE").inQuotes(file).keyword("OFFSET")
        .number(offset).keyword("SIZE").number(size).resultDataSet();
}

void CLI::putWebFile(const std::string& account, const std::string& file, const std::string& data) {
    // dataWord adds no quoting: the data must be exactly one whole value token, such as a data
    // block "[...]" the caller has formatted.
    Command(*this, "PutWebFile").word(account).keyword("FILE").inQuotes(file).keyword("DATA").dataWord(data)
        .resultNone();
}

void CLI::putWebFileAt(const std::string& account, const std::string& file, const std::string& data,
                       std::uint64_t offset) {
    // OFFSET and its number come before DATA in this form.
    Command(*this, "PutWebFile").word(account).keyword("FILE").inQuotes(file).keyword("OFFSET").number(offset)
        .keyword("DATA").dataWord(data).resultNone();
}

void CLI::renameWebFile(const std::string& account, const std::string& file, const std::string& newName) {
    Command(*this, "RenameWebFile").word(account).keyword("FILE").inQuotes(file).keyword("INTO").inQuotes(newName)
        .resultNone();
}

void CLI::deleteWebFile(const std::string& account, const std::string& file) {
    Command(*this, "DeleteWebFile").word(account).keyword("FILE").inQuotes(file).resultNone();
}

}  // namespace cgp

// The library from C++: reads dataset text, routes addresses through the server's Router
// table, asks the directory about accounts and renders a template page. It works on a
// server's base folder, as the library does: give the folder as the argument (the example
// one is examples/server) or run it there.
//
//     build/examples/library_example examples/server
//
// Built with the targets directory and wssp (which bring formats, cli, filter_engine and
// foundation with them); examples/outside-project/CMakeLists.txt shows another project
// doing so.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "directory/router.h"
#include "formats/dataset_reader.h"
#include "wssp/wssp_page.h"

namespace {

void route(const std::string& user, const std::string& domain) {
    const cgp::AddressPair routed = cgp::routeAddress({user, domain});
    std::cout << "  " << user << "@" << domain << " -> " << routed.first << "@" << routed.second << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Every path the directory and the Router read is relative to the current folder.
    if (argc > 1 && chdir(argv[1]) != 0) {
        std::cerr << "library_example: cannot enter " << argv[1] << "\n";
        return 1;
    }

    // Dataset text. Nothing throws for bad text: it gives an Empty value (and a file that
    // does not parse prints the parser's line). get() walks a dotted path and throws only
    // when a step meets a text where it needs an array or a dictionary.
    const cgp::DataSet message = cgp::parseDataSetText("{subject = \"Hello\"; to = (ann, bob);}");
    std::cout << "dataset text:\n  to.1 = " << message.get("to.1")->stringValue << "\n";
    const cgp::DataSet data = cgp::loadDataSetFile("messages.data");
    if (data.kind() != cgp::DataSetKind::Dictionary) {
        std::cerr << "library_example: messages.data did not read as a dictionary\n";
        return 1;
    }
    std::cout << "  messages.data: " << data.get("messages")->array.size() << " messages, settings "
              << cgp::DataSet::toString(data.get("settings"), false) << "\n";

    // The Router: Settings/Router.settings and Settings/Router.data, read again only when
    // either changes.
    if (!cgp::loadRouter()) {
        std::cerr << "library_example: no Router table in Settings/\n";
        return 1;
    }
    std::cout << "Router:\n";
    route("joe", "old.example");
    route("ann", "mail.old.example");
    route("news", "lists.example");
    route("abuse", "anywhere.example");

    // The directory: what loadDomainList found and read. It writes log lines ("* ...") on
    // standard output, as the library does wherever it has something to report.
    cgp::loadDomainList("");
    std::cout << "directory:\n";
    // Robert is an alias of bob (Accounts/Settings/aliases.data), mail.example.com another
    // name of example.com (Accounts/Settings/domainAliases.data); "+news" is a detail.
    std::cout << "  Robert+news@Mail.Example.com is " << cgp::canonicalAddress("Robert+news@Mail.Example.com")
              << "\n";
    std::cout << "  bob's Work/Projects: " << cgp::findMailboxPath({"bob", "example.com"}, "Work/Projects") << "\n";
    std::cout << "  bob's Work/Old: " << cgp::findMailboxPath({"bob", "example.com"}, "Work/Old") << "\n";
    std::cout << "  bob's Work/New: \"" << cgp::findMailboxPath({"bob", "example.com"}, "Work/New") << "\"\n";
    std::string address = "192.0.2.1";
    cgp::domainForIp(address);
    std::cout << "  192.0.2.1 is listed by " << address << "\n";
    address = "198.51.100.9";
    cgp::domainForIp(address);
    std::cout << "  198.51.100.9 falls back to " << address << "\n";

    // A template page: the caller owns the tree load returns (null when it does not parse).
    const std::unique_ptr<cgp::WSSPNode> page(cgp::WSSPPage::load("messages.wssp"));
    if (!page) {
        std::cerr << "library_example: messages.wssp did not load\n";
        return 1;
    }
    std::cout << "page:\n";
    cgp::WSSPPage::render(page.get(), std::cout, data);
    return 0;
}

// pendrec-soap: the service bindings the library registers when it loads.
//
//   pendrec-soap list         one line per binding: name, identifier, what it registered, and
//                             what the published contract has that is not registered yet
//   pendrec-soap wsdl NAME    the binding's WSDL 1.1 (document/literal, with its schema)

#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"
#include "platform/soap/WsdlWriter.h"
#include "services/BindingContract.h"

#include <cstdio>
#include <cstring>

using namespace pendrec;

namespace {

int usage() {
    std::fprintf(stderr, "usage: pendrec-soap list\n       pendrec-soap wsdl NAME\n");
    return 2;
}

// Walks the contracts rather than the registry, so a binding that has a contract but was never
// registered is noticed. The first such gap ends the run with status 1, after the lines for
// earlier bindings have been printed.
int list() {
    const auto& invoke = soap::InvokeRegistry::instance();
    const auto& types = soap::RemotableTypeRegistry::instance();
    for (const services::BindingContract* c : services::bindingContracts()) {
        const QString name = QString::fromLatin1(c->interfaceName);
        const soap::InterfaceInfo* iface = invoke.find(name);
        if (!iface) {
            std::fprintf(stderr, "pendrec-soap: %s is not registered\n", c->interfaceName);
            return 1;
        }
        // Classes for which isElementClass() holds stay out of this count, and so out of the
        // difference from the published number of complex types.
        int complexTypes = 0;
        for (const soap::ClassInfo* cls : types.classes(name))
            complexTypes += cls->isElementClass() ? 0 : 1;
        const int operations = static_cast<int>(iface->operations.size());
        const int arrays = static_cast<int>(types.arrays(name).size());
        const int enumerations = static_cast<int>(types.enumerations(name).size());
        // Operations whose parameters are not yet known are the ones reported as waiting: with 12
        // operations and 9 known, the line shows 3 signatures.
        int signatures = 0;
        for (const soap::OperationInfo& op : iface->operations)
            signatures += op.paramsKnown ? 1 : 0;
        std::printf("%s  %s  operations %d  complex types %d  arrays %d  enumerations %d"
                    "  (waiting for the published contract: %d signatures, %d complex types,"
                    " %d arrays, %d enumerations)\n",
                    c->interfaceName, qPrintable(iface->identifier), operations, complexTypes,
                    arrays, enumerations, operations - signatures,
                    c->published.complexTypes - complexTypes, c->published.arrays - arrays,
                    c->published.enumerations - enumerations);
    }
    return 0;
}

// Looks the name up in the registry alone, so a binding needs no contract entry to be written out.
int wsdl(const char* name) {
    const auto& invoke = soap::InvokeRegistry::instance();
    const soap::InterfaceInfo* iface = invoke.find(QString::fromLocal8Bit(name));
    if (!iface) {
        // The error line is built in pieces, with the registered names filling the parenthesis
        // that the last call closes.
        std::fprintf(stderr, "pendrec-soap: no binding %s (known:", name);
        for (const soap::InterfaceInfo* i : invoke.interfaces())
            std::fprintf(stderr, " %s", qPrintable(i->name));
        std::fprintf(stderr, ")\n");
        return 1;
    }
    const QByteArray out =
        soap::WsdlWriter(invoke, soap::RemotableTypeRegistry::instance()).write(*iface);
    // The explicit size writes the bytes as they are, with no format parsing.
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fputc('\n', stdout);
    // Buffered output may fail only when flushed, for example on a full disk, so the flush decides
    // the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // argc includes the program name, so "list" with an extra argument falls through to usage and
    // status 2.
    if (argc == 2 && std::strcmp(argv[1], "list") == 0)
        return list();
    if (argc == 3 && std::strcmp(argv[1], "wsdl") == 0)
        return wsdl(argv[2]);
    return usage();
}

/*
 * Collects descriptions of SOAP interfaces and turns an operation's parameters and result into
 * wrapper classes on demand. A caller registers an interface, uses the returned reference to add
 * operations, and uses each operation's reference to add its parameters and result. The wrapper
 * classes are cached inside the operation, so its registration has to be complete before the first
 * request for them. Lookups return pointers into the registry's own storage, or null when nothing
 * matches.
 */
#include "platform/soap/InvokeRegistry.h"

namespace pendrec::soap {

namespace {

const QString kOperationName = QStringLiteral("%operationName%");

} // namespace

// The first call fixes the wrapper: a parameter registered later, or a different interfaceNs, no
// longer changes the cached class.
const ClassInfo& OperationInfo::requestClass(const QString& interfaceNs) const {
    if (!request_) {
        auto c = std::make_shared<ClassInfo>();
        c->name = name;
        c->ns = interfaceNs;
        c->pending = !paramsKnown;
        for (const ParamInfo& p : params)
            c->ownMembers.push_back(MemberInfo{p.name, p.type, p.flags,
                                               p.type.array ? p.type.array->itemName : QString()});
        request_ = std::move(c);
    }
    return *request_;
}

const ClassInfo& OperationInfo::responseClass(const QString& interfaceNs) const {
    if (!response_) {
        auto c = std::make_shared<ClassInfo>();
        c->name = name + QStringLiteral("Response");
        c->ns = interfaceNs;
        c->pending = !resultKnown;
        // An unknown result adds no member, so the class is then both pending and empty.
        if (resultKnown)
            c->ownMembers.push_back(MemberInfo{returnName, result, returnFlags,
                                               result.array ? result.array->itemName : QString()});
        response_ = std::move(c);
    }
    return *response_;
}

const OperationInfo* InterfaceInfo::operation(QStringView opName) const {
    for (const OperationInfo& op : operations)
        if (op.name == opName)
            return &op;
    return nullptr;
}

// Works on a copy, so the pattern stays reusable: "urn:demo/%operationName%" with operation Login
// gives "urn:demo/Login".
QString InterfaceInfo::soapAction(const OperationInfo& op) const {
    QString action = soapActionPattern;
    return action.replace(kOperationName, op.name);
}

InvokeRegistry& InvokeRegistry::instance() {
    static InvokeRegistry registry;
    return registry;
}

// Each interface is allocated on its own, so the returned reference stays valid while the vector
// grows. Names are not checked for duplicates; find() returns the first match.
InterfaceInfo& InvokeRegistry::registerInterface(const QString& name, const QString& identifier,
                                                 const QString& ns, const QString& encoding) {
    auto iface = std::make_unique<InterfaceInfo>();
    iface->name = name;
    iface->identifier = identifier;
    iface->ns = ns;
    iface->encoding = encoding;
    interfaces_.push_back(std::move(iface));
    return *interfaces_.back();
}

void InvokeRegistry::registerDefaultSoapAction(InterfaceInfo& iface, const QString& pattern) {
    iface.soapActionPattern = pattern;
}

// Options accumulate over several calls; none is ever cleared here.
void InvokeRegistry::registerInvokeOptions(InterfaceInfo& iface, unsigned options) {
    iface.options |= options;
}

OperationInfo& InvokeRegistry::registerMethod(InterfaceInfo& iface, const QString& operation) {
    iface.operations.emplace_back();
    iface.operations.back().name = operation;
    return iface.operations.back();
}

void InvokeRegistry::registerReturnInfo(OperationInfo& op, const QString& returnName,
                                        unsigned flags) {
    op.returnName = returnName;
    op.returnFlags = flags;
}

void InvokeRegistry::registerResultInfo(OperationInfo& op, const QString& name, const QString& ns,
                                        unsigned flags) {
    op.resultName = name;
    op.resultNs = ns;
    op.resultFlags = flags;
}

// Only this form sets resultKnown, which lets responseClass() build a complete class.
void InvokeRegistry::registerResultInfo(OperationInfo& op, const QString& name, const TypeRef& type,
                                        const QString& ns, unsigned flags) {
    registerResultInfo(op, name, ns, flags);
    op.result = type;
    op.resultKnown = true;
}

void InvokeRegistry::registerParamInfo(OperationInfo& op, const ParamInfo& param) {
    op.params.push_back(param);
    op.paramsKnown = true;
}

std::vector<const InterfaceInfo*> InvokeRegistry::interfaces() const {
    std::vector<const InterfaceInfo*> all;
    for (const auto& i : interfaces_)
        all.push_back(i.get());
    return all;
}

const InterfaceInfo* InvokeRegistry::find(QStringView name) const {
    for (const auto& i : interfaces_)
        if (i->name == name)
            return i.get();
    return nullptr;
}

// GUIDs may be spelled in either case, hence the comparison without regard to it.
const InterfaceInfo* InvokeRegistry::findByIdentifier(QStringView identifier) const {
    for (const auto& i : interfaces_)
        if (i->identifier.compare(identifier, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

} // namespace pendrec::soap

#pragma once

// The invocation registry: service interfaces (port types) with their operations, as the client
// side of the SOAP runtime would use them to build and read messages.

#include "platform/soap/SoapTypes.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace pendrec::soap {

// How an interface's messages are laid out.
enum InvokeOption : unsigned {
    RpcEncoded = 0,
    Document = 1, // document style: the body holds one wrapper element per message
    Literal = 2,  // literal parameters: described by the schema, no encoding attributes
};

struct ParamInfo {
    QString name;
    TypeRef type;
    unsigned flags = NoFlags;
    QString ns; // objects, arrays, enumerations, streams: their type's namespace
};

struct OperationInfo {
    QString name;
    QString returnName; // "<operation>Result"
    unsigned returnFlags = NoFlags;
    QString resultName; // the result element: the return element as its type's namespace sees it
    QString resultNs;   // namespace of the result element
    unsigned resultFlags = NoFlags;
    TypeRef result;
    bool resultKnown = false; // false: the result type waits for the published contract
    std::vector<ParamInfo> params;
    bool paramsKnown = false; // false: the parameters wait for the published contract

    // Wrapper classes of the request and response messages, in the interface's namespace, built
    // on first use.
    const ClassInfo& requestClass(const QString& interfaceNs) const;
    const ClassInfo& responseClass(const QString& interfaceNs) const;

private:
    mutable std::shared_ptr<ClassInfo> request_;
    mutable std::shared_ptr<ClassInfo> response_;
};

struct InterfaceInfo {
    QString name;
    QString identifier; // the interface's GUID
    QString ns;
    QString encoding;
    QString soapActionPattern; // "%operationName%" stands for the operation
    unsigned options = RpcEncoded;
    std::deque<OperationInfo> operations; // stable addresses while operations are added

    const OperationInfo* operation(QStringView name) const;
    QString soapAction(const OperationInfo& op) const;
};

class InvokeRegistry {
public:
    // Built on first use, so that registrations from any translation unit's start-up find it.
    static InvokeRegistry& instance();

    InterfaceInfo& registerInterface(const QString& name, const QString& identifier,
                                     const QString& ns, const QString& encoding);
    void registerDefaultSoapAction(InterfaceInfo& iface, const QString& pattern);
    void registerInvokeOptions(InterfaceInfo& iface, unsigned options);
    OperationInfo& registerMethod(InterfaceInfo& iface, const QString& operation);
    void registerReturnInfo(OperationInfo& op, const QString& returnName, unsigned flags);
    // The result element of an operation; the first form leaves its type waiting for the
    // published contract.
    void registerResultInfo(OperationInfo& op, const QString& name, const QString& ns,
                            unsigned flags);
    void registerResultInfo(OperationInfo& op, const QString& name, const TypeRef& type,
                            const QString& ns, unsigned flags);
    void registerParamInfo(OperationInfo& op, const ParamInfo& param);

    // In order of registration.
    std::vector<const InterfaceInfo*> interfaces() const;
    const InterfaceInfo* find(QStringView name) const;
    const InterfaceInfo* findByIdentifier(QStringView identifier) const;

private:
    InvokeRegistry() = default;
    std::vector<std::unique_ptr<InterfaceInfo>> interfaces_;
};

} // namespace pendrec::soap

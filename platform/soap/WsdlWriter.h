#pragma once

// WSDL 1.1 (document/literal) of one registered interface, with the XML Schema of every type
// its binding registered: one xs:schema per namespace, each declaring every prefix it uses and
// importing the binding's other namespaces, so that each can be read on its own.
//
// Types and operations registered without their full contract carry an xs:documentation
// saying so; their known members are still described.

#include "platform/soap/InvokeRegistry.h"
#include "platform/soap/RemotableTypeRegistry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pendrec::soap {

class WsdlWriter {
public:
    WsdlWriter(const InvokeRegistry& invoke, const RemotableTypeRegistry& types);

    // The WSDL of the interface; the types are those registered by the owner of the same name.
    QByteArray write(const InterfaceInfo& iface) const;

    // Namespaces of the interface's WSDL in the order their schemas appear.
    QStringList namespaces(const InterfaceInfo& iface) const;

    static inline const QString kPendingNote =
        QStringLiteral("Waiting for the published contract.");

private:
    const InvokeRegistry& invoke_;
    const RemotableTypeRegistry& types_;
};

} // namespace pendrec::soap

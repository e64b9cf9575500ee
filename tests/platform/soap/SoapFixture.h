#pragma once

// A small contract of its own, registered under the owner "TestService", with one member of
// every kind: enough to exercise the data-object base without the service bindings.

#include "platform/soap/RemotableObject.h"
#include "platform/soap/SoapTypes.h"

#include <QString>

namespace soaptest {

inline const QString kOwner = QStringLiteral("TestService");
inline const QString kNs = QStringLiteral("urn:test:orders");
inline const QString kArraysNs = QStringLiteral("urn:test:arrays");

struct TestContract {
    const pendrec::soap::ClassInfo* item;         // Item: Nome (text), Codigo (int)
    const pendrec::soap::ClassInfo* order;        // Pedido: one member of every kind
    const pendrec::soap::ClassInfo* orderElement; // element subclass of Pedido
    const pendrec::soap::EnumInfo* colour;        // Cor: Azul, Verde
};

// Registered once per process, on first use.
const TestContract& testContract();

} // namespace soaptest

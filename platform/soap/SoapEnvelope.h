#pragma once

// A data object as the body of a document/literal SOAP 1.1 message, and back.

#include "platform/soap/RemotableObject.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pendrec::soap {

inline const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The envelope whose body holds object as the element name in ns.
QByteArray writeEnvelope(const RemotableObject& object, const QString& name, const QString& ns);

// The body's first element read as an object of cls; nullptr with *error set when the message
// is no envelope, its body element is not name in ns, or a value is malformed.
std::unique_ptr<RemotableObject> readEnvelope(const QByteArray& message, const ClassInfo& cls,
                                              const QString& name, const QString& ns,
                                              QString* error);

} // namespace pendrec::soap

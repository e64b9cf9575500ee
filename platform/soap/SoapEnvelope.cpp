/*
 * Wraps one data object in a SOAP envelope and unwraps it again. The object writes and reads its
 * own element; the code here handles only the Envelope and Body around it. Reading moves a single
 * reader forward through Envelope, Body and the payload element, so each check must run while the
 * reader stands on the element concerned.
 */
#include "platform/soap/SoapEnvelope.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pendrec::soap {

QByteArray writeEnvelope(const RemotableObject& object, const QString& name, const QString& ns) {
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writer.writeNamespace(kSoapEnvelopeNs, QStringLiteral("soap"));
    writer.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                          QStringLiteral("xsi"));
    writer.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    writer.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
    // Body's start tag is still open here, so the declaration lands on it and names in ns need no
    // prefix inside.
    writer.writeDefaultNamespace(ns);
    object.write(writer, name, ns);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

std::unique_ptr<RemotableObject> readEnvelope(const QByteArray& message, const ClassInfo& cls,
                                              const QString& name, const QString& ns,
                                              QString* error) {
    QXmlStreamReader reader(message);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<RemotableObject>();
    };
    if (!reader.readNextStartElement() || reader.name() != u"Envelope" ||
        reader.namespaceUri() != kSoapEnvelopeNs)
        return fail(reader.hasError() ? reader.errorString() : QStringLiteral("no SOAP envelope"));
    bool body = false;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Body" && reader.namespaceUri() == kSoapEnvelopeNs) {
            body = true;
            break;
        }
        // Moves past a sibling such as Header; without this the next call would descend into its
        // children.
        reader.skipCurrentElement();
    }
    if (!body)
        return fail(QStringLiteral("no SOAP body"));
    // False means either that Body closed without a child element or that the XML is malformed;
    // hasError() tells which.
    if (!reader.readNextStartElement())
        return fail(reader.hasError() ? reader.errorString() : QStringLiteral("empty SOAP body"));
    if (reader.name() != name || reader.namespaceUri() != ns)
        return fail(QStringLiteral("body element {%1}%2, expected {%3}%4")
                        .arg(reader.namespaceUri(), reader.name(), ns, name));
    auto object = std::make_unique<RemotableObject>(cls);
    object->read(reader);
    // Returning here also frees the partly filled object.
    if (reader.hasError())
        return fail(reader.errorString());
    return object;
}

} // namespace pendrec::soap

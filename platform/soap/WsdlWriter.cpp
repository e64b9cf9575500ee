/*
 * Turns one registered interface into WSDL text in a single pass: schemas, then messages, port
 * type and binding. namespaces() fixes the list everything else relies on: its first entry is the
 * interface's own namespace, which Writer binds to the prefix tns, while the others become q1, q2
 * and so on by position. write() lets Writer emit the recurring schema pieces and puts the rest on
 * the same stream itself. References are prefixed names built from that list, so a namespace
 * absent from it would leave a reference with an empty prefix.
 */
#include "platform/soap/WsdlWriter.h"

#include <QHash>
#include <QXmlStreamWriter>

namespace pendrec::soap {

namespace {

const QString kXs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kWsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kSoapBinding = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
const QString kHttpTransport = QStringLiteral("http://schemas.xmlsoap.org/soap/http");

// Writes with fixed prefixes, so that every schema can declare the same ones and be cut out of
// the WSDL as a document of its own.
class Writer {
public:
    // Prefixes follow the position in the list: {A, B, C} gives tns for A, q1 for B and q2 for C.
    // The list must hold no duplicates, or declareAll would write the same attribute twice on one
    // element. The stream writes straight into out, which has to outlive this object.
    Writer(QByteArray* out, const QStringList& namespaces) : x(out), namespaces_(namespaces) {
        x.setAutoFormatting(true);
        x.setAutoFormattingIndent(1);
        for (int i = 0; i < namespaces.size(); ++i)
            prefixes_.insert(namespaces[i],
                             i == 0 ? QStringLiteral("tns") : QStringLiteral("q%1").arg(i));
    }

    // Yields an empty string for a namespace that was not passed to the constructor.
    QString prefix(const QString& ns) const { return prefixes_.value(ns); }

    // simpleTypeName is empty for the named kinds, and that is what selects the branch: Kind::Text
    // becomes xs:string, while an object class Item in the second listed namespace becomes
    // q1:Item.
    QString qname(const TypeRef& type) const {
        const QString simple = simpleTypeName(type.kind);
        if (!simple.isEmpty())
            return QStringLiteral("xs:") + simple;
        return prefix(type.ns()) + u':' + type.name();
    }

    // Writes attributes, so it must run after writeStartElement and before any child or text of
    // that element.
    void declareAll() {
        x.writeAttribute(QStringLiteral("xmlns:xs"), kXs);
        for (const QString& ns : namespaces_)
            x.writeAttribute(QStringLiteral("xmlns:") + prefix(ns), ns);
    }

    // XML Schema accepts an annotation only as the first child, so callers invoke this after the
    // attributes and ahead of the sequence or restriction.
    void pendingNote() {
        x.writeStartElement(QStringLiteral("xs:annotation"));
        x.writeTextElement(QStringLiteral("xs:documentation"), WsdlWriter::kPendingNote);
        x.writeEndElement();
    }

    // A null type means the contract is unknown; the element then carries the note instead of a
    // type attribute. Attributes all come first because the stream cannot add them once the note
    // has been started.
    void element(const QString& name, const TypeRef* type, unsigned flags, bool many = false) {
        x.writeStartElement(QStringLiteral("xs:element"));
        if (flags & Optional)
            x.writeAttribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        if (many)
            x.writeAttribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
        x.writeAttribute(QStringLiteral("name"), name);
        if (flags & Nillable)
            x.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        if (type)
            x.writeAttribute(QStringLiteral("type"), qname(*type));
        else
            pendingNote(); // no type: any content until the contract is known
        x.writeEndElement();
    }

    // The element and the type it refers to share one name and namespace, which XML Schema allows
    // because elements and types are named separately.
    void globalElement(const QString& name, const QString& ns, bool nillable) {
        x.writeStartElement(QStringLiteral("xs:element"));
        x.writeAttribute(QStringLiteral("name"), name);
        if (nillable)
            x.writeAttribute(QStringLiteral("nillable"), QStringLiteral("true"));
        x.writeAttribute(QStringLiteral("type"), prefix(ns) + u':' + name);
        x.writeEndElement();
    }

    // With a null name the type is anonymous and must be written inside an open xs:element; with a
    // name it stands directly under the schema.
    void sequenceType(const QString* name, const std::vector<const MemberInfo*>& members,
                      bool pending) {
        x.writeStartElement(QStringLiteral("xs:complexType"));
        if (name)
            x.writeAttribute(QStringLiteral("name"), *name);
        if (pending)
            pendingNote();
        x.writeStartElement(QStringLiteral("xs:sequence"));
        for (const MemberInfo* m : members)
            element(m->name, &m->type, m->flags);
        x.writeEndElement();
        x.writeEndElement();
    }

    QXmlStreamWriter x;

private:
    QStringList namespaces_;
    QHash<QString, QString> prefixes_;
};

// Combined with Optional for array items; the remaining kinds, numbers and dates among them, get
// no nillable attribute.
unsigned itemFlags(const TypeRef& item) {
    // Object and text items may be nil, as the contract's collections declare them.
    return item.kind == Kind::Object || item.kind == Kind::Text ? Nillable : NoFlags;
}

} // namespace

// Keeps references only, so both registries must outlive the writer.
WsdlWriter::WsdlWriter(const InvokeRegistry& invoke, const RemotableTypeRegistry& types)
    : invoke_(invoke), types_(types) {}

// The interface's namespace goes in first because Writer gives the first entry the prefix tns. The
// rest follow in order of first appearance, without repeats; empty ones, which simple kinds
// report, are skipped. An interface in A with classes in B, A and C yields {A, B, C}.
QStringList WsdlWriter::namespaces(const InterfaceInfo& iface) const {
    QStringList all{iface.ns};
    auto add = [&](const QString& ns) {
        if (!ns.isEmpty() && !all.contains(ns))
            all << ns;
    };
    for (const ClassInfo* c : types_.classes(iface.name))
        add(c->ns);
    for (const ArrayInfo* a : types_.arrays(iface.name))
        add(a->ns);
    for (const EnumInfo* e : types_.enumerations(iface.name))
        add(e->ns);
    for (const StreamInfo* s : types_.streams(iface.name))
        add(s->ns);
    // Types an operation names but its binding did not register still need their namespace.
    for (const OperationInfo& op : iface.operations) {
        for (const ParamInfo& p : op.params)
            add(p.type.ns());
        // An unknown result is written without a type, so it adds no namespace.
        if (op.resultKnown)
            add(op.result.ns());
    }
    return all;
}

// The interface's name doubles as the owner key for looking up its types. The start and end calls
// must balance: the stream closes whichever element is innermost, so a missing end would nest all
// that follows one level too deep.
QByteArray WsdlWriter::write(const InterfaceInfo& iface) const {
    const QStringList nss = namespaces(iface);
    QByteArray out;
    Writer w(&out, nss);
    QXmlStreamWriter& x = w.x;
    const QString& owner = iface.name;

    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("wsdl:definitions"));
    x.writeAttribute(QStringLiteral("name"), iface.name + QStringLiteral("service"));
    x.writeAttribute(QStringLiteral("targetNamespace"), iface.ns);
    x.writeAttribute(QStringLiteral("xmlns:wsdl"), kWsdl);
    x.writeAttribute(QStringLiteral("xmlns:soap"), kSoapBinding);
    w.declareAll();
    x.writeTextElement(QStringLiteral("wsdl:documentation"),
                       QStringLiteral("%1 %2").arg(iface.name, iface.identifier));

    x.writeStartElement(QStringLiteral("wsdl:types"));
    // Each listed namespace gets a schema, even one no registered type belongs to, so the imports
    // naming it have a counterpart here.
    for (const QString& ns : nss) {
        x.writeStartElement(QStringLiteral("xs:schema"));
        x.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
        x.writeAttribute(QStringLiteral("targetNamespace"), ns);
        w.declareAll();
        for (const QString& other : nss) {
            // XML Schema forbids a schema to import its own target namespace.
            if (other == ns)
                continue;
            x.writeStartElement(QStringLiteral("xs:import"));
            x.writeAttribute(QStringLiteral("namespace"), other);
            x.writeEndElement();
        }
        // The request and response wrappers belong to the interface's namespace alone, because the
        // message parts further down refer to them with the tns prefix. An operation Save yields
        // the elements Save and SaveResponse.
        if (ns == iface.ns) {
            for (const OperationInfo& op : iface.operations) {
                x.writeStartElement(QStringLiteral("xs:element"));
                x.writeAttribute(QStringLiteral("name"), op.name);
                // members() returns pointers into the class description, so they are used within
                // this one expression, while whatever requestClass returned is still alive.
                w.sequenceType(nullptr, op.requestClass(iface.ns).members(), !op.paramsKnown);
                x.writeEndElement();
                x.writeStartElement(QStringLiteral("xs:element"));
                x.writeAttribute(QStringLiteral("name"), op.name + QStringLiteral("Response"));
                x.writeStartElement(QStringLiteral("xs:complexType"));
                x.writeStartElement(QStringLiteral("xs:sequence"));
                // The response sequence holds this single element; a null type makes element()
                // write the pending note.
                w.element(op.returnName, op.resultKnown ? &op.result : nullptr, op.returnFlags);
                x.writeEndElement();
                x.writeEndElement();
                x.writeEndElement();
            }
        }
        for (const ClassInfo* c : types_.classes(owner)) {
            if (c->ns != ns)
                continue;
            // An element class has no members of its own, so only the global element is written;
            // its type is the complex type of the same name.
            if (c->isElementClass())
                w.globalElement(c->name, ns, true);
            else
                w.sequenceType(&c->name, c->members(), c->pending);
        }
        for (const ArrayInfo* a : types_.arrays(owner)) {
            if (a->ns != ns)
                continue;
            x.writeStartElement(QStringLiteral("xs:complexType"));
            x.writeAttribute(QStringLiteral("name"), a->name);
            x.writeStartElement(QStringLiteral("xs:sequence"));
            // Items are optional and unbounded, so an empty array is a wrapper element without
            // children. Object and text items are nillable as well.
            w.element(a->itemName, &a->item, Optional | itemFlags(a->item), true);
            x.writeEndElement();
            x.writeEndElement();
            w.globalElement(a->name, ns, true);
        }
        for (const EnumInfo* e : types_.enumerations(owner)) {
            if (e->ns != ns)
                continue;
            x.writeStartElement(QStringLiteral("xs:simpleType"));
            x.writeAttribute(QStringLiteral("name"), e->name);
            // The note precedes the restriction, as the schema's order demands. While no members
            // are known, the restriction lists no values and thus admits any string.
            if (e->pending)
                w.pendingNote();
            x.writeStartElement(QStringLiteral("xs:restriction"));
            x.writeAttribute(QStringLiteral("base"), QStringLiteral("xs:string"));
            for (const QString& m : e->members) {
                x.writeStartElement(QStringLiteral("xs:enumeration"));
                x.writeAttribute(QStringLiteral("value"), m);
                x.writeEndElement();
            }
            x.writeEndElement();
            x.writeEndElement();
            w.globalElement(e->name, ns, false);
        }
        for (const StreamInfo* s : types_.streams(owner)) {
            if (s->ns != ns)
                continue;
            x.writeStartElement(QStringLiteral("xs:simpleType"));
            x.writeAttribute(QStringLiteral("name"), s->name);
            x.writeStartElement(QStringLiteral("xs:restriction"));
            x.writeAttribute(QStringLiteral("base"), QStringLiteral("xs:base64Binary"));
            x.writeEndElement();
            x.writeEndElement();
            w.globalElement(s->name, ns, false);
        }
        x.writeEndElement(); // xs:schema
    }
    x.writeEndElement(); // wsdl:types

    const QString tns = w.prefix(iface.ns) + u':';
    for (const OperationInfo& op : iface.operations) {
        // These names must match the ones the port type builds below. For interface IStock and
        // operation Save they are IStock_Save_InputMessage, whose part is the element tns:Save,
        // and IStock_Save_OutputMessage with tns:SaveResponse.
        for (const char* dir : {"Input", "Output"}) {
            const bool input = dir[0] == 'I';
            x.writeStartElement(QStringLiteral("wsdl:message"));
            x.writeAttribute(
                QStringLiteral("name"),
                QStringLiteral("%1_%2_%3Message").arg(iface.name, op.name, QLatin1StringView(dir)));
            x.writeStartElement(QStringLiteral("wsdl:part"));
            x.writeAttribute(QStringLiteral("name"), QStringLiteral("parameters"));
            x.writeAttribute(QStringLiteral("element"),
                             tns + op.name + (input ? QString() : QStringLiteral("Response")));
            x.writeEndElement();
            x.writeEndElement();
        }
    }

    x.writeStartElement(QStringLiteral("wsdl:portType"));
    x.writeAttribute(QStringLiteral("name"), iface.name);
    for (const OperationInfo& op : iface.operations) {
        x.writeStartElement(QStringLiteral("wsdl:operation"));
        x.writeAttribute(QStringLiteral("name"), op.name);
        for (const char* dir : {"Input", "Output"}) {
            x.writeStartElement(dir[0] == 'I' ? QStringLiteral("wsdl:input")
                                              : QStringLiteral("wsdl:output"));
            // Same name pattern as the wsdl:message elements; change both together or the
            // reference points nowhere.
            x.writeAttribute(QStringLiteral("message"),
                             tns + QStringLiteral("%1_%2_%3Message")
                                       .arg(iface.name, op.name, QLatin1StringView(dir)));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();

    // Both words come from the interface's option bits: with Document and Literal set they are
    // document and literal, with neither set rpc and encoded. They apply to every operation of the
    // binding.
    const bool document = iface.options & Document;
    const QString style = document ? QStringLiteral("document") : QStringLiteral("rpc");
    const QString use =
        iface.options & Literal ? QStringLiteral("literal") : QStringLiteral("encoded");
    x.writeStartElement(QStringLiteral("wsdl:binding"));
    x.writeAttribute(QStringLiteral("name"), iface.name + QStringLiteral("binding"));
    // Ties the binding to the port type written above, which bears the interface's plain name.
    x.writeAttribute(QStringLiteral("type"), tns + iface.name);
    x.writeStartElement(QStringLiteral("soap:binding"));
    x.writeAttribute(QStringLiteral("style"), style);
    x.writeAttribute(QStringLiteral("transport"), kHttpTransport);
    x.writeEndElement();
    for (const OperationInfo& op : iface.operations) {
        x.writeStartElement(QStringLiteral("wsdl:operation"));
        x.writeAttribute(QStringLiteral("name"), op.name);
        x.writeStartElement(QStringLiteral("soap:operation"));
        x.writeAttribute(QStringLiteral("soapAction"), iface.soapAction(op));
        x.writeAttribute(QStringLiteral("style"), style);
        x.writeEndElement();
        for (const QString& dir : {QStringLiteral("wsdl:input"), QStringLiteral("wsdl:output")}) {
            x.writeStartElement(dir);
            x.writeStartElement(QStringLiteral("soap:body"));
            x.writeAttribute(QStringLiteral("use"), use);
            x.writeEndElement();
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement(); // wsdl:binding
    // No wsdl:service: the library calls no endpoint.
    x.writeEndElement(); // wsdl:definitions
    x.writeEndDocument();
    return out;
}

} // namespace pendrec::soap

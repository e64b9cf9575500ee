/*
 * Holds a data object whose members are described at run time by a ClassInfo, and converts it to
 * and from XML. Setters check the member's kind and hand the value to store(), which frees what
 * the slot owned before. write() emits the specified slots and read() fills slots from child
 * elements, both recursing into nested objects. The object owns the objects, decimals and
 * date-times in its slots. A value refused while reading becomes an error on the reader, whereas a
 * wrong member or kind in a setter throws.
 */
#include "platform/soap/RemotableObject.h"

#include "platform/soap/XsDateTime.h"
#include "platform/soap/XsDecimal.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pendrec::soap {

namespace {

const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// objects() returns a reference, so a member without an array needs an empty one that outlives the
// call.
const RemotableObject::ObjectArray kNoObjects;

bool nilAttribute(const QXmlStreamReader& reader) {
    const QStringView nil = reader.attributes().value(kXsi, QStringLiteral("nil"));
    return nil == u"true" || nil == u"1";
}

// Spells the special values as XML Schema does, and otherwise writes 17 significant digits so that
// the same double is read back: 0.1 becomes 0.10000000000000001.
QString doubleText(double v) {
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(v, 'g', std::numeric_limits<double>::max_digits10);
}

// Counterpart of doubleText(): the special names are tried first, and any other text must convert
// as a whole.
bool parseDouble(const QString& text, double* v) {
    if (text == u"NaN")
        *v = std::numeric_limits<double>::quiet_NaN();
    else if (text == u"INF")
        *v = std::numeric_limits<double>::infinity();
    else if (text == u"-INF")
        *v = -std::numeric_limits<double>::infinity();
    else {
        bool ok = false;
        *v = text.toDouble(&ok);
        return ok;
    }
    return true;
}

// The lexical form of one simple value, as read from an element.
QString elementText(QXmlStreamReader& reader) {
    // Consumes the element up to its end tag. A child element inside it makes the reader raise an
    // error, which read() notices after the member.
    QString text = reader.readElementText();
    // An empty element is an empty text, not a missing one.
    return text.isNull() ? QStringLiteral("") : text;
}

QString itemNameOf(const MemberInfo& m) {
    if (!m.itemName.isEmpty())
        return m.itemName;
    return m.type.array ? m.type.array->itemName : QString();
}

} // namespace

// Keeps a pointer to cls, which must therefore outlive the object. A slot has the same index as
// its member; since slots_ is sized from members_, members_ has to be declared first.
RemotableObject::RemotableObject(const ClassInfo& cls)
    : class_(&cls), members_(cls.members()), slots_(members_.size()) {}

RemotableObject::~RemotableObject() {
    // Elements of object arrays first, then each array; then the owned object members, each
    // field emptied before its object is freed.
    for (Slot& s : slots_) {
        if (auto* array = std::get_if<ObjectArray>(&s.value)) {
            for (RemotableObject*& element : *array) {
                delete element;
                element = nullptr;
            }
            array->clear();
        }
    }
    for (Slot& s : slots_) {
        if (holdsPointer(s.value)) {
            Value owned = std::move(s.value);
            s.value = std::monostate{};
            freeValue(owned);
        }
    }
}

// Deletes what the value owns and resets it to monostate, so a second call does nothing. Deleting
// a null pointer has no effect, which lets null array elements pass through.
void RemotableObject::freeValue(Value& value) {
    if (auto* o = std::get_if<RemotableObject*>(&value))
        delete *o;
    else if (auto* d = std::get_if<XsDecimal*>(&value))
        delete *d;
    else if (auto* t = std::get_if<XsDateTime*>(&value))
        delete *t;
    else if (auto* a = std::get_if<ObjectArray>(&value))
        for (RemotableObject* element : *a)
            delete element;
    value = std::monostate{};
}

int RemotableObject::indexOf(QStringView member) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i]->name == member)
            return static_cast<int>(i);
    return -1;
}

// Gate for the typed setters and getters. It checks the member's declared kind, not the value
// held, so the slot returned may still hold monostate.
RemotableObject::Slot& RemotableObject::slot(QStringView member,
                                             std::initializer_list<Kind> kinds) {
    const int i = indexOf(member);
    if (i < 0)
        throw std::invalid_argument(
            QStringLiteral("%1 has no member %2").arg(class_->name, member).toStdString());
    for (Kind k : kinds)
        if (members_[i]->type.kind == k)
            return slots_[i];
    throw std::invalid_argument(
        QStringLiteral("%1.%2 is not of that kind").arg(class_->name, member).toStdString());
}

// Never returns null, despite the pointer: slot() throws instead, so the getters dereference
// without a check. The const_cast changes nothing, as slot() only looks things up.
const RemotableObject::Slot* RemotableObject::slotIf(QStringView member,
                                                     std::initializer_list<Kind> kinds) const {
    return &const_cast<RemotableObject*>(this)->slot(member, kinds);
}

// Takes ownership of what value points at and marks the member specified, even for monostate; that
// is how an explicit nil differs from a member never set.
void RemotableObject::store(Slot& s, Value value) {
    // Handing a member the object it already holds must not free it.
    const void* held = ownedPointer(s.value);
    // Freeing is skipped only when old and new are the same non-null pointer. ownedPointer() gives
    // null for arrays, so they always come in here and are compared by element.
    if (!held || held != ownedPointer(value)) {
        if (auto* old = std::get_if<ObjectArray>(&s.value)) {
            // Elements kept in the new array stay alive.
            const auto* kept = std::get_if<ObjectArray>(&value);
            // A kept element is nulled in the old array so that freeValue() passes over it:
            // replacing {A, B, C} by {B, D} deletes A and C and leaves B alone.
            for (RemotableObject*& element : *old)
                if (kept && std::find(kept->begin(), kept->end(), element) != kept->end())
                    element = nullptr;
        }
        freeValue(s.value);
    }
    s.value = std::move(value);
    s.specified = true;
}

const void* RemotableObject::ownedPointer(const Value& value) {
    if (const auto* o = std::get_if<RemotableObject*>(&value))
        return *o;
    if (const auto* d = std::get_if<XsDecimal*>(&value))
        return *d;
    if (const auto* t = std::get_if<XsDateTime*>(&value))
        return *t;
    return nullptr;
}

// Tells which alternative is held, not whether the pointer is set: a null RemotableObject* counts
// too, and isNil() relies on that.
bool RemotableObject::holdsPointer(const Value& value) {
    return std::holds_alternative<RemotableObject*>(value) ||
           std::holds_alternative<XsDecimal*>(value) || std::holds_alternative<XsDateTime*>(value);
}

bool RemotableObject::isSpecified(QStringView member) const {
    const int i = indexOf(member);
    return i >= 0 && slots_[i].specified;
}

// A member never set is not nil; write() leaves it out. A specified one is nil when it holds
// monostate or a null pointer, while an empty text or array is a value.
bool RemotableObject::isNil(QStringView member) const {
    const int i = indexOf(member);
    if (i < 0 || !slots_[i].specified)
        return false;
    const Value& v = slots_[i].value;
    return std::holds_alternative<std::monostate>(v) || (holdsPointer(v) && !ownedPointer(v));
}

// The check comes before store(), so a refused value leaves the old one in place. An enumeration
// that is still pending takes any text.
void RemotableObject::setText(QStringView member, const QString& value) {
    Slot& s = slot(member, {Kind::Text, Kind::Enumeration});
    const MemberInfo& m = *members_[indexOf(member)];
    // The same check as reading: a message never carries a value its schema refuses.
    if (const EnumInfo* e = m.type.enumeration; e && !e->pending && !e->members.contains(value))
        throw std::invalid_argument(QStringLiteral("%1.%2: %3 is no member of %4")
                                        .arg(class_->name, member, value, e->name)
                                        .toStdString());
    store(s, value);
}

void RemotableObject::setInteger(QStringView member, qint64 value) {
    Slot& s = slot(member, {Kind::Integer, Kind::Long});
    // A qint64 carries both kinds, so the narrower range of Integer is enforced here: 3000000000
    // is accepted for a Long member and refused for an Integer one.
    if (members_[indexOf(member)]->type.kind == Kind::Integer &&
        (value < INT32_MIN || value > INT32_MAX))
        throw std::invalid_argument(QStringLiteral("%1.%2: %3 is out of the range of an int")
                                        .arg(class_->name, member)
                                        .arg(value)
                                        .toStdString());
    store(s, value);
}

void RemotableObject::setBoolean(QStringView member, bool value) {
    store(slot(member, {Kind::Boolean}), value);
}

void RemotableObject::setDouble(QStringView member, double value) {
    store(slot(member, {Kind::Double}), value);
}

// The object owns value once it is stored; when slot() throws, it still belongs to the caller. A
// null pointer makes the member nil. setDateTime() and setObject() work the same way.
void RemotableObject::setDecimal(QStringView member, XsDecimal* value) {
    store(slot(member, {Kind::Decimal}), value);
}

void RemotableObject::setDateTime(QStringView member, XsDateTime* value) {
    store(slot(member, {Kind::DateTime}), value);
}

void RemotableObject::setObject(QStringView member, RemotableObject* value) {
    store(slot(member, {Kind::Object}), value);
}

void RemotableObject::setObjects(QStringView member, ObjectArray values) {
    Slot& s = slot(member, {Kind::Array});
    const MemberInfo& m = *members_[indexOf(member)];
    // slot() has only established that the member is an array, so the kind of its items needs a
    // check of its own.
    if (!m.type.array || m.type.array->item.kind != Kind::Object)
        throw std::invalid_argument(
            QStringLiteral("%1.%2 is no array of objects").arg(class_->name, member).toStdString());
    store(s, std::move(values));
}

void RemotableObject::setValues(QStringView member, const QStringList& values) {
    Slot& s = slot(member, {Kind::Array});
    const MemberInfo& m = *members_[indexOf(member)];
    if (!m.type.array || m.type.array->item.kind == Kind::Object)
        throw std::invalid_argument(
            QStringLiteral("%1.%2 is an array of objects").arg(class_->name, member).toStdString());
    store(s, values);
}

void RemotableObject::setStream(QStringView member, const QByteArray& bytes) {
    store(slot(member, {Kind::Stream}), bytes);
}

void RemotableObject::setNil(QStringView member) {
    const int i = indexOf(member);
    if (i < 0)
        throw std::invalid_argument(
            QStringLiteral("%1 has no member %2").arg(class_->name, member).toStdString());
    store(slots_[i], std::monostate{});
}

// Like the other getters, returns a neutral value, here a null QString, for a member that is unset
// or nil; isSpecified() and isNil() tell those cases apart.
QString RemotableObject::text(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Text, Kind::Enumeration})->value;
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

qint64 RemotableObject::integer(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Integer, Kind::Long})->value;
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

bool RemotableObject::boolean(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Boolean})->value;
    return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

double RemotableObject::number(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Double})->value;
    return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

// The pointer stays owned by this object and is valid until the member's value is replaced or the
// object is destroyed.
XsDecimal* RemotableObject::decimal(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Decimal})->value;
    return std::holds_alternative<XsDecimal*>(v) ? std::get<XsDecimal*>(v) : nullptr;
}

XsDateTime* RemotableObject::dateTime(QStringView member) const {
    const Value& v = slotIf(member, {Kind::DateTime})->value;
    return std::holds_alternative<XsDateTime*>(v) ? std::get<XsDateTime*>(v) : nullptr;
}

RemotableObject* RemotableObject::object(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Object})->value;
    return std::holds_alternative<RemotableObject*>(v) ? std::get<RemotableObject*>(v) : nullptr;
}

const RemotableObject::ObjectArray& RemotableObject::objects(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Array})->value;
    return std::holds_alternative<ObjectArray>(v) ? std::get<ObjectArray>(v) : kNoObjects;
}

QStringList RemotableObject::values(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Array})->value;
    return std::holds_alternative<QStringList>(v) ? std::get<QStringList>(v) : QStringList();
}

QByteArray RemotableObject::stream(QStringView member) const {
    const Value& v = slotIf(member, {Kind::Stream})->value;
    return std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : QByteArray();
}

// Members go out in the order of members_, whatever order they were set in.
void RemotableObject::write(QXmlStreamWriter& writer, const QString& name,
                            const QString& ns) const {
    writer.writeStartElement(ns, name);
    for (size_t i = 0; i < members_.size(); ++i)
        if (slots_[i].specified)
            writeMember(writer, *members_[i], slots_[i]);
    writer.writeEndElement();
}

void RemotableObject::writeMember(QXmlStreamWriter& writer, const MemberInfo& m,
                                  const Slot& s) const {
    const QString& ns = class_->ns;
    // Handled before the switch because its branches call std::get and dereference pointers; past
    // this point v is neither monostate nor a null pointer.
    if (isNil(m.name)) {
        // A nil value is written as xsi:nil where the element allows it, left out where it is
        // optional, and otherwise written empty.
        if (m.flags & Nillable) {
            writer.writeStartElement(ns, m.name);
            writer.writeAttribute(kXsi, QStringLiteral("nil"), QStringLiteral("true"));
            writer.writeEndElement();
        } else if (!(m.flags & Optional)) {
            writer.writeEmptyElement(ns, m.name);
        }
        return;
    }
    const Value& v = s.value;
    switch (m.type.kind) {
    case Kind::Text:
    case Kind::Enumeration:
        writer.writeTextElement(ns, m.name, std::get<QString>(v));
        break;
    case Kind::Integer:
    case Kind::Long:
        writer.writeTextElement(ns, m.name, QString::number(std::get<qint64>(v)));
        break;
    case Kind::Boolean:
        writer.writeTextElement(
            ns, m.name, std::get<bool>(v) ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case Kind::Double:
        writer.writeTextElement(ns, m.name, doubleText(std::get<double>(v)));
        break;
    case Kind::Decimal:
        writer.writeTextElement(ns, m.name, std::get<XsDecimal*>(v)->text());
        break;
    case Kind::DateTime:
        writer.writeTextElement(ns, m.name, std::get<XsDateTime*>(v)->toXml());
        break;
    case Kind::Stream:
        writer.writeTextElement(ns, m.name,
                                QString::fromLatin1(std::get<QByteArray>(v).toBase64()));
        break;
    case Kind::Object:
        std::get<RemotableObject*>(v)->write(writer, m.name, ns);
        break;
    case Kind::Array: {
        const ArrayInfo& array = *m.type.array;
        const QString itemName = itemNameOf(m);
        writer.writeStartElement(ns, m.name);
        if (const auto* items = std::get_if<ObjectArray>(&v)) {
            for (const RemotableObject* item : *items) {
                // Items use the array type's namespace, not that of the class. A null item still
                // gets an element, so that the other items keep their positions when read back.
                if (item) {
                    item->write(writer, itemName, array.ns);
                } else {
                    writer.writeStartElement(array.ns, itemName);
                    writer.writeAttribute(kXsi, QStringLiteral("nil"), QStringLiteral("true"));
                    writer.writeEndElement();
                }
            }
        } else if (const auto* list = std::get_if<QStringList>(&v)) {
            for (const QString& item : *list)
                writer.writeTextElement(array.ns, itemName, item);
        }
        writer.writeEndElement();
        break;
    }
    }
}

// Leaves the reader on this object's end element when no error occurs. Members absent from the
// message keep their former content, and a repeated element replaces the earlier value.
void RemotableObject::read(QXmlStreamReader& reader) {
    Q_ASSERT(reader.isStartElement());
    while (reader.readNextStartElement()) {
        const int i = reader.namespaceUri() == class_->ns ? indexOf(reader.name()) : -1;
        if (i < 0) {
            // Skipping consumes the whole subtree; otherwise the next readNextStartElement() would
            // descend into it and take its children for members of this object.
            reader.skipCurrentElement();
            continue;
        }
        readMember(reader, *members_[i]);
        // The error stays on the reader, so each enclosing read() stops here as well.
        if (reader.hasError())
            return;
    }
}

void RemotableObject::readMember(QXmlStreamReader& reader, const MemberInfo& m) {
    Slot& s = slots_[indexOf(m.name)];
    // Tested before the kind, so that a nil number or date is not parsed as an empty text.
    // Skipping to the end tag readies the reader for the next sibling.
    if (nilAttribute(reader)) {
        reader.skipCurrentElement();
        store(s, std::monostate{});
        return;
    }
    // Puts the reader into its error state, which ends the loop in read(). The branches that call
    // this return before store(), so the slot keeps what it had.
    auto fail = [&](const QString& text) {
        reader.raiseError(
            QStringLiteral("%1.%2: \"%3\" is no valid value").arg(class_->name, m.name, text));
    };
    switch (m.type.kind) {
    case Kind::Text:
        store(s, elementText(reader));
        break;
    case Kind::Enumeration: {
        const QString text = elementText(reader);
        const EnumInfo* e = m.type.enumeration;
        if (e && !e->pending && !e->members.contains(text))
            return fail(text);
        store(s, text);
        break;
    }
    case Kind::Integer:
    case Kind::Long: {
        const QString text = elementText(reader);
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok || (m.type.kind == Kind::Integer && (v < INT32_MIN || v > INT32_MAX)))
            return fail(text);
        store(s, v);
        break;
    }
    case Kind::Boolean: {
        const QString text = elementText(reader).trimmed();
        if (text == u"true" || text == u"1")
            store(s, true);
        else if (text == u"false" || text == u"0")
            store(s, false);
        else
            return fail(text);
        break;
    }
    case Kind::Double: {
        const QString text = elementText(reader).trimmed();
        double v = 0;
        if (!parseDouble(text, &v))
            return fail(text);
        store(s, v);
        break;
    }
    case Kind::Decimal: {
        const QString text = elementText(reader);
        if (!XsDecimal::isDecimal(text.trimmed()))
            return fail(text);
        store(s, new XsDecimal(text));
        break;
    }
    case Kind::DateTime: {
        const QString text = elementText(reader);
        auto* value = new XsDateTime;
        if (!value->setXml(text)) {
            // The value is not in a slot yet, so nothing else would free it.
            delete value;
            return fail(text);
        }
        store(s, value);
        break;
    }
    case Kind::Stream:
        store(s, QByteArray::fromBase64(elementText(reader).toLatin1()));
        break;
    case Kind::Object: {
        auto* child = new RemotableObject(*m.type.objectClass);
        // Stored before it is read, so that a child whose reading fails halfway already has an
        // owner and is freed with this object.
        store(s, child);
        child->read(reader);
        break;
    }
    case Kind::Array: {
        const ArrayInfo& array = *m.type.array;
        const QString itemName = itemNameOf(m);
        if (array.item.kind == Kind::Object) {
            // The empty array goes into the slot first and is filled in place, so items read
            // before an error are already owned. Reading an item changes only that item's slots,
            // which keeps the reference valid.
            store(s, ObjectArray{});
            auto& items = std::get<ObjectArray>(s.value);
            while (reader.readNextStartElement()) {
                if (reader.name() != itemName || reader.namespaceUri() != array.ns) {
                    reader.skipCurrentElement();
                    continue;
                }
                // A nil item keeps its place as a null pointer, which writeMember() turns back
                // into a nil element.
                if (nilAttribute(reader)) {
                    items.push_back(nullptr);
                    reader.skipCurrentElement();
                    continue;
                }
                items.push_back(new RemotableObject(*array.item.objectClass));
                items.back()->read(reader);
                if (reader.hasError())
                    return;
            }
        } else {
            // Plain items own nothing, so they are gathered locally and stored in one go; an array
            // element without items yields an empty list, not nil.
            QStringList items;
            while (reader.readNextStartElement()) {
                if (reader.name() == itemName && reader.namespaceUri() == array.ns)
                    items << elementText(reader);
                else
                    reader.skipCurrentElement();
            }
            store(s, items);
        }
        break;
    }
    }
}

} // namespace pendrec::soap

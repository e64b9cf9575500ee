#pragma once

// Descriptions the two registries hold: interfaces and operations, complex types, arrays,
// enumerations and the byte-stream type. Plain data; the registries own every entry, so pointers
// between entries stay valid for the life of the registries.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pendrec::soap {

// Element flags of a member or parameter, as the contract declares them.
enum ElementFlag : unsigned {
    NoFlags = 0,
    Optional = 1, // minOccurs="0": the element may be left out
    Nillable = 2, // nillable="true": the element may carry xsi:nil
};

// What a member or parameter holds.
enum class Kind {
    Text,
    Integer,
    Long,
    Boolean,
    Double,
    Decimal,  // owned XsDecimal
    DateTime, // owned XsDateTime
    Enumeration,
    Object, // owned RemotableObject
    Array,  // owned elements when the items are objects
    Stream, // StreamBody bytes
};

// The XML Schema name of a simple kind ("string", "int", ...); empty for the others.
QString simpleTypeName(Kind kind);
// The simple kind of an XML Schema name; false when the name is none of them.
bool simpleKind(QStringView xsdName, Kind* kind);

struct ClassInfo;
struct ArrayInfo;
struct EnumInfo;
struct StreamInfo;

// What a member, parameter or result refers to.
struct TypeRef {
    Kind kind = Kind::Text;
    const ClassInfo* objectClass = nullptr; // Kind::Object
    const ArrayInfo* array = nullptr;       // Kind::Array
    const EnumInfo* enumeration = nullptr;  // Kind::Enumeration
    const StreamInfo* stream = nullptr;     // Kind::Stream
    QString name() const;                   // contract name (simple kinds: XML Schema name)
    QString ns() const;                     // namespace of a named type; empty for simple kinds
};

struct EnumInfo {
    QString owner; // the binding that registered it
    QString name;
    QString ns;
    QStringList members;
    bool pending = false; // members not known yet
};

struct ArrayInfo {
    QString owner;
    QString name; // "ArrayOf" + item name
    QString ns;
    TypeRef item;
    QString itemName; // element name of each item
};

struct StreamInfo {
    QString owner;
    QString name;
    QString ns;
};

struct MemberInfo {
    QString name;
    TypeRef type;
    unsigned flags = NoFlags;
    QString itemName; // arrays: element name of the items
};

// A complex type's data class, or (parent set, no members of its own) the subclass standing for
// the global element of the same name.
struct ClassInfo {
    QString owner;
    QString name;
    QString ns;
    const ClassInfo* parent = nullptr;
    std::vector<MemberInfo> ownMembers;
    bool pending = false; // further members waiting for the published contract

    bool isElementClass() const { return parent != nullptr; }
    // Own members after the parent's, in contract order.
    std::vector<const MemberInfo*> members() const;
    const MemberInfo* member(QStringView name) const;
    bool inherits(const ClassInfo& other) const;
};

} // namespace pendrec::soap

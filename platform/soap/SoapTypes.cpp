/*
 * Maps simple kinds to their XML Schema names and back, gives a type reference its contract name
 * and namespace, and answers member and inheritance questions about classes. One table serves both
 * directions of the simple mapping. The class queries follow the parent pointers up to the class
 * without a parent.
 */
#include "platform/soap/SoapTypes.h"

namespace pendrec::soap {

namespace {

struct SimpleName {
    Kind kind;
    const char* name;
};

constexpr SimpleName kSimple[] = {
    {Kind::Text, "string"},       {Kind::Integer, "int"},   {Kind::Long, "long"},
    {Kind::Boolean, "boolean"},   {Kind::Double, "double"}, {Kind::Decimal, "decimal"},
    {Kind::DateTime, "dateTime"},
};

} // namespace

QString simpleTypeName(Kind kind) {
    for (const SimpleName& s : kSimple)
        if (s.kind == kind)
            return QString::fromLatin1(s.name);
    return {};
}

// The match is case-sensitive, and *kind is left untouched when the result is false.
bool simpleKind(QStringView xsdName, Kind* kind) {
    for (const SimpleName& s : kSimple) {
        if (xsdName == QLatin1StringView(s.name)) {
            *kind = s.kind;
            return true;
        }
    }
    return false;
}

QString TypeRef::name() const {
    switch (kind) {
    case Kind::Object:
        return objectClass ? objectClass->name : QString();
    case Kind::Array:
        return array ? array->name : QString();
    case Kind::Enumeration:
        return enumeration ? enumeration->name : QString();
    case Kind::Stream:
        return stream ? stream->name : QString();
    default:
        return simpleTypeName(kind);
    }
}

QString TypeRef::ns() const {
    switch (kind) {
    case Kind::Object:
        return objectClass ? objectClass->ns : QString();
    case Kind::Array:
        return array ? array->ns : QString();
    case Kind::Enumeration:
        return enumeration ? enumeration->ns : QString();
    case Kind::Stream:
        return stream ? stream->ns : QString();
    default:
        // Simple kinds yield an empty namespace, the same result as a reference whose description
        // pointer is null.
        return {};
    }
}

std::vector<const MemberInfo*> ClassInfo::members() const {
    // Inherited members come first: a parent with A and B and a child with C give A, B, C. The
    // pointers refer into each class's ownMembers and last only while those stay unchanged.
    std::vector<const MemberInfo*> all =
        parent ? parent->members() : std::vector<const MemberInfo*>{};
    for (const MemberInfo& m : ownMembers)
        all.push_back(&m);
    return all;
}

// Searches the nearest class first, so a member declared again in a subclass hides the parent's.
const MemberInfo* ClassInfo::member(QStringView memberName) const {
    for (const MemberInfo& m : ownMembers)
        if (m.name == memberName)
            return &m;
    return parent ? parent->member(memberName) : nullptr;
}

// A class counts as inheriting from itself. Identity is by address, so an equally named copy does
// not match.
bool ClassInfo::inherits(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == &other)
            return true;
    return false;
}

} // namespace pendrec::soap

#pragma once

// The data class of every complex type: one object of this class holds the members its
// ClassInfo describes, in contract order. Each member has a value and a flag telling whether it
// was set; the flag starts false, every setter sets it, and only members whose flag is set are
// written into a message.
//
// Ownership: the object owns its nested objects, its date-time and decimal values and every
// element of its object arrays. An object handed to a setter becomes owned (it must not be owned
// elsewhere); a value replaced by a setter is freed.

#include "platform/soap/Remotable.h"
#include "platform/soap/SoapTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace pendrec::soap {

class XsDateTime;
class XsDecimal;

class RemotableObject : public Remotable {
public:
    using ObjectArray = std::vector<RemotableObject*>;

    explicit RemotableObject(const ClassInfo& cls);
    ~RemotableObject() override;

    const ClassInfo& classInfo() const { return *class_; }
    int memberCount() const { return static_cast<int>(members_.size()); }
    const MemberInfo& memberInfo(int index) const { return *members_[index]; }

    // The member's stored-test: true once a setter has run.
    bool isSpecified(QStringView member) const;
    // True for a member set to nil (no value).
    bool isNil(QStringView member) const;

    // Setters. A member name the class does not have, a setter of the wrong kind, a value that is
    // no member of a known enumeration or an int out of range throws std::invalid_argument.
    void setText(QStringView member, const QString& value); // Text, Enumeration
    void setInteger(QStringView member, qint64 value);      // Integer, Long
    void setBoolean(QStringView member, bool value);
    void setDouble(QStringView member, double value);
    void setDecimal(QStringView member, XsDecimal* value);         // nullptr: nil
    void setDateTime(QStringView member, XsDateTime* value);       // nullptr: nil
    void setObject(QStringView member, RemotableObject* value);    // nullptr: nil
    void setObjects(QStringView member, ObjectArray values);       // arrays of objects
    void setValues(QStringView member, const QStringList& values); // arrays of simple values
    void setStream(QStringView member, const QByteArray& bytes);
    void setNil(QStringView member);

    // Getters return the stored value (or the kind's empty value when unset or nil).
    QString text(QStringView member) const;
    qint64 integer(QStringView member) const;
    bool boolean(QStringView member) const;
    double number(QStringView member) const;
    XsDecimal* decimal(QStringView member) const;
    XsDateTime* dateTime(QStringView member) const;
    RemotableObject* object(QStringView member) const;
    const ObjectArray& objects(QStringView member) const;
    QStringList values(QStringView member) const;
    QByteArray stream(QStringView member) const;

    // Writes the object as the element name in ns, with its set members as children in its
    // class's namespace.
    void write(QXmlStreamWriter& writer, const QString& name, const QString& ns) const;
    // Reads the members from the element the reader stands on (its start element) up to and
    // including its end element. Unknown children are skipped; a malformed value stops the
    // reader with an error (reader.hasError()).
    void read(QXmlStreamReader& reader);

private:
    using Value = std::variant<std::monostate, QString, qint64, bool, double, XsDecimal*,
                               XsDateTime*, RemotableObject*, ObjectArray, QStringList, QByteArray>;
    struct Slot {
        Value value;
        bool specified = false;
    };

    int indexOf(QStringView member) const;
    Slot& slot(QStringView member, std::initializer_list<Kind> kinds);
    const Slot* slotIf(QStringView member, std::initializer_list<Kind> kinds) const;
    void store(Slot& s, Value value);
    void writeMember(QXmlStreamWriter& writer, const MemberInfo& m, const Slot& s) const;
    void readMember(QXmlStreamReader& reader, const MemberInfo& m);
    static void freeValue(Value& value);
    // The object, decimal or date-time a value holds (nullptr for the other kinds and for nil).
    static const void* ownedPointer(const Value& value);
    static bool holdsPointer(const Value& value);

    const ClassInfo* class_;
    std::vector<const MemberInfo*> members_;
    std::vector<Slot> slots_;
};

} // namespace pendrec::soap

#pragma once

#include "platform/variant/Variant.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace pendrec::db {

// One named parameter of a statement. The variant type it holds decides how it is bound:
// an empty text binds NULL (as Oracle does), a date binds as ISO-8601 text.
class Param {
public:
    explicit Param(const QString& name) : name_(name) {}

    const QString& name() const { return name_; }
    const Variant& value() const { return value_; }
    void setValue(const Variant& v) { value_ = v; }
    void setAsFloat(double v) { value_ = Variant(v); }
    void setAsInteger(int v) { value_ = Variant(v); }
    void setAsString(const QString& v) { value_ = Variant(v); }
    void setAsDateTime(DateTime v) { value_ = Variant(v); }
    void clear() { value_ = Variant::null(); }
    bool isNull() const { return value_.isNullOrEmpty(); }

private:
    QString name_;
    Variant value_ = Variant::null();
};

// The parameters of a statement, in order of first occurrence in its text; one entry per
// distinct name (names compare without regard to case).
class Params {
public:
    int count() const { return int(items_.size()); }
    Param& operator[](int i) {
        Q_ASSERT(i >= 0 && i < count());
        return items_[size_t(i)];
    }
    const Param& operator[](int i) const {
        Q_ASSERT(i >= 0 && i < count());
        return items_[size_t(i)];
    }
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    // Throws DbError naming the parameter when the statement does not hold it.
    Param& byName(const QString& name);

    // Rebuilds the list from names found in a new text, keeping values by name.
    void rebuild(const QStringList& names);

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Param> items_;
};

} // namespace pendrec::db

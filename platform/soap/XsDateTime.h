#pragma once

#include "platform/soap/Remotable.h"

#include <QDateTime>
#include <QString>

namespace pendrec::soap {

// An xs:dateTime value owned by a data object. Keeps the offset it was given, so the text it
// writes names the same instant as the text it read.
class XsDateTime : public Remotable {
public:
    explicit XsDateTime(const QDateTime& value = {});

    QDateTime value() const { return value_; }
    void setValue(const QDateTime& value) { value_ = value; }

    QString toXml() const;
    // False (value left unchanged) when text is no xs:dateTime.
    bool setXml(const QString& text);

private:
    QDateTime value_;
};

} // namespace pendrec::soap

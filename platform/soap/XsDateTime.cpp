#include "platform/soap/XsDateTime.h"

namespace pendrec::soap {

XsDateTime::XsDateTime(const QDateTime& value) : value_(value) {}

QString XsDateTime::toXml() const {
    // Local times carry no offset: written without one, as the schema type allows.
    return value_.toString(value_.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

bool XsDateTime::setXml(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return false;
    value_ = parsed;
    return true;
}

} // namespace pendrec::soap

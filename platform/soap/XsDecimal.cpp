/*
 * Stores the trimmed text unchecked; isValid() tests it later, so malformed text is kept as given.
 */
#include "platform/soap/XsDecimal.h"

#include <QRegularExpression>

namespace pendrec::soap {

XsDecimal::XsDecimal(const QString& text) : text_(text.trimmed()) {}

bool XsDecimal::isValid() const {
    return isDecimal(text_);
}

bool XsDecimal::isDecimal(const QString& text) {
    // At least one digit is required; exponents are rejected.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return pattern.match(text).hasMatch();
}

} // namespace pendrec::soap

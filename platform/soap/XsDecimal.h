#pragma once

#include "platform/soap/Remotable.h"

#include <QString>

namespace pendrec::soap {

// An xs:decimal value owned by a data object, kept as its decimal text so that no digit is lost
// to binary floating point.
class XsDecimal : public Remotable {
public:
    // text must be an xs:decimal lexical form ("-12.50", "3", ".5"); otherwise isValid() is false.
    explicit XsDecimal(const QString& text = QStringLiteral("0"));

    QString text() const { return text_; }
    bool isValid() const;
    static bool isDecimal(const QString& text);

private:
    QString text_;
};

} // namespace pendrec::soap

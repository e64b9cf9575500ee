/*
 * Builds the separators from the system locale once and shares them through one mutable object.
 */
#include "FormatSettings.h"

#include <QLocale>

namespace pendrec {

FormatSettings FormatSettings::fromSystemLocale() {
    FormatSettings s;
    const QLocale locale = QLocale::system();
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    if (dec.size() == 1)
        s.decimalSeparator = dec.at(0);
    if (grp.size() == 1)
        s.thousandSeparator = grp.at(0);
    // Equal separators would make numbers ambiguous: "." for decimals with no usable group
    // separator leaves "." for both, so thousands become ",".
    if (s.thousandSeparator == s.decimalSeparator)
        s.thousandSeparator =
            s.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    return s;
}

FormatSettings& FormatSettings::process() {
    static FormatSettings settings = fromSystemLocale();
    return settings;
}

} // namespace pendrec

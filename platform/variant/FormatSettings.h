#pragma once

#include <QChar>
#include <QString>

namespace pendrec {

// Process-wide number and date formats, the ones every default conversion between values and
// text uses. Taken from the locale at start-up; the library overrides the short date format at
// load, and tests switch separators to run under both "," and "." decimal locales.
class FormatSettings {
public:
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    // Delphi-style pattern: d, dd, m, mm, yy, yyyy and the separators between them.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // Delphi-style time pattern used when a date-time carries a time of day.
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    static FormatSettings fromSystemLocale();

    // The settings in force for the whole process.
    static FormatSettings& process();
};

// Restores the process settings when it goes out of scope (tests).
class FormatSettingsGuard {
public:
    FormatSettingsGuard() : saved_(FormatSettings::process()) {}
    ~FormatSettingsGuard() { FormatSettings::process() = saved_; }
    FormatSettingsGuard(const FormatSettingsGuard&) = delete;
    FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

private:
    FormatSettings saved_;
};

} // namespace pendrec

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace pendrec {

// A date and time counted in days since 1899-12-30; the time of day is the fraction.
// Negative values count back from that day (the fraction still adds forward in time).
class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : days_(days) {}

    static DateTime fromDate(int year, int month, int day);
    static DateTime fromDateTime(int year, int month, int day, int hour, int minute, int second,
                                 int msec = 0);
    static DateTime fromQDate(const QDate& d);
    static DateTime fromQDateTime(const QDateTime& dt);
    static DateTime now();

    // Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DDTHH:MM:SS[.fff]".
    // Returns false (and leaves *out alone) when the text is not such a date.
    static bool parseIso(const QString& text, DateTime* out);
    // Parses text in the process short date format, optionally followed by a time.
    static bool parseShort(const QString& text, DateTime* out);

    constexpr double days() const { return days_; }
    QDate date() const;
    QDateTime toQDateTime() const;
    DateTime dateOnly() const; // midnight of the same day
    bool hasTime() const;      // not exactly midnight (to the millisecond)

    QString toIso() const; // "YYYY-MM-DD HH:MM:SS"
    // Delphi-style pattern: d dd m mm yy yyyy h hh n nn s ss z zzz; other characters are copied.
    QString format(const QString& pattern) const;
    // Short date format, followed by the time when it is not midnight.
    QString toString() const;

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.days_ == b.days_; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.days_ <=> b.days_; }

private:
    double days_ = 0.0;
};

} // namespace pendrec

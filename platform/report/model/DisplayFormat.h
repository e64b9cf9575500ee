#pragma once

#include "platform/variant/Variant.h"

#include <QString>
#include <cstdint>

namespace pendrec::report {

// A display format parsed once: numbers "#,0.00;(#,0.00)" (positive;negative;zero sections,
// "," for thousands, the process separators in the output) or a date/time pattern
// "dd/mm/yyyy hh:nn". Numbers are formatted from exact units of 1/10000, so a money total prints
// exactly the cents it holds.
class DisplayFormat {
public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString& pattern);

    const QString& pattern() const { return pattern_; }
    bool isEmpty() const { return pattern_.isEmpty(); }
    bool isDate() const { return isDate_; }

    QString format(const Variant& value) const;
    QString formatScaled(std::int64_t scaled) const; // value x 10000
    QString formatDouble(double value) const;

private:
    struct Section {
        QString prefix;
        QString suffix;
        int decimals = 0;
        bool thousands = false;
        bool digits = false; // a section without placeholders prints as its text alone
    };
    static Section parseSection(const QString& text);
    QString formatSection(const Section& s, std::uint64_t absScaled, bool minus) const;

    QString formatDate(double days) const;

    QString pattern_;
    bool dateOnly_ = false; // a pattern of d, m, y and separators: formatted without QDateTime
    Section sections_[3];
    int sectionCount_ = 0;
    bool isDate_ = false;
};

} // namespace pendrec::report

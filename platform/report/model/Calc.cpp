/*
 * Keeps a running sum and count as integers and works out the printed value from them on request.
 * prepare() must run before accumulate(), which reads the field through the index found there.
 */
#include "platform/report/model/Calc.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/LayoutContext.h"

#include <cmath>

namespace pendrec::report {

namespace {

// Rounds half away from zero, for b above zero: 7 / 2 has quotient 3 and remainder 1, and 2 * 1 >=
// 2 makes it 4; -7 / 2 gives -4.
std::int64_t divRound(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b, r = a % b;
    if (2 * std::llabs(r) >= b)
        return q + (a < 0 ? -1 : 1);
    return q;
}

} // namespace

std::int64_t Calc::scaledOf(const Variant& v) {
    if (v.type() == VarType::Currency)
        return v.toCurrency().scaled;
    if (v.isInteger() || v.type() == VarType::Boolean)
        return v.toInt64() * 10000;
    return std::llround(v.toDouble() * 10000.0);
}

Calc::Calc(const QString& name, const QString& fieldName, Function function)
    : TextComponent(name), fieldName_(fieldName), function_(function) {
    setAlignment(Qt::AlignRight);
}

Group* Calc::resetGroup() const {
    // The flag tells a reset group set to null, meaning the whole run, from one that was not set
    // and falls back to the band's group.
    if (explicitReset_)
        return resetGroup_;
    if (band() &&
        (band()->kind() == BandKind::GroupFooter || band()->kind() == BandKind::GroupHeader))
        return band()->group();
    return nullptr;
}

void Calc::prepare(LayoutContext& ctx) {
    fieldIndex_ = fieldName_.isEmpty() ? -1 : ctx.fieldIndex(fieldName_);
}

void Calc::reset() {
    sum_ = 0;
    count_ = 0;
}

void Calc::accumulate(LayoutContext& ctx) {
    if (function_ == Function::Count) {
        ++count_;
        return;
    }
    const Variant& v = ctx.value(fieldIndex_);
    if (v.isNullOrEmpty())
        return; // nulls neither add nor count for the average
    sum_ += scaledOf(v);
    ++count_;
}

std::int64_t Calc::scaledValue() const {
    switch (function_) {
    case Function::Sum:
        return sum_;
    case Function::Average:
        return count_ == 0 ? 0 : divRound(sum_, count_);
    case Function::Count:
        // Scaled like the sums, so that value() can divide every result by 10000: 3 rows give
        // 30000.
        return count_ * 10000;
    }
    return 0;
}

double Calc::value() const {
    return double(scaledValue()) / 10000.0;
}

QString Calc::text(LayoutContext&) const {
    if (format_.pattern() != displayFormat_)
        format_ = DisplayFormat(displayFormat_);
    if (displayFormat_.isEmpty())
        return formatGeneral(value());
    return format_.formatScaled(scaledValue());
}

} // namespace pendrec::report

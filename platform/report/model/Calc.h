#pragma once

#include "platform/report/model/DisplayFormat.h"
#include "platform/report/model/TextComponent.h"

#include <cstdint>

namespace pendrec::report {

class Group;

// A running sum, average or count of a pipeline field. It restarts whenever its reset group
// breaks; without one (in the summary band) it covers the whole run. Sums are kept exactly in
// units of 1/10000, so totals over any number of rows match a sum done to the cent.
class Calc : public TextComponent {
public:
    enum class Function { Sum, Average, Count };

    Calc(const QString& name, const QString& fieldName = QString(),
         Function function = Function::Sum);

    ComponentKind kind() const override { return ComponentKind::Calc; }

    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& field) { fieldName_ = field; }
    Function function() const { return function_; }
    void setFunction(Function f) { function_ = f; }
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }

    // The group whose break restarts this calc; by default the group of a group footer band
    // the calc sits in, none (whole run) elsewhere.
    Group* resetGroup() const;
    void setResetGroup(Group* group) {
        resetGroup_ = group;
        explicitReset_ = true;
    }

    // Current value, as a band's before-print handler sees it.
    double value() const;
    std::int64_t scaledSum() const { return sum_; } // sum x 10000
    std::int64_t count() const { return count_; }
    // Exact value x 10000 (the average rounded half away from zero).
    std::int64_t scaledValue() const;

    void reset();
    void accumulate(LayoutContext& ctx); // adds the current row

    // A value of any numeric type in the units the sums are kept in (1/10000); exact for
    // currency and integers.
    static std::int64_t scaledOf(const Variant& v);

    QString text(LayoutContext& ctx) const override;
    void prepare(LayoutContext& ctx) override;

    // The running state, saved while the engine looks ahead to keep a group together.
    struct State {
        std::int64_t sum = 0;
        std::int64_t count = 0;
    };
    State state() const { return {sum_, count_}; }
    void restore(State s) {
        sum_ = s.sum;
        count_ = s.count;
    }

private:
    QString fieldName_;
    QString displayFormat_;
    mutable DisplayFormat format_; // parsed displayFormat_
    Function function_;
    Group* resetGroup_ = nullptr;
    bool explicitReset_ = false;
    int fieldIndex_ = -1;
    std::int64_t sum_ = 0;
    std::int64_t count_ = 0;
};

} // namespace pendrec::report

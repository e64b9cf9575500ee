/*
 * Supplies the defaults that component types override: the print height is the set height, and
 * prepare() does nothing.
 */
#include "platform/report/model/Component.h"

#include "platform/report/model/Band.h"

namespace pendrec::report {

Component::Component(const QString& name) : name_(name) {}

Component::~Component() = default;

// Null until a band adopts the component, or when that band has no report.
Report* Component::report() const {
    return band_ ? band_->report() : nullptr;
}

void Component::setGeometry(double leftMm, double topMm, double widthMm, double heightMm) {
    left_ = leftMm;
    top_ = topMm;
    width_ = widthMm;
    height_ = heightMm;
}

double Component::printHeight(LayoutContext&) {
    return height_;
}

void Component::prepare(LayoutContext&) {}

} // namespace pendrec::report

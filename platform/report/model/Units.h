#pragma once

namespace pendrec::report {

// Layouts are drawn in millimetres; positions set while a report runs are in inches, the unit
// the report windows were written in. Both convert exactly.
constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;

constexpr double inchesToMm(double inches) {
    return inches * kMmPerInch;
}
constexpr double mmToInches(double mm) {
    return mm / kMmPerInch;
}
constexpr double mmToPoints(double mm) {
    return mm * kPointsPerInch / kMmPerInch;
}
constexpr double pointsToMm(double pt) {
    return pt * kMmPerInch / kPointsPerInch;
}

} // namespace pendrec::report

/*
 * Creates a group's two bands along with the group and names them after it: "Region" gets
 * "RegionHeader" and "RegionFooter".
 */
#include "platform/report/model/Group.h"

#include "platform/report/model/Band.h"

namespace pendrec::report {

Group::Group(Report* report, const QString& name, int level)
    : report_(report), name_(name), level_(level),
      header_(std::make_unique<Band>(report, BandKind::GroupHeader, name + QStringLiteral("Header"),
                                     this)),
      footer_(std::make_unique<Band>(report, BandKind::GroupFooter, name + QStringLiteral("Footer"),
                                     this)) {}

// Defined here because deleting the bands through unique_ptr needs the complete Band type.
Group::~Group() = default;

} // namespace pendrec::report

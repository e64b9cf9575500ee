/*
 * Keeps the set-up of a banded report: paper and margins, the four fixed bands, the nested groups,
 * and the lookups of bands, components and field values. bands() joins fixed bands and groups into
 * printing order, and both findBand() and the component index walk that list, so its order decides
 * which of two equal names is found. Field values and the reprint flag come from the context_ of
 * the run in progress and fall back to null and false without one.
 */
#include "platform/report/model/Report.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/Component.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/pipeline/DataPipeline.h"
#include "platform/report/pipeline/ReportError.h"

namespace pendrec::report {

namespace {

struct Paper {
    const char* name;
    double width, height; // portrait, mm
};

// Accented and plain spellings each need an entry, since the lookup ignores case but not accents.
constexpr Paper kPapers[] = {
    {"A4", 210.0, 297.0},     {"A3", 297.0, 420.0},     {"A5", 148.0, 210.0},
    {"Ofício", 215.9, 355.6}, {"Oficio", 215.9, 355.6}, {"Legal", 215.9, 355.6},
    {"Carta", 215.9, 279.4},  {"Letter", 215.9, 279.4},
};

} // namespace

Report::Report()
    : pageHeader_(std::make_unique<Band>(this, BandKind::PageHeader, QStringLiteral("HeaderBand"))),
      detail_(std::make_unique<Band>(this, BandKind::Detail, QStringLiteral("DetailBand"))),
      summary_(std::make_unique<Band>(this, BandKind::Summary, QStringLiteral("SummaryBand"))),
      pageFooter_(
          std::make_unique<Band>(this, BandKind::PageFooter, QStringLiteral("FooterBand"))) {
    setPaperName(QStringLiteral("A4"));
}

Report::~Report() = default;

// An unknown name throws before anything changes. Under Landscape the sides are exchanged, so A4
// gives 297 x 210.
void Report::setPaperName(const QString& paper) {
    for (const Paper& p : kPapers) {
        if (paper.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0) {
            paperName_ = paper;
            const bool landscape = orientation_ == Orientation::Landscape;
            paperWidth_ = landscape ? p.height : p.width;
            paperHeight_ = landscape ? p.width : p.height;
            return;
        }
    }
    throw ReportError("Unknown paper '" + paper.toStdString() + "'");
}

// Swaps only when the current shape disagrees with the request, so repeating a call changes
// nothing: 210 x 297 becomes 297 x 210 on the first Landscape and stays so on the second.
void Report::setOrientation(Orientation o) {
    orientation_ = o;
    const bool wide = paperWidth_ > paperHeight_;
    if ((o == Orientation::Landscape) != wide)
        std::swap(paperWidth_, paperHeight_);
}

void Report::setMargins(double leftMm, double topMm, double rightMm, double bottomMm) {
    marginLeft_ = leftMm;
    marginTop_ = topMm;
    marginRight_ = rightMm;
    marginBottom_ = bottomMm;
}

Group* Report::addGroup(const QString& name, const QString& breakField) {
    // The size is read before the push, so the first group gets level 0. Groups are held by
    // pointer, so those returned earlier stay valid when the vector grows.
    groups_.push_back(std::make_unique<Group>(this, name, int(groups_.size())));
    groups_.back()->setBreakField(breakField);
    componentsChanged();
    return groups_.back().get();
}

Group* Report::findGroup(const QString& name) const {
    for (const auto& g : groups_)
        if (g->name().compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

std::vector<Band*> Report::bands() const {
    std::vector<Band*> out{pageHeader_.get()};
    for (const auto& g : groups_)
        out.push_back(g->header());
    out.push_back(detail_.get());
    // With groups A then B this gives headers A, B and footers B, A: inner groups close before
    // outer ones.
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        out.push_back((*it)->footer());
    out.push_back(summary_.get());
    out.push_back(pageFooter_.get());
    return out;
}

Band* Report::findBand(const QString& name) const {
    for (Band* b : bands())
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void Report::buildComponentIndex() const {
    ComponentIndex& index = componentIndex_;
    index.clear();
    for (Band* b : bands()) {
        for (const auto& c : b->components()) {
            const QString key = c->name().toCaseFolded();
            // With "Total" in the page header and "TOTAL" in the summary, only the first enters
            // either hash; a search for "TOTAL" then misses exact and reaches the first through
            // folded.
            if (index.folded.contains(key))
                continue;
            index.folded.insert(key, c.get());
            index.exact.insert(c->name(), c.get());
        }
    }
    index.built = true;
}

Component* Report::findComponent(const QString& name) const {
    if (!componentIndex_.built)
        buildComponentIndex();
    // Handlers mostly spell names as they were created: no folding needed then.
    if (Component* c = componentIndex_.exact.value(name))
        return c;
    return componentIndex_.folded.value(name.toCaseFolded());
}

bool Report::reprinting() const {
    return context_ && context_->reprinting();
}

Variant Report::fieldValue(const QString& field) const {
    if (!context_ || !pipeline_)
        return Variant::null();
    const int i = context_->findField(field);
    return i < 0 ? Variant::null() : context_->value(i);
}

// Names must match in case; an unknown one throws and leaves the current device set.
void Report::setDeviceType(const QString& device) {
    if (device != QLatin1String("Screen") && device != QLatin1String("Printer") &&
        device != QLatin1String("PDFFile") && device != QLatin1String("JSONFile"))
        throw ReportError("Unknown output device '" + device.toStdString() + "'");
    deviceType_ = device;
}

} // namespace pendrec::report

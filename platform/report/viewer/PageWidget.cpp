#include "platform/report/viewer/PageWidget_p.h"

#include "platform/report/model/Units.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PagePainter.h"

#include <QPainter>

namespace pendrec::report {

PageWidget::PageWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageWidget"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PageWidget::setPage(std::shared_ptr<PageCache> cache, int index) {
    cache_ = std::move(cache);
    index_ = index;
    update();
}

void PageWidget::setScale(double pixelsPerMm, int deadSpace) {
    scale_ = pixelsPerMm;
    dead_ = deadSpace;
    const double w = cache_ ? cache_->pageWidth() : 210.0;
    const double h = cache_ ? cache_->pageHeight() : 297.0;
    resize(int(w * scale_) + 2 * dead_, int(h * scale_) + 2 * dead_);
    update();
}

void PageWidget::paintEvent(QPaintEvent*) {
    if (!cache_)
        return;
    const auto page = cache_->page(index_);
    if (!page)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF sheet(dead_, dead_, cache_->pageWidth() * scale_, cache_->pageHeight() * scale_);
    p.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(sheet, palette().color(QPalette::Base));
    p.translate(dead_, dead_);
    const double pxPerPt = scale_ * kMmPerInch / kPointsPerInch;
    p.scale(pxPerPt, pxPerPt);
    PagePainter::paint(p, *page, cache_->images(), cache_->complete() ? cache_->count() : 0);
    // Translucent marks over the text, so the text stays readable under them.
    for (int i = 0; i < int(highlights_.size()); ++i)
        p.fillRect(highlights_[i],
                   i == current_ ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 110));
}

void PageWidget::setHighlights(std::vector<QRectF> areas, int current) {
    highlights_ = std::move(areas);
    current_ = current;
    update();
}

QPointF PageWidget::toWidget(QPointF points) const {
    const double pxPerPt = scale_ * kMmPerInch / kPointsPerInch;
    return QPointF(dead_ + points.x() * pxPerPt, dead_ + points.y() * pxPerPt);
}

} // namespace pendrec::report

/*
 * Shows one page of a report, with its links and search marks, and turns mouse and keyboard input
 * into signals. The page's links are copied when it is set; pointer, keyboard and painting all
 * work on that copy. Links and marks are in page points, and a single scale plus a margin turns
 * them into widget pixels. The focused link is an index that is either -1 or valid for the current
 * links, which painting and the Enter key rely on.
 */
#include "platform/report/viewer/PageWidget_p.h"

#include "platform/report/model/Units.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PagePainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pendrec::report {

PageWidget::PageWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageWidget"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not appear over links.
    setMouseTracking(true);
    // Reached with Tab and a click, for its links.
    setFocusPolicy(Qt::StrongFocus);
}

// Neither the size nor the highlights change here. setScale() reads the page size from the cache,
// so call it afterwards when that may differ.
void PageWidget::setPage(std::shared_ptr<PageCache> cache, int index) {
    const bool samePage = cache == cache_ && index == index_;
    cache_ = std::move(cache);
    index_ = index;
    const auto page = cache_ ? cache_->page(index_) : nullptr;
    links_ = page ? page->links : std::vector<PageLink>();
    // Setting the same page again keeps the focused link, unless the page now has too few links
    // for its index.
    if (!samePage || focusedLink_ >= int(links_.size()))
        focusedLink_ = -1;
    // The link under the pointer may be gone; the next mouse move sets the cursor again.
    unsetCursor();
    update();
}

// Gives an empty rectangle for an index out of range, otherwise the link's two corners converted
// to widget pixels.
QRectF PageWidget::linkArea(int index) const {
    if (index < 0 || index >= int(links_.size()))
        return QRectF();
    const PageLink& l = links_[std::size_t(index)];
    return QRectF(toWidget(QPointF(l.x, l.y)), toWidget(QPointF(l.x + l.w, l.y + l.h)));
}

int PageWidget::linkAt(QPointF widgetPos) const {
    // Where links overlap, the first in the list wins.
    for (int i = 0; i < int(links_.size()); ++i)
        if (linkArea(i).contains(widgetPos))
            return i;
    return -1;
}

// Any index out of range clears the focus, which is how focusNextPrevChild() uses it with -1.
void PageWidget::focusLink(int index) {
    focusedLink_ = index >= 0 && index < int(links_.size()) ? index : -1;
    update();
}

void PageWidget::mouseMoveEvent(QMouseEvent* event) {
    if (linkAt(event->position()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void PageWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button follows links. Other buttons, and clicks beside a link, go to the base
    // class.
    const int link = event->button() == Qt::LeftButton ? linkAt(event->position()) : -1;
    if (link < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    focusLink(link);
    // The page and its links change under the signal: the link travels as a copy.
    const PageLink chosen = links_[std::size_t(link)];
    emit linkActivated(chosen);
}

void PageWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no link focused, Enter falls through to the base class, so a parent widget can
        // still use it.
        if (focusedLink_ >= 0) {
            const PageLink chosen = links_[std::size_t(focusedLink_)];
            emit linkActivated(chosen);
            return;
        }
        break;
    case Qt::Key_Backspace:
        emit backRequested();
        return;
    case Qt::Key_Left:
        // The viewer's window-wide Alt+Left, should the window not be the active one.
        if (event->modifiers() == Qt::AltModifier) {
            emit backRequested();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PageWidget::focusInEvent(QFocusEvent* event) {
    // Tab enters at the first link and Shift+Tab at the last. Focus gained by a click or from the
    // window selects none, and a link already focused stays.
    if (focusedLink_ < 0 && !links_.empty()) {
        if (event->reason() == Qt::TabFocusReason)
            focusLink(0);
        else if (event->reason() == Qt::BacktabFocusReason)
            focusLink(int(links_.size()) - 1);
    }
    QWidget::focusInEvent(event);
}

bool PageWidget::focusNextPrevChild(bool next) {
    // Tab walks the links of the page before it leaves the page.
    const int to =
        focusedLink_ < 0 ? (next ? 0 : int(links_.size()) - 1) : focusedLink_ + (next ? 1 : -1);
    // With three links and none focused, Tab goes to 0 and Shift+Tab to 2. From 2, Tab gives 3,
    // which is out of range, so focus leaves the page; without links that happens at once.
    if (to >= 0 && to < int(links_.size())) {
        focusLink(to);
        return true;
    }
    // Cleared so that the next entry starts from the end that its direction asks for.
    focusLink(-1);
    return QWidget::focusNextPrevChild(next);
}

void PageWidget::setScale(double pixelsPerMm, int deadSpace) {
    scale_ = pixelsPerMm;
    dead_ = deadSpace;
    // Without a cache the widget takes the size of an A4 sheet. At 4 pixels per millimetre with a
    // margin of 10 that is 840 + 20 by 1188 + 20, so 860 x 1208.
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
    // The sheet and its shadow are drawn in widget pixels, so they must come before the painter is
    // moved and scaled to page points.
    const QRectF sheet(dead_, dead_, cache_->pageWidth() * scale_, cache_->pageHeight() * scale_);
    p.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(sheet, palette().color(QPalette::Base));
    p.translate(dead_, dead_);
    const double pxPerPt = scale_ * kMmPerInch / kPointsPerInch;
    p.scale(pxPerPt, pxPerPt);
    // The page count is passed on only when the cache reports itself complete; until then the
    // painter gets 0.
    PagePainter::paint(p, *page, cache_->images(), cache_->complete() ? cache_->count() : 0);
    // Translucent marks over the text, so the text stays readable under them.
    for (int i = 0; i < int(highlights_.size()); ++i)
        p.fillRect(highlights_[i],
                   i == current_ ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 110));
    // Drawn in page points under the same scaling as the text, so the frame follows the zoom.
    if (hasFocus() && focusedLink_ >= 0) {
        const PageLink& l = links_[std::size_t(focusedLink_)];
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(l.x, l.y, l.w, l.h));
    }
}

// The areas are in page points, like the links. A current index that matches none of them leaves
// every mark in the ordinary colour.
void PageWidget::setHighlights(std::vector<QRectF> areas, int current) {
    highlights_ = std::move(areas);
    current_ = current;
    update();
}

QPointF PageWidget::toWidget(QPointF points) const {
    // Pixels per millimetre times millimetres per inch, divided by points per inch, gives pixels
    // per point. It must match the translation and scale in paintEvent(), or clicks would miss the
    // links as drawn.
    const double pxPerPt = scale_ * kMmPerInch / kPointsPerInch;
    return QPointF(dead_ + points.x() * pxPerPt, dead_ + points.y() * pxPerPt);
}

} // namespace pendrec::report

/*
 * Searches cached pages for a text and collects the rectangle of each match. start() folds the
 * text and resets the search; repeated step() calls then take pages in order from nextPage_, so
 * pages added to the cache later are picked up by later calls. Matches are found in folded text
 * but measured in the original, which works because fold() gives one character for each one it
 * reads.
 */
#include "platform/report/viewer/TextSearch.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PagePainter.h"

#include <QElapsedTimer>

namespace pendrec::report {

QString TextSearch::fold(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            out += c.toCaseFolded();
            continue;
        }
        // The base letter of a composed character ("ç" is "c" and a cedilla).
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
        out += decomposed.isEmpty() ? c : decomposed.at(0).toCaseFolded();
    }
    return out;
}

void TextSearch::start(std::shared_ptr<PageCache> cache, const QString& text) {
    cache_ = std::move(cache);
    text_ = text;
    folded_ = fold(text);
    nextPage_ = 0;
    matches_.clear();
}

bool TextSearch::caughtUp() const {
    return !cache_ || folded_.isEmpty() || nextPage_ >= cache_->count();
}

bool TextSearch::step(int millis) {
    QElapsedTimer t;
    t.start();
    // The time is checked after a page, so even a budget of 0 makes progress by one page.
    while (!caughtUp()) {
        searchPage(nextPage_++);
        if (t.elapsed() >= millis)
            break;
    }
    return caughtUp();
}

void TextSearch::searchPage(int index) {
    const std::shared_ptr<const Page> page = cache_->page(index);
    if (!page)
        return;
    FontCache& fonts = FontCache::instance();
    for (const PageOp& op : page->ops) {
        if (op.type != PageOp::Text || op.text.size() < folded_.size())
            continue;
        const QString folded = fold(op.text);
        qsizetype at = folded.indexOf(folded_);
        if (at < 0)
            continue;
        const FontCache::Font& font = fonts.font(op.font);
        double x = 0;
        const int shown = PagePainter::placeText(font, op.text, op, &x);
        // A match must end within the characters placeText() reports. Searching on from at + 1
        // also finds overlapping matches: "aa" is found in "aaa" at 0 and 1.
        for (; at >= 0 && at + folded_.size() <= shown; at = folded.indexOf(folded_, at + 1)) {
            const QStringView text(op.text);
            // Widths come from the original characters, since folded ones may be wider or
            // narrower.
            const double left = x + font.width(text.first(at));
            const double width = font.width(text.mid(at, folded_.size()));
            matches_.push_back({index, QRectF(left, op.y, width, font.lineHeight())});
        }
    }
}

} // namespace pendrec::report

#pragma once

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace pendrec::report {

class PageCache;

// Finds a text in the pages of a screen run, a few pages at a time, so that a preview of
// thousands of pages stays responsive and the search goes on as pages arrive. Matching ignores
// case and accents ("acao" finds "Ação"); page numbers ("Página X de Y") are not searched.
class TextSearch {
public:
    struct Match {
        int page = 0; // 0-based
        QRectF rect;  // points from the page's top-left corner
    };

    // Starts over with a new text (empty: nothing matches) over the pages of `cache`.
    void start(std::shared_ptr<PageCache> cache, const QString& text);
    // Searches the pages produced so far, for about `millis` milliseconds; true when it has
    // caught up with them (more may still arrive).
    bool step(int millis);
    bool caughtUp() const;

    const std::vector<Match>& matches() const { return matches_; }
    const QString& text() const { return text_; }

    // The text as it is compared: case folded, accents dropped, one character for each.
    static QString fold(QStringView text);

private:
    void searchPage(int index);

    std::shared_ptr<PageCache> cache_;
    QString text_, folded_;
    int nextPage_ = 0;
    std::vector<Match> matches_;
};

} // namespace pendrec::report

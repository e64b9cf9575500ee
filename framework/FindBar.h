#pragma once

#include "platform/report/viewer/TextSearch.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace pendrec::forms {
class Translator;
}
namespace pendrec::report {
class PageCache;
class ReportViewer;
} // namespace pendrec::report

namespace pendrec::framework {

// The preview's find bar: a search text, previous and next, and "N de M". It searches the pages
// of the viewer a slice at a time on the event loop, over the pages produced so far and then
// over those still arriving, and marks the matches on the page shown.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(report::ReportViewer* viewer, QWidget* parent = nullptr);
    ~FindBar() override;

    // Shows the bar with its text selected, ready to type.
    void open();
    void findNext();
    void findPrevious();

    const report::TextSearch& search() const { return search_; }
    int current() const { return current_; } // index into search().matches(), or -1
    QString status() const;

signals:
    // The bar was closed (Esc or its close button); `hadFocus`: the focus was in it.
    void closed(bool hadFocus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void close();
    void restart();
    void searchSlice();
    void select(int index);
    void showMarks();
    void updateStatus();

    report::ReportViewer* viewer_;
    report::TextSearch search_;
    std::shared_ptr<report::PageCache> searched_; // the pages search_ runs over
    QLineEdit* edtPesquisa_;
    QToolButton* B_PesquisaAnterior_;
    QToolButton* B_PesquisaProxima_;
    QToolButton* B_PesquisaFecha_;
    QLabel* L_Pesquisa_;
    QTimer* timer_;
    forms::Translator* siLang_;
    int current_ = -1;
};

} // namespace pendrec::framework

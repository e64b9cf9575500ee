/*
 * Runs an incremental text search over the viewer's pages and shows its progress, current match
 * and highlights. A change of text or of page cache goes through restart, which resets the search
 * and starts the timer; each tick runs searchSlice, which searches briefly, picks a first match
 * and slows or stops the timer once it has caught up. The buttons and Enter move through the
 * matches found so far by way of select, which turns the page if needed. The highlights are
 * rebuilt by showMarks for the page shown, so current_ must be set before the page changes.
 */
#include "framework/FindBar.h"

#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/Translator.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/viewer/ReportViewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace pendrec::framework {

namespace {

// Search time per event-loop turn: short enough for typing and scrolling to stay smooth.
constexpr int kSliceMillis = 15;
// How often to look for newly produced pages once the search has caught up with them.
constexpr int kWaitMillis = 100;

// The buttons refuse the focus so that a click leaves it in the text box, where typing, Enter and
// Esc keep working.
QToolButton* makeButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

int language() {
    return forms::LanguageDispatcher::main().activeLanguage();
}

} // namespace

FindBar::FindBar(report::ReportViewer* viewer, QWidget* parent)
    : QWidget(parent), viewer_(viewer), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("Panel_Pesquisa"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Localizar:"), this);
    caption->setObjectName(QStringLiteral("lblPesquisa"));
    edtPesquisa_ = new QLineEdit(this);
    edtPesquisa_->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa_->setFixedWidth(220);
    edtPesquisa_->setClearButtonEnabled(true);
    B_PesquisaAnterior_ =
        makeButton(this, QStringLiteral("B_PesquisaAnterior"), QStyle::SP_ArrowUp);
    B_PesquisaProxima_ =
        makeButton(this, QStringLiteral("B_PesquisaProxima"), QStyle::SP_ArrowDown);
    L_Pesquisa_ = new QLabel(this);
    L_Pesquisa_->setObjectName(QStringLiteral("L_Pesquisa"));
    B_PesquisaFecha_ =
        makeButton(this, QStringLiteral("B_PesquisaFecha"), QStyle::SP_TitleBarCloseButton);
    row->addWidget(caption);
    row->addWidget(edtPesquisa_);
    row->addWidget(B_PesquisaAnterior_);
    row->addWidget(B_PesquisaProxima_);
    row->addWidget(L_Pesquisa_);
    row->addStretch(1);
    row->addWidget(B_PesquisaFecha_);

    siLang_ = new forms::Translator(this);
    auto add = [this](const char* name, const char* property, const char* pt, const char* es,
                      const char* en) {
        // The texts go in the order Portuguese, Spanish, English, the same order as the tables in
        // status().
        siLang_->add(QLatin1String(name), QLatin1String(property),
                     {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
    };
    add("lblPesquisa", "caption", "Localizar:", "Buscar:", "Find:");
    add("edtPesquisa", "hint", "Texto a localizar no relatório", "Texto a buscar en el informe",
        "Text to find in the report");
    add("B_PesquisaAnterior", "hint", "Ocorrência anterior", "Coincidencia anterior",
        "Previous match");
    add("B_PesquisaProxima", "hint", "Próxima ocorrência", "Siguiente coincidencia", "Next match");
    add("B_PesquisaFecha", "hint", "Fechar a pesquisa", "Cerrar la búsqueda", "Close the search");
    siLang_->apply();

    connect(edtPesquisa_, &QLineEdit::textChanged, this, [this] { restart(); });
    connect(edtPesquisa_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(B_PesquisaProxima_, &QToolButton::clicked, this, [this] { findNext(); });
    connect(B_PesquisaAnterior_, &QToolButton::clicked, this, [this] { findPrevious(); });
    connect(B_PesquisaFecha_, &QToolButton::clicked, this, [this] { close(); });
    // The window's own Esc (leave the preview) would take the key before the text box sees it.
    edtPesquisa_->installEventFilter(this);
    connect(timer_, &QTimer::timeout, this, [this] { searchSlice(); });
    connect(viewer_, &report::ReportViewer::pageChanged, this, [this] {
        // Pages produced again (the preview shown once more) are new pages: search them.
        if (viewer_->pageCache() != searched_)
            restart();
        else
            showMarks();
    });
    hide();
}

FindBar::~FindBar() = default;

void FindBar::open() {
    if (viewer_->pageCache() != searched_)
        restart();
    show();
    edtPesquisa_->setFocus();
    edtPesquisa_->selectAll();
}

void FindBar::close() {
    // Read before hide(), because hiding the bar moves the focus out of it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    // Clearing a non-empty text emits textChanged, and the resulting restart stops the timer and
    // removes the highlights from the page.
    edtPesquisa_->clear();
    emit closed(hadFocus);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtPesquisa_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        event->accept(); // delivered as a key press, which closes the bar below
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() & Qt::ShiftModifier) {
        findPrevious();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::restart() {
    // Holding the shared pointer keeps these pages alive while they are searched, and comparing it
    // later with the viewer's cache reveals that the pages were produced again.
    searched_ = viewer_->pageCache();
    search_.start(searched_, edtPesquisa_->text());
    current_ = -1;
    // The new search has no matches yet, so this wipes the highlights of the previous text.
    showMarks();
    if (!edtPesquisa_->text().isEmpty()) {
        // The timer repeats, and an interval of 0 runs a slice on each turn of the event loop; the
        // direct call below gives a first result without waiting for one.
        timer_->start(0);
        searchSlice();
    } else {
        timer_->stop();
        updateStatus();
    }
}

void FindBar::searchSlice() {
    if (search_.text().isEmpty()) {
        timer_->stop();
        return;
    }
    // The count before the step tells whether this slice found anything new.
    const std::size_t before = search_.matches().size();
    search_.step(kSliceMillis);
    const auto& m = search_.matches();
    if (current_ < 0 && !m.empty()) {
        // The first match from the page shown on; the first of all once every page is searched.
        const int shown = viewer_->absolutePageNo() - 1;
        // Matches count pages from 0 and the viewer from 1. With page 5 shown, shown is 4, and
        // matches on pages 0, 2 and 6 give pick = 2, the one on page 6.
        int pick = -1;
        for (int i = 0; i < int(m.size()) && pick < 0; ++i)
            if (m[i].page >= shown)
                pick = i;
        // When the matches so far all lie before the page shown, nothing is selected until the
        // search is complete, since a later page may still hold one; then pick is -1 and the first
        // match is taken.
        if (pick >= 0 || (search_.caughtUp() && !viewer_->busy()))
            select(std::max(pick, 0));
    } else if (m.size() != before) {
        // New matches may lie on the page shown, so its highlights are rebuilt even though the
        // selection stays.
        showMarks();
    }
    if (search_.caughtUp()) {
        // Caught up with the pages there are: wait for more, or stop when they are all there.
        if (viewer_->busy())
            timer_->start(kWaitMillis);
        else
            timer_->stop();
    }
    updateStatus();
}

void FindBar::findNext() {
    const int n = int(search_.matches().size());
    // Wraps around the matches found so far: with 3 matches, index 2 goes to 0, and -1 (none
    // selected) also goes to 0.
    if (n > 0)
        select((current_ + 1) % n);
}

void FindBar::findPrevious() {
    const int n = int(search_.matches().size());
    // Both the first match and no selection (-1) lead to the last match.
    if (n > 0)
        select(current_ <= 0 ? n - 1 : current_ - 1);
}

void FindBar::select(int index) {
    // Set before gotoPage, because the pageChanged handler calls showMarks, which reads it. The
    // index must be valid for the current matches.
    current_ = index;
    const int page = search_.matches()[index].page + 1;
    if (viewer_->absolutePageNo() != page)
        viewer_->gotoPage(page); // marks follow through pageChanged
    else
        showMarks();
    updateStatus();
}

void FindBar::showMarks() {
    std::vector<QRectF> areas;
    // Position of the current match among this page's areas, not among all matches: with matches
    // on pages 0, 1 and 1, current_ = 2 and page 1 shown, it becomes 1. It stays -1 when the
    // current match is on another page.
    int current = -1;
    const int shown = viewer_->absolutePageNo() - 1;
    const auto& m = search_.matches();
    for (int i = 0; i < int(m.size()); ++i) {
        if (m[i].page != shown)
            continue;
        if (i == current_)
            current = int(areas.size());
        areas.push_back(m[i].rect);
    }
    viewer_->setHighlights(std::move(areas), current);
}

QString FindBar::status() const {
    if (search_.text().isEmpty())
        return QString();
    // While pages are still to come, an empty result reads "0 de 0…" rather than "not found", and
    // index 2 of 7 matches reads "3 de 7…".
    const bool searching = !search_.caughtUp() || viewer_->busy();
    const int n = int(search_.matches().size());
    if (n == 0 && !searching) {
        static const char* const kNone[] = {"Não encontrado", "No encontrado", "Not found"};
        // Clamping keeps a language number outside 1 to 3 within the table.
        return QString::fromUtf8(kNone[std::clamp(language(), 1, 3) - 1]);
    }
    static const char* const kOf[] = {"%1 de %2", "%1 de %2", "%1 of %2"};
    QString s = QString::fromUtf8(kOf[std::clamp(language(), 1, 3) - 1]).arg(current_ + 1).arg(n);
    if (searching)
        s += QChar(0x2026);
    return s;
}

void FindBar::updateStatus() {
    L_Pesquisa_->setText(status());
}

} // namespace pendrec::framework

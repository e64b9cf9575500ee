/*
 * Shows a report page by page in a window with a tool bar, a find bar, a status line and a context
 * menu. Buttons, menu entries and keys pass their requests to the report viewer, whose signals
 * bring the page number and the status text back into the window. The page number box is the
 * centre of it: it normally holds the focus, its key handler scrolls and turns pages, and the
 * first time it is entered after a show the pages are produced. Execute() therefore hands the
 * report to the viewer before it shows the window.
 */
#include "framework/TF_Preview.h"

#include "framework/ButtonClicks.h"
#include "framework/FindBar.h"
#include "framework/TNumEdit.h"
#include "framework/ToolBar.h"
#include "platform/forms/Application.h"
#include "platform/forms/Guard.h"
#include "platform/forms/Translator.h"
#include "platform/report/model/Report.h"
#include "platform/report/pipeline/ReportError.h"
#include "platform/report/viewer/ReportViewer.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace pendrec::framework {

// The destructor resets this pointer when the window it names goes away, so it does not dangle.
TF_Preview* F_Preview = nullptr;

namespace {

constexpr QSize kPreviewButtonSize(65, 50);
constexpr QSize kSpeedButtonSize(24, 24);

// The three named entries are compared word for word in AdrockComboBox1Change(), so a change of
// wording must be made there too. Entries ending in "%" are parsed, so another percentage needs no
// further code. Page width has to stay first: FormShow() selects index 0 for it.
const char* const kZoomEntries[] = {"Largura da Página",
                                    "Página Inteira",
                                    "Tamanho Normal",
                                    "10%",
                                    "25%",
                                    "50%",
                                    "75%",
                                    "100%",
                                    "150%"};

QToolButton* makeSpeedButton(QWidget* parent, const QString& name, const QString& hint,
                             QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A click leaves the focus in the page box, where the paging keys work, and so does not
    // trigger the box's exit handling.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(kSpeedButtonSize);
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

QGroupBox* makeGroup(QWidget* parent, const QString& name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    g->setFixedHeight(kPreviewButtonSize.height());
    // The layout belongs to the group box; buildToolBar() reaches it again through layout().
    auto* row = new QHBoxLayout(g);
    row->setContentsMargins(6, 0, 6, 2);
    row->setSpacing(2);
    return g;
}

// A small printer drawn in code, for desktops whose icon theme has none.
QIcon printerIcon() {
    QPixmap pm(32, 32);
    // A new pixmap has undefined contents until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 10)); // paper going in
    p.setBrush(QColor(150, 150, 160));
    // Painted from back to front: the body starts at 12.5 and covers the lower edge of the ingoing
    // paper, which ends at 13.5. The outgoing sheet is then painted over the body.
    p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 19.5, 13, 9)); // paper coming out
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawLine(QPointF(12, 23), QPointF(20, 23));
    p.drawLine(QPointF(12, 26), QPointF(20, 26));
    return QIcon(pm);
}

// A magnifying glass, for desktops whose icon theme has none.
QIcon findIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 8.5 from the lens centre, inside its radius of 9, so the lens
    // painted afterwards covers that end.
    p.drawLine(QPointF(19, 19), QPointF(28, 28)); // handle
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(200, 225, 245));
    p.drawEllipse(QPointF(13, 13), 9, 9); // lens
    return QIcon(pm);
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner) : forms::Form(owner) {
    setObjectName(QStringLiteral("F_Preview"));
    setCaption(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(979, 692);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel_ToolBar_ = new ToolBarPanel(this, QStringLiteral("Panel_ToolBar"), {55, 0, 52, 3});
    Panel_ToolBar_->setFixedHeight(55);
    column->addWidget(Panel_ToolBar_);
    // Must come before the connections and texts below, which use the buttons, the zoom list and
    // the page box made here.
    buildToolBar();

    ppViewer1_ = new report::ReportViewer(this);
    ppViewer1_->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1_->setDeadSpace(30);
    ppViewer1_->setZoomMode(report::ReportViewer::ZoomMode::PageWidth);
    // Neither the viewer nor its scroll box takes the focus, so a click on a page leaves the
    // paging keys working in the page box.
    ppViewer1_->setFocusPolicy(Qt::NoFocus);
    ppViewer1_->scrollBox()->setFocusPolicy(Qt::NoFocus);
    // Button-shadow background around pages drawn in the window colour.
    QPalette shade = ppViewer1_->scrollBox()->palette();
    shade.setColor(QPalette::Window, palette().color(QPalette::Dark));
    ppViewer1_->scrollBox()->setPalette(shade);
    ppViewer1_->scrollBox()->viewport()->setPalette(shade);
    // The viewport is what shows around the pages. It has to fill its own background, in the role
    // whose colour was just changed.
    ppViewer1_->scrollBox()->viewport()->setBackgroundRole(QPalette::Window);
    ppViewer1_->scrollBox()->viewport()->setAutoFillBackground(true);
    // Made after the viewer it searches, but placed above it in the column.
    Panel_Pesquisa_ = new FindBar(ppViewer1_, this);
    column->addWidget(Panel_Pesquisa_);
    // The stretch of 1 gives the viewer the height that the bars leave over.
    column->addWidget(ppViewer1_, 1);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, Panel_Pesquisa_, &FindBar::open);
    connect(B_Pesquisa_, &QToolButton::clicked, Panel_Pesquisa_, &FindBar::open);
    // Back to the page box, where the paging keys work and the next Esc leaves the preview.
    connect(Panel_Pesquisa_, &FindBar::closed, this, [this](bool hadFocus) {
        // If the focus was already elsewhere, closing the find bar must not pull it away.
        if (hadFocus)
            NumEdit1_->setFocus();
    });
    // Each entry names a control by its object name and gives the text in Portuguese, Spanish and
    // English, in that order.
    auto* siLang = new forms::Translator(this);
    siLang->add(QStringLiteral("B_Pesquisa"), QStringLiteral("caption"),
                {QStringLiteral("&Localiza"), QStringLiteral("&Buscar"), QStringLiteral("&Find")});
    siLang->add(QStringLiteral("B_Pesquisa"), QStringLiteral("hint"),
                {QStringLiteral("Localizar um texto no relatório (Ctrl+F)"),
                 QStringLiteral("Buscar un texto en el informe (Ctrl+F)"),
                 QStringLiteral("Find a text in the report (Ctrl+F)")});
    // "Imprime" and "Sair" say what the report window's buttons of the same names say, in the
    // languages that window has them in; the paging and zoom groups exist in Portuguese only.
    siLang->add(QStringLiteral("B_Imprime"), QStringLiteral("caption"),
                {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    siLang->add(QStringLiteral("B_Imprime"), QStringLiteral("hint"),
                {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
                 QStringLiteral("Print the report")});
    siLang->add(QStringLiteral("B_Sair"), QStringLiteral("caption"),
                {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang->add(QStringLiteral("B_Sair"), QStringLiteral("hint"),
                {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
                 QStringLiteral("Close the window")});
    // Needs the entries above and the buttons they name, so it follows both.
    siLang->apply();

    Panel_Status_ = new QWidget(this);
    Panel_Status_->setObjectName(QStringLiteral("Panel_Status"));
    Panel_Status_->setFixedHeight(15);
    auto* statusRow = new QHBoxLayout(Panel_Status_);
    statusRow->setContentsMargins(4, 0, 4, 0);
    // Placeholder until the viewer reports its first status.
    L_Status_ = new QLabel(QStringLiteral("..."), Panel_Status_);
    L_Status_->setObjectName(QStringLiteral("L_Status"));
    QFont bold = L_Status_->font();
    bold.setBold(true);
    L_Status_->setFont(bold);
    statusRow->addWidget(L_Status_, 1);
    column->addWidget(Panel_Status_);

    buildMenu();

    connect(ppViewer1_, &report::ReportViewer::pageChanged, this,
            forms::guarded([this] { ppViewer1PageChange(); }));
    connect(ppViewer1_, &report::ReportViewer::statusChanged, this,
            forms::guarded([this] { ppViewer1StatusChange(); }));
    // Pages produced in the background fail outside any handler: report it like one would.
    connect(ppViewer1_, &report::ReportViewer::errorOccurred, this, [](const QString& message) {
        forms::Application::instance().handleException(
            std::make_exception_ptr(report::ReportError(message.toStdString())));
    });
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so selecting the
    // first entry in FormShow() does not set the zoom again.
    connect(AdrockComboBox1_, &QComboBox::activated, this,
            forms::guarded([this] { AdrockComboBox1Change(); }));
    // Attached last, when the viewer they all work on exists.
    NumEdit1_->setOnEnter([this] { NumEdit1Enter(); });
    NumEdit1_->setOnExit([this] { NumEdit1Exit(); });
    NumEdit1_->setOnKeyDown(
        [this](int& key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(key, shift); });
}

TF_Preview::~TF_Preview() {
    // The pointer may name another preview by now, which must stay registered.
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::buildToolBar() {
    QWidget* bar = Panel_ToolBar_->toolBar();
    B_Sair_ = makeToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), kPreviewButtonSize);
    B_Sair_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime_ = makeToolButton(bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"), kPreviewButtonSize);
    // The desktop's own icon is preferred; the drawn one is used when the theme has none.
    B_Imprime_->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), printerIcon()));
    B_Pesquisa_ = makeToolButton(bar, QStringLiteral("B_Pesquisa"), QStringLiteral("&Localiza"),
                                 QStringLiteral("Localizar um texto no relatório (Ctrl+F)"),
                                 kPreviewButtonSize);
    B_Pesquisa_->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), findIcon()));
    B_Sair_->setIconSize(QSize(24, 24));
    B_Imprime_->setIconSize(QSize(24, 24));
    B_Pesquisa_->setIconSize(QSize(24, 24));
    ToolButton7_ = makeDivider(bar, QStringLiteral("ToolButton7"), kPreviewButtonSize.height());
    Panel_ToolBar_->addButton(B_Sair_);
    Panel_ToolBar_->addButton(B_Imprime_);
    Panel_ToolBar_->addButton(B_Pesquisa_);
    Panel_ToolBar_->addButton(ToolButton7_);

    Panel2_ = makeGroup(bar, QStringLiteral("Panel2"), QStringLiteral("Paginação"));
    SpeedButton3_ =
        makeSpeedButton(Panel2_, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"),
                        QStyle::SP_MediaSkipBackward);
    SpeedButton4_ =
        makeSpeedButton(Panel2_, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"),
                        QStyle::SP_MediaSeekBackward);
    NumEdit1_ = new TNumEdit(Panel2_);
    NumEdit1_->setObjectName(QStringLiteral("NumEdit1"));
    // Page numbers are whole.
    NumEdit1_->setDecimals(0);
    NumEdit1_->setAlignment(Qt::AlignHCenter);
    QFont f = NumEdit1_->font();
    f.setPointSize(10);
    f.setBold(true);
    NumEdit1_->setFont(f);
    NumEdit1_->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1_->setFixedWidth(56);
    // The enter and exit handlers are not attached yet, so this moves nothing in the viewer.
    NumEdit1_->setValue(1);
    SpeedButton5_ = makeSpeedButton(Panel2_, QStringLiteral("SpeedButton5"),
                                    QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    SpeedButton6_ = makeSpeedButton(Panel2_, QStringLiteral("SpeedButton6"),
                                    QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    // The order here is the order on screen, with the page box between the backward and the
    // forward buttons.
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton3_), static_cast<QWidget*>(SpeedButton4_),
                       static_cast<QWidget*>(NumEdit1_), static_cast<QWidget*>(SpeedButton5_),
                       static_cast<QWidget*>(SpeedButton6_)})
        Panel2_->layout()->addWidget(w);
    Panel_ToolBar_->addWidget(Panel2_);

    Panel3_ = makeGroup(bar, QStringLiteral("Panel3"), QStringLiteral("Zoom"));
    AdrockComboBox1_ = new QComboBox(Panel3_);
    AdrockComboBox1_->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1_->setToolTip(QStringLiteral("Zoom"));
    for (const char* entry : kZoomEntries)
        AdrockComboBox1_->addItem(QString::fromUtf8(entry));
    AdrockComboBox1_->setMinimumWidth(140);
    Panel3_->layout()->addWidget(AdrockComboBox1_);
    Panel_ToolBar_->addWidget(Panel3_);

    bindClick(B_Sair_, [this](QObject* s) { B_SairClick(s); });
    bindClick(B_Imprime_, [this](QObject* s) { B_ImprimeClick(s); });
    bindClick(SpeedButton3_, [this](QObject* s) { SpeedButton3Click(s); });
    bindClick(SpeedButton4_, [this](QObject* s) { SpeedButton4Click(s); });
    bindClick(SpeedButton5_, [this](QObject* s) { SpeedButton5Click(s); });
    bindClick(SpeedButton6_, [this](QObject* s) { SpeedButton6Click(s); });
}

void TF_Preview::buildMenu() {
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    // Makes an action that calls one of this window's methods, with errors going to the
    // application's error handling. The caller puts it into the menu.
    const auto item = [this](const QString& name, const QString& caption, QKeySequence key,
                             void (TF_Preview::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this,
                forms::guarded([this, handler] { (this->*handler)(); }));
        addAction(a); // short-cuts work anywhere in the window, menu closed
        return a;
    };
    Imprime1_ = item(QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                     QKeySequence(Qt::CTRL | Qt::Key_P), &TF_Preview::Imprime1Click);
    Irparapgina1_ = item(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                         QKeySequence(Qt::CTRL | Qt::Key_G), &TF_Preview::Irparapgina1Click);
    Zoom1_ = item(QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                  QKeySequence(Qt::CTRL | Qt::Key_Z), &TF_Preview::Zoom1Click);
    Sair1_ = item(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape),
                  &TF_Preview::Sair1Click);
    PopupMenu1_->addAction(Imprime1_);
    PopupMenu1_->addSeparator();
    PopupMenu1_->addAction(Irparapgina1_);
    PopupMenu1_->addAction(Zoom1_);
    PopupMenu1_->addSeparator();
    PopupMenu1_->addAction(Sair1_);

    // With this policy a right click emits the signal connected below instead of going to a
    // context menu event handler.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in window coordinates while popup() expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1_->popup(mapToGlobal(pos)); });
}

void TF_Preview::Execute(report::Report* Report) {
    // The report has to be in place first: showing the window focuses the page box, and that
    // produces the pages.
    ppViewer1_->setReport(Report);
    // Adds the maximised state to the flags already set, before the window appears.
    setWindowState(windowState() | Qt::WindowMaximized);
    showModal();
}

void TF_Preview::FormShow() {
    forms::Form::FormShow();
    // Reset before the focus call below, whose enter handler tests it. A window shown again thus
    // produces its pages anew.
    Executed_ = false;
    // The viewer starts in page-width mode already: no zoom change here.
    AdrockComboBox1_->setCurrentIndex(0);
    NumEdit1_->setFocus();
}

void TF_Preview::NumEdit1Enter() {
    // The focus returns to the box often, after a zoom choice, on Ctrl+G or when the find bar
    // closes; without this test each return would produce the pages again.
    if (Executed_)
        return;
    ppViewer1_->producePages();
    // Set after the call, so that if producing the pages throws, the next entry tries again.
    Executed_ = true;
}

void TF_Preview::gotoTypedPage() {
    // The box holds a floating-point value, so it is rounded to the nearest whole page. With page
    // 3 of 12 on screen, typing 99 leaves page 3 there and the box goes back to 3.
    ppViewer1_->gotoPage(int(std::lround(NumEdit1_->value())));
    // Past either end the shown page does not change and no page change is reported: the box
    // must still name the page on screen.
    NumEdit1_->setValue(ppViewer1_->absolutePageNo());
}

void TF_Preview::NumEdit1Exit() {
    // Leaving the box counts as confirming the number, just like Enter.
    gotoTypedPage();
}

// Page Up and Page Down first scroll within the page and turn it only from its edge. Home and End
// go to the edges of the page, or with Ctrl to the first and last page of the report. The arrows
// scroll by one step.
void TF_Preview::NumEdit1KeyDown(int& key, Qt::KeyboardModifiers shift) {
    QScrollArea* box = ppViewer1_->scrollBox();
    QScrollBar* v = box->verticalScrollBar();
    QScrollBar* h = box->horizontalScrollBar();
    // The scroll bar's maximum is its range less the visible height: the bottom of the page.
    const int bottom = v->maximum();
    // The mask drops the keypad flag, so Ctrl+Home on the numeric keypad counts as well, while
    // Ctrl+Shift+Home does not.
    const bool ctrlAlone =
        (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        gotoTypedPage();
        break;
    case Qt::Key_PageUp:
        // With a single step of 20 one press scrolls by 200: from 500 to 300, then to 100. From
        // there the bar stops at 0, its minimum, and the next press turns to the prior page.
        if (v->value() != 0) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            ppViewer1_->priorPage();
            // The maximum is read again here because the prior page may have another height than
            // the one that bottom was taken from. Reading on upwards starts at the page's lower
            // edge.
            v->setValue(v->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // A page that fits the window has a maximum of 0, so each press turns the page at once.
        if (v->value() != bottom) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else {
            ppViewer1_->nextPage();
            // The next page is read from its top.
            v->setValue(0);
        }
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1_->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1_->lastPage();
        else
            v->setValue(v->maximum());
        break;
    case Qt::Key_Up:
        // The scroll bar limits the value to its range, so the arrows stop at the edges and do not
        // turn the page.
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    default:
        break;
    }
    // The key is not consumed: the box still handles it.
}

void TF_Preview::ppViewer1PageChange() {
    // Keeps the box in step with page changes that did not come from typing, such as those of the
    // paging buttons.
    NumEdit1_->setValue(ppViewer1_->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange() {
    L_Status_->setText(ppViewer1_->status());
}

void TF_Preview::AdrockComboBox1Change() {
    // The text is compared, not the index, so new entries can be put in after the first one
    // without changing this code.
    const QString entry = AdrockComboBox1_->currentText();
    if (entry == QStringLiteral("Largura da Página")) {
        ppViewer1_->setZoomMode(report::ReportViewer::ZoomMode::PageWidth);
    } else if (entry == QStringLiteral("Página Inteira")) {
        ppViewer1_->setZoomMode(report::ReportViewer::ZoomMode::WholePage);
    } else if (entry == QStringLiteral("Tamanho Normal")) {
        ppViewer1_->setZoomPercentage(100);
    } else if (entry.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        // "150%" loses its last character and gives 150. An entry that is not a whole number
        // leaves the zoom as it is.
        const int percent = entry.chopped(1).toInt(&ok);
        if (ok)
            ppViewer1_->setZoomPercentage(percent);
    }
    // The list has taken the focus; the paging keys work again once the box has it back.
    NumEdit1_->setFocus();
}

void TF_Preview::B_ImprimeClick(QObject* sender) {
    Q_UNUSED(sender);
    // The viewer prints the report it shows; nothing is prepared here.
    ppViewer1_->print();
}

void TF_Preview::B_SairClick(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Preview::SpeedButton3Click(QObject* sender) {
    Q_UNUSED(sender);
    // The paging buttons do not write the page box themselves: the viewer's pageChanged signal
    // does that.
    ppViewer1_->firstPage();
}

void TF_Preview::SpeedButton4Click(QObject* sender) {
    Q_UNUSED(sender);
    ppViewer1_->priorPage();
}

void TF_Preview::SpeedButton5Click(QObject* sender) {
    Q_UNUSED(sender);
    ppViewer1_->nextPage();
}

void TF_Preview::SpeedButton6Click(QObject* sender) {
    Q_UNUSED(sender);
    ppViewer1_->lastPage();
}

void TF_Preview::Imprime1Click() {
    // Goes through the button so that menu, short-cut and button do the same. click() does nothing
    // while the button is disabled, so disabling it also stops Ctrl+P.
    B_Imprime_->click();
}

void TF_Preview::Irparapgina1Click() {
    // Asks for no number of its own: the user types into the page box and confirms with Enter or
    // by leaving it.
    NumEdit1_->setFocus();
}

void TF_Preview::Zoom1Click() {
    // This takes the focus from the page box, so a number typed there is applied first.
    AdrockComboBox1_->setFocus();
}

void TF_Preview::Sair1Click() {
    // Esc and the menu entry close the window by way of the button, as with printing.
    B_Sair_->click();
}

} // namespace pendrec::framework

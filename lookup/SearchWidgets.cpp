/*
 * Builds the widgets the search dialogs have in common and holds their key handling, as static
 * functions without shared state. Each builder gives its widgets a Qt parent, which owns them, and
 * returns plain pointers for the dialog to connect. The object names are set here too. A tool
 * strip comes first, since buttons and dividers are inserted into the layout it creates; the
 * search row's fields are later read back by filterItem(), which hands them to WrappedQuery.
 */
#include "lookup/SearchWidgets.h"

#include "lookup/WrappedQuery.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

// Two widgets are nested here: the fixed-height white panel, and in it the strip for the buttons
// above the bottom line. The strip is returned, so a caller placing the whole bar in a layout has
// to use its parent widget.
QWidget* SearchWidgets::toolStrip(QWidget* window) {
    auto* panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    panel->setFixedHeight(37);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    // A child widget does not paint its own Window colour unless this is set, and the white would
    // not show.
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(panel);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    // This stretch has to remain the last item: it pushes the buttons to the left, and the insert
    // position of later ones is counted from it.
    row->addStretch(1);
    column->addWidget(strip, 1);
    auto* line = new QFrame(panel);
    line->setObjectName(QStringLiteral("Bevel_Panel"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    return strip;
}

// The strip must come from toolStrip(), as its layout is cast without a check. A picture name
// other than the three below leaves the button without an icon.
QToolButton* SearchWidgets::toolButton(QWidget* strip, const QString& name, const QString& caption,
                                       const QString& hint, const QString& picture) {
    auto* b = new QToolButton(strip);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A click leaves the focus where it was, for instance in the search text.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(65, 30);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(12, 12));
    if (picture == QStringLiteral("ok"))
        b->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    else if (picture == QStringLiteral("cancel"))
        b->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton));
    else if (picture == QStringLiteral("find"))
        b->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    QFont f = b->font();
    f.setPointSize(8);
    f.setBold(true);
    b->setFont(f);
    // Navy while it can be clicked; the disabled caption keeps the style's grey.
    QPalette pal = b->palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    auto* row = static_cast<QHBoxLayout*>(strip->layout());
    // Inserts just before the closing stretch: the first button finds a count of 1 and goes to 0,
    // the second finds 2 and goes to 1, so they stand in the order of the calls.
    row->insertWidget(row->count() - 1, b);
    return b;
}

void SearchWidgets::divider(QWidget* strip) {
    auto* d = new QFrame(strip);
    d->setObjectName(QStringLiteral("ToolButton1"));
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedSize(8, 26);
    auto* row = static_cast<QHBoxLayout*>(strip->layout());
    row->insertWidget(row->count() - 1, d);
}

// The menu becomes the action's parent and owns it. Two items of one dialog may carry the same
// key, as "Return" does in both popup menus; with a window-wide context Qt would find them
// ambiguous and trigger neither.
QAction* SearchWidgets::menuItem(QMenu* menu, const QString& name, const QString& caption,
                                 const QString& shortcut) {
    auto* a = new QAction(caption, menu);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    // The window's key table decides what a key does where the focus is.
    a->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(a);
    return a;
}

SearchWidgets::OkCancelStrip SearchWidgets::okCancelStrip(QWidget* window, QBoxLayout* column) {
    QWidget* strip = toolStrip(window);
    // The parent is the white panel with the bottom line; adding the strip itself would take it
    // out of that panel.
    column->addWidget(strip->parentWidget());
    QToolButton* ok = toolButton(strip, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                                 QStringLiteral("ok"));
    QToolButton* cancela =
        toolButton(strip, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                   QStringLiteral("cancel"));
    return {strip, ok, cancela};
}

QToolButton* SearchWidgets::findButton(QWidget* strip) {
    divider(strip);
    QToolButton* b = toolButton(strip, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                QStringLiteral("Localiza um registro"), QStringLiteral("find"));
    // The dialog has to enable it once there is something to search for.
    b->setEnabled(false);
    return b;
}

SearchWidgets::CaseRadios SearchWidgets::caseRadios(QWidget* panel, bool smallFont) {
    // Radio buttons with the same parent exclude each other, which is what keeps exactly one of
    // the three checked. Another radio button placed directly in this panel would join the group.
    CaseRadios r{new QRadioButton(QStringLiteral("&Maiúsculas"), panel),
                 new QRadioButton(QStringLiteral("Mi&núsculas"), panel),
                 new QRadioButton(QStringLiteral("&Idêntico"), panel)};
    r.upper->setObjectName(QStringLiteral("RadioMaiuscula"));
    r.lower->setObjectName(QStringLiteral("RadioMinuscula"));
    r.exact->setObjectName(QStringLiteral("RadioIdentico"));
    r.upper->setChecked(true);
    if (smallFont)
        for (QRadioButton* b : {r.upper, r.lower, r.exact}) {
            QFont f = b->font();
            f.setPointSize(7);
            b->setFont(f);
        }
    return r;
}

SearchWidgets::SearchRow SearchWidgets::searchRow(QWidget* window, int fieldsMinimumWidth) {
    SearchRow r{};
    r.panel = new QWidget(window);
    r.panel->setObjectName(QStringLiteral("Panel1"));
    r.panel->setFixedHeight(54);
    r.row = new QHBoxLayout(r.panel);
    r.row->setContentsMargins(6, 2, 6, 2);
    // A reference into the result, so the widgets set below are returned with it.
    SearchFields& f = r.search;
    // Left empty here; the dialog fills in the column names.
    f.fields = new QComboBox(r.panel);
    f.fields->setObjectName(QStringLiteral("ComboBox1"));
    f.fields->setMinimumWidth(fieldsMinimumWidth);
    f.operators = new QComboBox(r.panel);
    f.operators->setObjectName(QStringLiteral("ComboBox2"));
    // These captions are also data: filterItem() passes the chosen one on as the comparison, so a
    // changed or translated text has to be matched in WrappedQuery.
    f.operators->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                           QStringLiteral("Contendo"), QStringLiteral("="), QStringLiteral("<"),
                           QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                           QStringLiteral("<>")});
    f.text = new QLineEdit(r.panel);
    f.text->setObjectName(QStringLiteral("Word_Search"));
    auto* radios = new QVBoxLayout();
    radios->setSpacing(0);
    f.cases = caseRadios(r.panel, true);
    for (QRadioButton* b : {f.cases.upper, f.cases.lower, f.cases.exact})
        radios->addWidget(b);
    r.row->addWidget(f.fields);
    r.row->addWidget(f.operators);
    r.row->addWidget(f.text, 1);
    r.row->addLayout(radios);
    return r;
}

// Reads the widgets at the moment of the call, so it gives the current input each time. When
// neither the upper nor the lower button is checked, the value is passed on as typed.
QString SearchWidgets::SearchFields::filterItem() const {
    const auto mode = cases.upper->isChecked()   ? WrappedQuery::CaseMode::Upper
                      : cases.lower->isChecked() ? WrappedQuery::CaseMode::Lower
                                                 : WrappedQuery::CaseMode::AsTyped;
    return WrappedQuery::filterItem(fields->currentText(), mode, operators->currentText(),
                                    text->text());
}

void SearchWidgets::selectEntry(QComboBox* box, int position) {
    // With three entries, position 1 selects index 0 and 3 selects index 2, while 0 or 4 gives -1,
    // which clears the selection. In an empty box every position clears it.
    box->setCurrentIndex(position >= 1 && position <= box->count() ? position - 1 : -1);
}

SearchWidgets::GridMenu SearchWidgets::gridMenu(QWidget* window, const QString& findCaption) {
    GridMenu m{};
    m.menu = new QMenu(window);
    m.menu->setObjectName(QStringLiteral("PopupMenu1"));
    m.find = menuItem(m.menu, QStringLiteral("Pesquisar1"), findCaption, QStringLiteral("F3"));
    m.menu->addSeparator();
    m.ok = menuItem(m.menu, QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Return"));
    m.cancela = menuItem(m.menu, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                         QStringLiteral("Esc"));
    return m;
}

// All four actions must be set, since calling an empty std::function throws. Shift is not tested,
// so Shift+Enter acts as Enter does.
void SearchWidgets::dialogKey(int& key, Qt::KeyboardModifiers shift, bool inSearch,
                              bool findEnabled, const KeyActions& act) {
    if (shift & (Qt::ControlModifier | Qt::AltModifier))
        return;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is cleared before the action runs, so it stays consumed even when the action
        // leaves by an exception.
        key = 0;
        (inSearch ? act.search : act.ok)();
        break;
    case Qt::Key_F3:
        key = 0;
        // A disabled find still consumes F3; the key just does nothing.
        if (findEnabled)
            act.find();
        break;
    case Qt::Key_Escape:
        key = 0;
        act.cancel();
        break;
    default:
        break;
    }
}

} // namespace pendrec::lookup

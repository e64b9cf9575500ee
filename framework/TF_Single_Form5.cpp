/*
 * Gives a window one way out and lets Enter walk through its fields. Escape and the context-menu
 * item both trigger Sair1, which clicks B_Sair, whose default handler closes the window.
 * FormKeyPress handles Enter according to the kind of control that has the focus.
 */
#include "framework/TF_Single_Form5.h"

#include "framework/ButtonClicks.h"
#include "framework/GridKeys.h"
#include "framework/ToolBar.h"
#include "platform/forms/Guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace pendrec::framework {

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, with the system menu and the minimise icon.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setKeyPreview(true);

    B_Sair_ = makeToolButton(ToolBar1(), QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a tela"), QSize(65, 26));
    Panel_ToolBar()->addButton(B_Sair_);
    bindClick(B_Sair_, [this](QObject* s) { B_SairClick(s); });

    PopupMenu3_ = new QMenu(this);
    PopupMenu3_->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1_ = new QAction(QStringLiteral("&Sair"), this);
    Sair1_->setObjectName(QStringLiteral("Sair1"));
    Sair1_->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1_->setShortcutContext(Qt::WindowShortcut);
    connect(Sair1_, &QAction::triggered, this, forms::guarded([this] { Sair1Click(); }));
    PopupMenu3_->addAction(Sair1_);
    addAction(Sair1_); // the short-cut works with the menu closed
    // Qt emits customContextMenuRequested only under this policy; it passes a position inside the
    // widget, which popup needs in screen coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3_->popup(mapToGlobal(pos)); });
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate() {
    TF_Global_Form5::FormCreate();
}

void TF_Single_Form5::FormShow() {
    TF_Global_Form5::FormShow();
}

void TF_Single_Form5::FormDestroy() {
    TF_Global_Form5::FormDestroy();
}

void TF_Single_Form5::B_SairClick(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Single_Form5::Sair1Click() {
    // A disabled button ignores click(), so disabling B_Sair also stops Escape and the menu item
    // from closing the window.
    B_Sair_->click();
}

void TF_Single_Form5::FormKeyPress(QChar& key) {
    TF_Global_Form5::FormKeyPress(key);
    // The base sees the key first and may change it through the reference; a key it has cleared no
    // longer equals 13 and stops here.
    if (key != QChar(13))
        return;
    QWidget* focused = QApplication::focusWidget();
    // With the application's focus elsewhere or nowhere, the window's own record of its focused
    // child decides. That may be null too; the casts then fail and Enter moves on.
    if (!focused || focused->window() != this)
        focused = focusWidget();
    // Enter is the component suite grid's own key here, as in a multi-line box.
    if (isComponentSuiteGrid(focused) || qobject_cast<QPlainTextEdit*>(focused) ||
        qobject_cast<QTextEdit*>(focused))
        return;
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        moveToNextColumn(grid); // the grid still gets the Enter
        return;
    }
    // Clearing the key marks Enter as used up, unlike in the grid branch above.
    key = QChar();
    selectNext(true);
}

} // namespace pendrec::framework

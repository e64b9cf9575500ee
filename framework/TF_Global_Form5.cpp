/*
 * Builds the empty shell of a window: a tool bar panel at the top and a thin separator below it,
 * both made in the constructor. The separator's width follows the window in resizeEvent(), and the
 * first show centres the window unless the caller has placed it.
 */
#include "framework/TF_Global_Form5.h"

#include "framework/ScreenCentre.h"
#include "framework/ToolBar.h"

#include <QFrame>
#include <QResizeEvent>
#include <QShowEvent>

namespace pendrec::framework {

namespace {

constexpr int kToolBarHeight = 37;
constexpr int kSeparatorHeight = 5;

} // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : forms::Form(owner) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setCaption(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    Panel_ToolBar_ =
        new ToolBarPanel(this, QStringLiteral("Panel_ToolBar"), {kToolBarHeight, 5, 30, 3});
    // The gap between the tool bar and the window's contents.
    Panel_Separator_1_ = new QWidget(this);
    Panel_Separator_1_->setObjectName(QStringLiteral("Panel_Separator_1"));
    // Starts where the tool bar ends, so the contents begin at 37 + 5 = 42.
    Panel_Separator_1_->setGeometry(0, kToolBarHeight, width(), kSeparatorHeight);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QWidget* TF_Global_Form5::Panel_TopToolBar() const {
    return Panel_ToolBar_->topStrip();
}
QWidget* TF_Global_Form5::ToolBar1() const {
    return Panel_ToolBar_->toolBar();
}
QFrame* TF_Global_Form5::Bevel_Panel() const {
    return Panel_ToolBar_->bevel();
}

void TF_Global_Form5::resizeEvent(QResizeEvent* e) {
    forms::Form::resizeEvent(e);
    // The separator is in no layout, so its width has to be set by hand.
    Panel_Separator_1_->setGeometry(0, kToolBarHeight, e->size().width(), kSeparatorHeight);
}

void TF_Global_Form5::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Together with placed_ this keeps the window where the user moved it when it is shown
    // again.
    if (!placed_ && !e->spontaneous()) {
        placed_ = true;
        if (!testAttribute(Qt::WA_Moved)) // a position set by the caller stays
            centreOnScreen(this);
    }
    forms::Form::showEvent(e);
}

} // namespace pendrec::framework

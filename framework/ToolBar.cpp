#include "framework/ToolBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QToolButton>

namespace pendrec::framework {

namespace {

void paintWhite(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A caption under its picture gets only the height the picture leaves, which the style uses to
// clip the text: in a button just tall enough for the letters, the Alt-key underline under them
// was cut away. The caption may draw past that box inside its button.
class CaptionStyle : public QProxyStyle {
public:
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text, QPalette::ColorRole role) const override {
        QProxyStyle::drawItemText(painter, rect, flags | Qt::TextDontClip, palette, enabled, text,
                                  role);
    }
};

} // namespace

ToolBarPanel::ToolBarPanel(QWidget* window, const QString& name, Metrics metrics)
    : QWidget(window), metrics_(metrics) {
    setObjectName(name);
    paintWhite(this);

    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("Panel_TopToolBar"));
    paintWhite(strip_);
    strip_->setVisible(metrics_.strip > 0);

    toolBar_ = new QWidget(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    row_ = new QHBoxLayout(toolBar_);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addStretch(1);

    bevel_ = new QFrame(this);
    bevel_->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel_->setFrameShape(QFrame::HLine);
    bevel_->setFrameShadow(QFrame::Sunken);

    if (window)
        window->installEventFilter(this);
    setGeometry(0, 0, window ? window->width() : 0, metrics_.height);
}

void ToolBarPanel::addButton(QWidget* button) {
    button->setParent(toolBar_);
    row_->insertWidget(row_->count() - 1, button, 0, Qt::AlignVCenter);
}

void ToolBarPanel::addWidget(QWidget* widget) {
    addButton(widget);
}

bool ToolBarPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parent() && e->type() == QEvent::Resize)
        setGeometry(0, 0, static_cast<QResizeEvent*>(e)->size().width(), metrics_.height);
    return QWidget::eventFilter(watched, e);
}

void ToolBarPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int w = width();
    strip_->setGeometry(0, 0, w, metrics_.strip);
    toolBar_->setGeometry(0, metrics_.strip, w, metrics_.toolBar);
    // The bottom line is drawn over the last pixels of the panel.
    bevel_->setGeometry(0, metrics_.height - metrics_.bevel, w, metrics_.bevel);
    bevel_->raise();
}

QToolButton* makeToolButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, QSize size) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(size);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The button owns its style; a widget keeps its style through a guarded pointer, so the
    // order in which the two go does not matter.
    auto* style = new CaptionStyle;
    style->setParent(b);
    b->setStyle(style);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setBold(true);
    b->setFont(f);
    // Navy while it can be clicked; the disabled caption keeps the style's grey.
    QPalette pal = b->palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    return b;
}

QWidget* makeDivider(QWidget* parent, const QString& name, int height) {
    auto* d = new QFrame(parent);
    d->setObjectName(name);
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedSize(8, height);
    return d;
}

} // namespace pendrec::framework

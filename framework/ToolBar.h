#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QToolButton;

namespace pendrec::framework {

// The white tool bar panel that sits at the top of the library's windows and follows their
// width: a strip at its top (Panel_TopToolBar), the button row (ToolBar1) and a line at its
// bottom (Bevel_Panel). Buttons are added left to right.
class ToolBarPanel : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        int height = 37;
        int strip = 5;
        int toolBar = 30;
        int bevel = 3;
    };
    ToolBarPanel(QWidget* window, const QString& name, Metrics metrics);

    QWidget* topStrip() const { return strip_; }
    QWidget* toolBar() const { return toolBar_; }
    QFrame* bevel() const { return bevel_; }

    void addButton(QWidget* button);
    // Adds a widget after the buttons (the preview's paging and zoom groups).
    void addWidget(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Metrics metrics_;
    QWidget* strip_;
    QWidget* toolBar_;
    QHBoxLayout* row_;
    QFrame* bevel_;
};

// A flat tool bar button with its caption in bold navy, the hint as tool tip. It never takes
// the focus: clicking it leaves the focused control where it is.
QToolButton* makeToolButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, QSize size);

// The narrow separator between groups of buttons.
QWidget* makeDivider(QWidget* parent, const QString& name, int height);

} // namespace pendrec::framework

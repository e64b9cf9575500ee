#pragma once

#include <QLineEdit>
#include <functional>

namespace pendrec::framework {

// Single-line edit box for numbers (code fields, page numbers). The number lives in the text:
// value() always reads it back. While focused the box shows the plain fixed text with the
// caret; otherwise it paints the number itself in the display format (thousands grouped when
// showSeparator()). Keys that cannot form a number are refused with a beep, the decimal part
// is kept to decimals() places while typing, and an optional range is checked when the focus
// leaves: a failed check keeps the focus and the exit handler does not run.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    double value() const;
    void setValue(double v);

    int decimals() const { return decimals_; }
    void setDecimals(int n); // rewrites the text even when n does not change

    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool on);

    // Horizontal alignment only (left, right or centre); the text sits at the top of the box.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);

    // A range is in force when either bound is not 0; both bounds are inclusive.
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setMinValue(double v) { minValue_ = v; }
    void setMaxValue(double v) { maxValue_ = v; }

    // Event handlers of the windows. Enter and exit handlers may throw: the error goes to the
    // application's error handling, or to the window that is taking the focus away.
    // The key-down handler sees every key first and consumes it by setting it to 0; the
    // key-press handler sees the key as a character and may change it or cancel it (QChar()).
    void setOnEnter(std::function<void()> h) { onEnter_ = std::move(h); }
    void setOnExit(std::function<void()> h) { onExit_ = std::move(h); }
    void setOnKeyDown(std::function<void(int& key, Qt::KeyboardModifiers)> h) {
        onKeyDown_ = std::move(h);
    }
    void setOnKeyPress(std::function<void(QChar& key)> h) { onKeyPress_ = std::move(h); }
    // Called instead of the beep when the range check fails.
    void setOnOutOfRange(std::function<void(TNumEdit*)> h) { onOutOfRange_ = std::move(h); }

    // "1.234,56" -> 1234.56 with "," as decimal separator: digits and the first decimal
    // separator count, everything else is skipped; a leading "-" negates.
    static double ParseNumberText(const QString& text);

    // The text as painted when not focused.
    QString displayString() const;
    // The text the box holds after the program sets it.
    QString fixedString(double v) const;

    // Where the unfocused painting puts the text, in widget coordinates.
    struct PaintGeometry {
        QRect clientRect; // inside the frame
        int marginX = 0;
        int marginY = 0;
        int textLeft = 0; // left edge of the text
        int textTop = 0;
    };
    PaintGeometry paintGeometry() const;

signals:
    // After the enter/exit handlers; for observers that never fail.
    void entered();
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Key steps, each on the character of the key (QChar() = no key, cancelled).
    void FilterKey(QChar& key);
    void ToggleSign(QChar& key);
    void HandleDecimalSeparator(QChar& key);
    void LimitDecimals(QChar& key);
    // Margins (x, y) of the painted text inside the client rectangle.
    QPoint ComputeTextMargins() const;

    virtual void doEnter();
    virtual void doExit();
    // Refused keys and failed range checks sound the system beep.
    virtual void beep();

    bool event(QEvent* event) override;

private:
    bool rangeCheckPasses() const;
    void reject(QChar& key);
    int selStart() const;
    int selLength() const;
    bool selectionCoversText() const;
    void deliver(QChar key, QKeyEvent* original);
    bool fitsVisibleWidth(const QString& text) const;
    // Pasted or dropped text goes through the key steps character by character, as if typed;
    // when the result would not fit the visible width, nothing is pasted.
    void pasteText(const QString& text);
    QRect clientRect() const;

    Qt::Alignment alignment_ = Qt::AlignRight;
    int decimals_ = 2;
    double maxValue_ = 0;
    double minValue_ = 0;
    bool showSeparator_ = true;
    bool focusedByMouse_ = false;
    bool entered_ = false; // between a focus enter and the exit that lets the focus go
    std::function<void()> onEnter_;
    std::function<void()> onExit_;
    std::function<void(int&, Qt::KeyboardModifiers)> onKeyDown_;
    std::function<void(QChar&)> onKeyPress_;
    std::function<void(TNumEdit*)> onOutOfRange_;
};

} // namespace pendrec::framework

#include "framework/TNumEdit.h"

#include "framework/FocusExit.h"
#include "platform/forms/Guard.h"
#include "platform/variant/FormatSettings.h"
#include "platform/variant/Variant.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace pendrec::framework {

namespace {

constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;

// QLineEdit keeps this many pixels between its contents rectangle and the text.
constexpr int kLineEditHorizontalMargin = 2;

QChar decimalSeparator() {
    return FormatSettings::process().decimalSeparator;
}

// The character a key press types, as the edit box's key-press step sees it: control
// characters for Ctrl+letter, Backspace, Enter and Escape; no character for keys that only
// move or edit (arrows, Delete, Home, function keys).
QChar typedCharacter(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Backspace:
        return QChar(kBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(kEnter);
    case Qt::Key_Escape:
        return QChar(kEscape);
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    if (mods & Qt::ControlModifier) {
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return QChar(char16_t(e->key() - Qt::Key_A + 1));
        return QChar();
    }
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).isPrint())
        return t.at(0);
    return QChar();
}

Qt::Alignment horizontalPart(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(alignment_ | Qt::AlignTop);
}

TNumEdit::~TNumEdit() = default;

double TNumEdit::ParseNumberText(const QString& text) {
    const QChar dec = decimalSeparator();
    QString acc = QStringLiteral("0");
    bool hasSeparator = false;
    for (QChar c : text) {
        if (isDigit(c)) {
            acc += c;
        } else if (c == dec && !hasSeparator) {
            acc += c;
            hasSeparator = true;
        }
    }
    QString plain = acc;
    plain.replace(dec, QLatin1Char('.'));
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    double v = plain.toDouble();
    if (acc != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

double TNumEdit::value() const {
    const QString t = text();
    if (t == objectName())
        return 0;
    return ParseNumberText(t);
}

QString TNumEdit::fixedString(double v) const {
    return formatFloat(v, decimals_, false);
}

QString TNumEdit::displayString() const {
    return formatFloat(value(), decimals_, showSeparator_);
}

void TNumEdit::setValue(double v) {
    setText(fixedString(v));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int n) {
    decimals_ = std::clamp(n, 0, 255);
    setText(fixedString(value()));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on) {
    if (on == showSeparator_)
        return;
    showSeparator_ = on;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment a) {
    const Qt::Alignment h = horizontalPart(a);
    if (h == alignment_)
        return;
    alignment_ = h;
    QLineEdit::setAlignment(h | Qt::AlignTop);
    if (hasFocus())
        selectAll();
    update();
}

bool TNumEdit::rangeCheckPasses() const {
    if (minValue_ == 0 && maxValue_ == 0)
        return true;
    const double v = value();
    return minValue_ <= v && v <= maxValue_;
}

void TNumEdit::beep() {
    QApplication::beep();
}

void TNumEdit::reject(QChar& key) {
    beep();
    key = QChar();
}

int TNumEdit::selStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TNumEdit::selLength() const {
    return hasSelectedText() ? int(selectedText().size()) : 0;
}

bool TNumEdit::selectionCoversText() const {
    return selLength() == text().size();
}

// --- keys -------------------------------------------------------------------------------------

bool TNumEdit::event(QEvent* e) {
    // The windows' menu short-cuts (Ctrl+Z, Ctrl+P...) come before the keys of the box.
    if (e->type() == QEvent::ShortcutOverride) {
        e->ignore();
        return false;
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    if (onKeyDown_) {
        int key = e->key();
        const bool ok = forms::runGuarded([&] { onKeyDown_(key, e->modifiers()); });
        if (!ok || key == 0) {
            e->accept();
            return;
        }
    }

    QChar key = typedCharacter(e);
    // Alt (or Meta) with a letter or digit is a window short-cut, never typing: QLineEdit would
    // insert the character past the key filter.
    if (key.isNull() && (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) &&
        !e->text().isEmpty() && e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    // Shift+Insert pastes like Ctrl+V, through the key steps.
    if (key.isNull() && e->matches(QKeySequence::Paste)) {
        e->accept();
        pasteText(QApplication::clipboard()->text());
        return;
    }
    // A read-only box keeps its text: the sign and separator steps must not rewrite it.
    if (key.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    if (onKeyPress_ && !forms::runGuarded([&] { onKeyPress_(key); }))
        return;

    if (!key.isNull())
        FilterKey(key);
    if (key == QLatin1Char('-'))
        ToggleSign(key);
    if (!key.isNull() && key == decimalSeparator())
        HandleDecimalSeparator(key);
    if (!key.isNull())
        LimitDecimals(key);
    deliver(key, e);
}

void TNumEdit::FilterKey(QChar& key) {
    const QChar dec = decimalSeparator();
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = dec;

    const char16_t c = key.unicode();
    const bool allowed = c == kCtrlC || c == kBackspace || c == kCtrlV || c == kCtrlX ||
                         key == QLatin1Char(',') || key == QLatin1Char('-') ||
                         key == QLatin1Char('.') || isDigit(key);
    if (!allowed) {
        reject(key);
        return;
    }
    // Nothing may be typed in front of the sign.
    if (value() < 0 && selStart() == 0 && selLength() == 0 && key != QLatin1Char('-')) {
        reject(key);
        return;
    }
    if (key == dec && decimals_ == 0)
        reject(key);
}

void TNumEdit::ToggleSign(QChar& key) {
    if (selectionCoversText())
        return; // typed normally: the "-" replaces the selection
    const int pos = selStart();
    const QString old = text();
    const double v = value();
    QString t = old;
    if (v > 0)
        t.prepend(QLatin1Char('-'));
    else if (v < 0)
        t.remove(0, 1);
    if (t != old)
        setText(t);
    setCursorPosition(std::clamp(pos + int(t.size() - old.size()), 0, int(t.size())));
    key = QChar();
}

void TNumEdit::HandleDecimalSeparator(QChar& key) {
    const QString t = text();
    const int sep = t.indexOf(decimalSeparator());
    if (sep >= 0 && !selectionCoversText()) {
        deselect();
        setCursorPosition(sep + 1);
        key = QChar();
        return;
    }
    if (!selectionCoversText() && selStart() + decimals_ < t.size()) {
        // At most `decimals` characters may follow the separator about to be typed.
        const int pos = selStart();
        setText(t.left(pos + decimals_));
        setCursorPosition(pos);
    }
}

void TNumEdit::LimitDecimals(QChar& key) {
    // Keys that never lengthen the text need no room in the decimal part.
    const char16_t c = key.unicode();
    if (c == kBackspace || c == kCtrlC || c == kCtrlX)
        return;
    const QString t = text();
    const int sep = t.indexOf(decimalSeparator());
    if (sep < 0 || hasSelectedText())
        return;
    const int caret = cursorPosition();
    if (caret < sep + 1 || t.size() - (sep + 1) < decimals_)
        return;
    if (caret < t.size()) {
        // A digit typed into a full decimal part pushes the last digit out.
        setText(t.left(t.size() - 1));
        setCursorPosition(caret);
    } else {
        reject(key);
    }
}

bool TNumEdit::fitsVisibleWidth(const QString& s) const {
    const QMargins m = textMargins();
    const int available =
        clientRect().width() - m.left() - m.right() - 2 * kLineEditHorizontalMargin;
    return fontMetrics().horizontalAdvance(s) <= available;
}

void TNumEdit::deliver(QChar key, QKeyEvent* original) {
    Q_UNUSED(original);
    if (key.isNull())
        return;
    switch (key.unicode()) {
    case kCtrlC:
        copy();
        return;
    case kCtrlV:
        if (!isReadOnly())
            pasteText(QApplication::clipboard()->text());
        return;
    case kCtrlX:
        if (!isReadOnly())
            cut();
        return;
    case kBackspace:
        if (!isReadOnly())
            backspace();
        return;
    default:
        break;
    }
    if (isReadOnly() || !key.isPrint())
        return;
    const QString t = text();
    const int start = selStart();
    const QString after = t.left(start) + key + t.mid(start + selLength());
    // The box does not scroll: nothing can be typed beyond its visible width.
    if (!fitsVisibleWidth(after)) {
        beep();
        return;
    }
    insert(QString(key));
}

void TNumEdit::pasteText(const QString& pasted) {
    if (isReadOnly() || pasted.isEmpty())
        return;
    const QString before = text();
    const int caret = cursorPosition();
    const int selFrom = hasSelectedText() ? selectionStart() : -1;
    const int selLen = selLength();
    for (QChar c : pasted) {
        if (!c.isPrint())
            continue;
        QChar key = c;
        if (onKeyPress_ && !forms::runGuarded([&] { onKeyPress_(key); }))
            continue;
        if (!key.isNull())
            FilterKey(key);
        if (key == QLatin1Char('-'))
            ToggleSign(key);
        if (!key.isNull() && key == decimalSeparator())
            HandleDecimalSeparator(key);
        if (!key.isNull())
            LimitDecimals(key);
        if (key.isNull() || !key.isPrint())
            continue;
        const QString t = text();
        const int start = selStart();
        if (!fitsVisibleWidth(t.left(start) + key + t.mid(start + selLength()))) {
            setText(before);
            if (selFrom >= 0)
                setSelection(selFrom, selLen);
            else
                setCursorPosition(caret);
            beep();
            return;
        }
        insert(QString(key));
    }
}

// --- focus and mouse --------------------------------------------------------------------------

// The paste paths QLineEdit offers besides the keys: the context menu's entry, the X11
// selection on the middle button, and drops. Each goes through pasteText.
void TNumEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        disconnect(pasteAction, &QAction::triggered, nullptr, nullptr);
        connect(pasteAction, &QAction::triggered, this,
                [this] { pasteText(QApplication::clipboard()->text()); });
    }
    menu->popup(e->globalPos());
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        e->accept();
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TNumEdit::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    pasteText(e->mimeData()->text());
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    // Coming back to an active window, or closing a popup, is no enter: the box never left.
    const bool enter = !entered_;
    if (enter)
        setText(fixedString(value()));
    QLineEdit::focusInEvent(e);
    if (!enter)
        return;
    entered_ = true;
    focusedByMouse_ = e->reason() == Qt::MouseFocusReason;
    doEnter();
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    focusedByMouse_ = false;
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason ||
        !entered_) {
        update();
        return;
    }
    if (!rangeCheckPasses()) {
        if (onOutOfRange_)
            runFocusHandler([this] { onOutOfRange_(this); });
        else
            beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    entered_ = false;
    update();
    doExit();
}

void TNumEdit::hideEvent(QHideEvent* e) {
    QLineEdit::hideEvent(e);
    // A window closed with the box focused leaves it without an exit; showing the window again
    // enters the box anew. (Minimising hides spontaneously and is no leave.)
    if (!e->spontaneous())
        entered_ = false;
}

void TNumEdit::doEnter() {
    runFocusHandler(onEnter_);
    emit entered();
}

void TNumEdit::doExit() {
    runFocusHandler(onExit_);
    emit exited();
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    // Qt has already focused the box by the time the press arrives; a press that brought the
    // focus selects the whole number, a later one places the caret.
    const bool selectAfter = focusedByMouse_ && e->button() == Qt::LeftButton;
    focusedByMouse_ = false;
    QLineEdit::mousePressEvent(e);
    if (selectAfter)
        selectAll();
}

// --- painting ---------------------------------------------------------------------------------

QRect TNumEdit::clientRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
}

QPoint TNumEdit::ComputeTextMargins() const {
    // b: 1 inside the sunken frame, 0 without a border.
    const int b = hasFrame() ? 1 : 0;
    const int nativeLeft = textMargins().left() + kLineEditHorizontalMargin;
    return QPoint(nativeLeft + b, b);
}

TNumEdit::PaintGeometry TNumEdit::paintGeometry() const {
    PaintGeometry g;
    g.clientRect = clientRect();
    const QPoint m = ComputeTextMargins();
    g.marginX = m.x();
    g.marginY = m.y();
    const int w = fontMetrics().horizontalAdvance(displayString());
    // Positions in client coordinates (origin inside the frame), as the box measures them.
    const int right = g.clientRect.width();
    int left = 0;
    if (alignment_ == Qt::AlignRight)
        left = right - w - g.marginX - 1;
    else if (alignment_ == Qt::AlignHCenter)
        left = (0 + right - w) / 2;
    else
        left = g.marginX;
    g.textLeft = g.clientRect.left() + left;
    // Centred in the height as the edit box centres its text while focused, so the number
    // neither jumps on entering nor sits above the caption beside the box.
    const int centred = (g.clientRect.height() - fontMetrics().height() + 1) / 2;
    g.textTop = g.clientRect.top() + std::max(g.marginY, centred);
    return g;
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

    const PaintGeometry g = paintGeometry();
    const QFontMetrics fm(font());
    p.setClipRect(g.clientRect);
    p.fillRect(g.clientRect, palette().color(QPalette::Base));
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::Text)
                         : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(QPoint(g.textLeft, g.textTop + fm.ascent()), displayString());
}

} // namespace pendrec::framework

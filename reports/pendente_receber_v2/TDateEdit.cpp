/*
 * Keeps an optional date as masked text and works out its meaning afresh from that text each time.
 * The static read sorts a text into empty, date, incomplete or impossible, and date, dateText,
 * holdsInvalidDate and the refusal message all rest on it. The calendar popup writes its choice
 * back through setDate. Leaving the box either refuses a bad text or rewrites a valid one in full,
 * so that what is shown matches dateText.
 */
#include "reports/pendente_receber_v2/TDateEdit.h"

#include "framework/FocusExit.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/QtTranslations.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using pendrec::DateTime;

namespace pendrec::pendentes {

namespace {

// The right text margin comes to 2 * 16 + 2 = 34 pixels, exactly where placeButtons puts the left
// edge of the clear button.
constexpr int kLarguraBotao = 16;
// Text margin for the buttons: both, and the 2 pixels they keep from the box's edge.
constexpr int kMargemBotoes = 2 * kLarguraBotao + 2;
const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Blanks show as spaces, so an empty box reads "  /  /    " like the printed caption.
    setInputMask(QStringLiteral("99/99/9999; "));
    // Buttons of our own inside the box: the standard line-edit actions take more room.
    auto botao = [this](const QString& nome, const QString& dica) {
        auto* b = new QToolButton(this);
        b->setObjectName(nome);
        b->setToolTip(dica);
        b->setAutoRaise(true);
        // Without focus of its own a button can be clicked while a half-typed date is in the box,
        // and focusOutEvent does not refuse that date first.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->hide();
        return b;
    };
    clearButton_ = botao(QStringLiteral("btnLimpar"), QStringLiteral("Limpar a data"));
    clearButton_->setText(QStringLiteral("×"));
    calendarButton_ =
        botao(QStringLiteral("btnCalendario"), QStringLiteral("Escolher no calendário (Alt+↓)"));
    calendarButton_->setArrowType(Qt::DownArrow);
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        if (!isReadOnly())
            clearDate();
    });
    connect(calendarButton_, &QToolButton::clicked, this, [this] { showCalendar(); });
}

// Sorts a text without changing the box. The tests run from coarse to fine: "15/03/" and
// "15/03/202" are Incomplete, "31/02/2026" is Impossible because QDate rejects it.
TDateEdit::Reading TDateEdit::read(const QString& text, QDate* date) {
    const QStringList parts = text.split(QLatin1Char('/'));
    // A text with no digit counts as Empty before its parts are counted, so the bare separators of
    // the mask and a null string give the same answer.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return Reading::Empty;
    if (parts.size() != 3)
        return Reading::Incomplete;
    const QString day = parts[0].trimmed(), month = parts[1].trimmed(), year = parts[2].trimmed();
    // The mask takes digits only, but a blank may sit inside a part ("1 /03/2026").
    auto whole = [](const QString& p) {
        return !p.isEmpty() && std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!whole(day) || !whole(month) || !whole(year) || (year.size() != 2 && year.size() != 4))
        return Reading::Incomplete;
    // Two digits are added to 2000, so "26" gives 2026; four digits stand as typed.
    const int y = year.size() == 2 ? 2000 + year.toInt() : year.toInt();
    const QDate d(y, month.toInt(), day.toInt());
    if (!d.isValid())
        return Reading::Impossible;
    // The output is written for a valid date alone; on the other readings the caller's variable
    // keeps its value.
    if (date)
        *date = d;
    return Reading::Date;
}

// Reads displayText because text() drops the mask's blanks: "15/03/2  6" would become "15/03/26"
// and pass for a date in 2026.
std::optional<DateTime> TDateEdit::date() const {
    QDate d;
    if (read(displayText(), &d) != Reading::Date)
        return std::nullopt;
    return DateTime::fromQDate(d);
}

void TDateEdit::setDate(DateTime date) {
    setText(date.dateOnly().date().toString(kFormato));
}

void TDateEdit::clearDate() {
    clear();
}

QString TDateEdit::dateText() const {
    const auto d = date();
    return d ? d->date().toString(kFormato) : QString();
}

bool TDateEdit::holdsInvalidDate() const {
    const Reading r = read(displayText());
    return r == Reading::Incomplete || r == Reading::Impossible;
}

void TDateEdit::setEditable(bool on) {
    setReadOnly(!on);
    QPalette p = palette();
    // The read-only colour is taken from the Active group, and setColor without a group applies it
    // to every state of the box.
    p.setColor(QPalette::Base,
               on ? QColor(Qt::white) : p.color(QPalette::Active, QPalette::Button));
    setPalette(p);
}

// The margin keeps typed text from running under the buttons, and updateGeometry is needed because
// sizeHint counts them.
void TDateEdit::setShowButtons(bool on) {
    clearButton_->setVisible(on);
    calendarButton_->setVisible(on);
    setTextMargins(0, 0, on ? kMargemBotoes : 0, 0);
    placeButtons();
    updateGeometry();
}

QSize TDateEdit::sizeHint() const {
    // The whole date, the frame and the buttons shown.
    const QSize base = QLineEdit::sizeHint();
    const int texto = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 "));
    const int moldura = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    // isVisibleTo also answers for a box not yet on screen, so the width is right while a window
    // is still being built.
    const int botoes = clearButton_->isVisibleTo(this) ? kMargemBotoes : 0;
    return {texto + moldura + botoes, base.height()};
}

// The popup deletes itself on closing and takes the calendar with it; the destroyed handler then
// sets calendar_ back to null so calendar() does not return a dead pointer.
void TDateEdit::showCalendar() {
    if (isReadOnly())
        return;
    auto* janela = new QWidget(this, Qt::Popup);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setObjectName(QStringLiteral("popCalendario"));
    auto* layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    calendar_ = new QCalendarWidget(janela);
    calendar_->setObjectName(QStringLiteral("calendario"));
    calendar_->setGridVisible(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and day names in the window's language.
    calendar_->setLocale(
        forms::QtTranslations::localeOf(forms::LanguageDispatcher::main().activeLanguage()));
    const auto atual = date();
    // The first source that has a date wins: the box, then the today_ function if one was set,
    // then the local clock.
    calendar_->setSelectedDate(atual    ? atual->date()
                               : today_ ? today_().date()
                                        : DateTime::now().date());
    layout->addWidget(calendar_);
    // A click or Enter on a day takes it; Esc or a click outside leaves the box as it was.
    connect(calendar_, &QCalendarWidget::activated, this, [this, janela](QDate d) {
        setDate(DateTime::fromQDate(d));
        janela->close();
        setFocus(Qt::PopupFocusReason);
    });
    connect(calendar_, &QCalendarWidget::clicked, this, [this, janela](QDate d) {
        setDate(DateTime::fromQDate(d));
        janela->close();
        setFocus(Qt::PopupFocusReason);
    });
    connect(janela, &QObject::destroyed, this, [this] { calendar_ = nullptr; });
    janela->adjustSize();
    janela->move(mapToGlobal(QPoint(0, height())));
    janela->show();
    calendar_->setFocus();
}

// F4 counts only without Shift, Ctrl, Alt or Meta, so Alt+F4 still goes on to close the window.
// The keypad flag is ignored.
void TDateEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
        (event->key() == Qt::Key_F4 && !(event->modifiers() & ~Qt::KeypadModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening the calendar is no leaving.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A read-only box is not refused, since the user could not correct it. A valid date is
    // rewritten when its text differs from dateText: "15/03/26" becomes "15/03/2026" and "5 /3
    // /2026" becomes "05/03/2026".
    if (!isReadOnly() && holdsInvalidDate())
        framework::runFocusHandler([this] { refuseInvalidDate(); });
    else if (const auto d = date(); d && displayText() != dateText())
        setDate(*d); // a two-digit year written out
}

// Both texts go in through one arg call, which fills %1 and %2 together, so a percent sign in the
// caption is not taken for a placeholder.
void TDateEdit::refuseInvalidDate() {
    const QString texto = displayText();
    if (read(texto) == Reading::Incomplete)
        forms::showWarning(QStringLiteral("Data incompleta em \"%2\": %1. Informe o dia, o mês e "
                                          "o ano (dd/mm/aaaa). Por favor verifique.")
                               .arg(texto.trimmed(), caption_),
                           window());
    else
        forms::showWarning(QStringLiteral("A data %1 informada em \"%2\" não existe. Por favor "
                                          "verifique.")
                               .arg(texto.trimmed(), caption_),
                           window());
    // Focus and selection come before abortSilently, which ends the handler; the user can then
    // type over the refused text at once.
    setFocus(Qt::OtherFocusReason);
    selectAll();
    forms::abortSilently();
}

void TDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButtons();
}

// The buttons are in no layout, so each resize places them again. In a box 120 wide and 21 high
// the calendar button starts at x 102, the clear button at 86, and both are 17 high.
void TDateEdit::placeButtons() {
    const int h = height() - 4;
    calendarButton_->setGeometry(width() - 2 - kLarguraBotao, 2, kLarguraBotao, h);
    clearButton_->setGeometry(width() - 2 - 2 * kLarguraBotao, 2, kLarguraBotao, h);
}

} // namespace pendrec::pendentes

#include "reports/pendente_receber_v2/TDateEdit.h"

#include <QPalette>
#include <QToolButton>

using pendrec::DateTime;

namespace pendrec::pendentes {

namespace {
constexpr int kLarguraBotao = 11;
}

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Blanks show as spaces, so an empty box reads "  /  /    " like the printed caption.
    setInputMask(QStringLiteral("99/99/9999; "));
    // Small buttons inside the box: the standard line-edit actions would leave too little room
    // for the date in a box 89 pixels wide.
    auto botao = [this](const QString& texto, const QString& dica) {
        auto* b = new QToolButton(this);
        b->setText(texto);
        b->setToolTip(dica);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->hide();
        return b;
    };
    clearButton_ = botao(QStringLiteral("×"), QStringLiteral("Limpar"));
    todayButton_ = botao(QStringLiteral("▾"), QStringLiteral("Hoje"));
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        if (!isReadOnly())
            clearDate();
    });
    connect(todayButton_, &QToolButton::clicked, this, [this] {
        if (!isReadOnly())
            setDate(today_ ? today_() : DateTime::now());
    });
}

std::optional<DateTime> TDateEdit::date() const {
    const QDate d = QDate::fromString(displayText(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return DateTime::fromQDate(d);
}

void TDateEdit::setDate(DateTime date) {
    setText(date.dateOnly().date().toString(QStringLiteral("dd/MM/yyyy")));
}

void TDateEdit::clearDate() {
    clear();
}

QString TDateEdit::dateText() const {
    const auto d = date();
    return d ? d->date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

void TDateEdit::setEditable(bool on) {
    setReadOnly(!on);
    QPalette p = palette();
    p.setColor(QPalette::Base,
               on ? QColor(Qt::white) : p.color(QPalette::Active, QPalette::Button));
    setPalette(p);
}

void TDateEdit::setShowButtons(bool on) {
    clearButton_->setVisible(on);
    todayButton_->setVisible(on);
    setTextMargins(0, 0, on ? 2 * kLarguraBotao : 0, 0);
    placeButtons();
}

void TDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void TDateEdit::placeButtons() {
    const int h = height() - 4;
    todayButton_->setGeometry(width() - 2 - kLarguraBotao, 2, kLarguraBotao, h);
    clearButton_->setGeometry(width() - 2 - 2 * kLarguraBotao, 2, kLarguraBotao, h);
}

} // namespace pendrec::pendentes

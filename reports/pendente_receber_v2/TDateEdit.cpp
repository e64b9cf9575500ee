#include "reports/pendente_receber_v2/TDateEdit.h"

#include <QAction>
#include <QPalette>
#include <QStyle>

using pendrec::DateTime;

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Blanks show as spaces, so an empty box reads "  /  /    " like the printed caption.
    setInputMask(QStringLiteral("99/99/9999; "));
    clearAction_ = new QAction(style()->standardIcon(QStyle::SP_DialogResetButton),
                               QStringLiteral("Limpar"), this);
    todayAction_ =
        new QAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Hoje"), this);
    connect(clearAction_, &QAction::triggered, this, [this] {
        if (!isReadOnly())
            clearDate();
    });
    connect(todayAction_, &QAction::triggered, this, [this] {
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
    removeAction(clearAction_);
    removeAction(todayAction_);
    if (on) {
        addAction(clearAction_, QLineEdit::TrailingPosition);
        addAction(todayAction_, QLineEdit::TrailingPosition);
    }
}

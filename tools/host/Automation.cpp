#include "tools/host/Automation.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// The words a check box takes; anything else is a mistake in the job, not "unchecked".
bool checkedState(const QString& name, const QString& value) {
    const QString t = value.trimmed().toLower();
    for (const char* on : {"1", "true", "yes", "on"})
        if (t == QLatin1String(on))
            return true;
    for (const char* off : {"0", "false", "no", "off"})
        if (t == QLatin1String(off))
            return false;
    throw failure(QStringLiteral("%1: \"%2\" is not a check box state (1/0, true/false, yes/no, "
                                 "on/off)")
                      .arg(name, value));
}

// A plain number as a job writes it: ASCII digits, a sign, one decimal separator.
std::optional<double> plainNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// Whether the text a box holds is the value asked for. A number box keeps the number in its own
// fixed form ("7" may read "7,00"): the same number counts, from a plain number only.
bool holds(const QLineEdit* edit, const QString& value) {
    if (edit->text() == value)
        return true;
    if (!edit->inherits("pendrec::framework::TNumEdit"))
        return false;
    const std::optional<double> asked = plainNumber(value);
    const std::optional<double> taken = plainNumber(edit->text());
    return asked && taken && *asked == *taken;
}

// The control did not take the value as asked: it would print a report of other filters.
std::runtime_error notTaken(const QString& name, const QString& value, const QString& taken) {
    return failure(
        QStringLiteral("%1: asked for \"%2\", the control took \"%3\"").arg(name, value, taken));
}

} // namespace

QWidget* Automation::findTopLevel(const QString& objectName) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            found = w;
    return found;
}

void Automation::requireEditable(const QObject* control, const QString& name) {
    const auto* w = qobject_cast<const QWidget*>(control);
    if (!w)
        return;
    if (!w->isEnabled())
        throw failure(QStringLiteral("%1 is disabled").arg(name));
    const bool readOnly =
        (qobject_cast<const QLineEdit*>(w) && static_cast<const QLineEdit*>(w)->isReadOnly()) ||
        (qobject_cast<const QAbstractSpinBox*>(w) &&
         static_cast<const QAbstractSpinBox*>(w)->isReadOnly()) ||
        (qobject_cast<const QTextEdit*>(w) && static_cast<const QTextEdit*>(w)->isReadOnly()) ||
        (qobject_cast<const QPlainTextEdit*>(w) &&
         static_cast<const QPlainTextEdit*>(w)->isReadOnly());
    if (readOnly)
        throw failure(QStringLiteral("%1 is read-only").arg(name));
}

void Automation::requireTypable(const QString& name, const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) // C0, DEL and C1 (U+0085 ends a line)
            throw failure(QStringLiteral("%1: the text holds the control character U+%2, which "
                                         "no key types")
                              .arg(name)
                              .arg(uint(c), 4, 16, QLatin1Char('0')));
}

void Automation::typeText(QWidget* widget, const QString& text) {
    // Refused before the first key, so that a refused text leaves the box as it was.
    requireTypable(widget->objectName(), text);
    // Qt's test key helper takes Latin-1 only and stops the process on anything else; the key
    // events are built here instead, the key code being the character itself as a keyboard
    // layout reports it (upper case), the text the character.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QString upper = one.toUpper();
        const int key = upper.toUcs4().size() == 1 ? int(upper.toUcs4().front()) : int(c);
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), one, Qt::NoModifier);
    }
}

void Automation::activate() {
    window_->raise();
    window_->activateWindow();
    QApplication::processEvents();
}

void Automation::setChecked(QObject* control, bool on) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        throw failure(QStringLiteral("%1 is not a check box").arg(control->objectName()));
    // Also when it already shows the wanted state: a disabled box asked for is a mistake in the
    // job, whatever it shows today.
    requireEditable(button, button->objectName());
    if (button->isChecked() == on)
        return;
    if (!on && qobject_cast<QRadioButton*>(button) && button->autoExclusive())
        throw failure(QStringLiteral("%1: a radio button is unchecked by choosing another one")
                          .arg(button->objectName()));
    button->setFocus(Qt::MouseFocusReason);
    button->click();
    QApplication::processEvents();
    // A handler may put the box back (a message answered, or a rule of the window's own).
    if (button->isChecked() != on)
        throw notTaken(
            button->objectName(), on ? QStringLiteral("checked") : QStringLiteral("unchecked"),
            button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"));
}

void Automation::typeInto(QWidget* edit, const QString& text) {
    requireTypable(edit->objectName(), text);
    activate();
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (line && !line->inputMask().isEmpty()) {
        // A masked field takes the text through its mask as typing would.
        line->selectAll();
        line->insert(text);
        return;
    }
    if (line)
        line->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (line)
        line->clear(); // a field that ignores Delete on a selection
    typeText(edit, text);
}

void Automation::focusOut(QWidget* edit) {
    if (QWidget* next = edit->nextInFocusChain(); next && next != edit)
        next->setFocus(Qt::TabFocusReason);
    else
        edit->clearFocus();
    QApplication::processEvents();
}

void Automation::apply(const Action& action) {
    QObject* control = window_->findChild<QObject*>(action.name);
    if (!control)
        throw failure(QStringLiteral("no control named %1").arg(action.name));
    requireEditable(control, action.name);
    if (action.kind == Action::Check || action.kind == Action::Uncheck) {
        setChecked(control, action.kind == Action::Check);
        return;
    }
    const QString& value = action.value;
    if (auto* group = qobject_cast<QButtonGroup*>(control)) {
        bool ok = false;
        const int index = value.toInt(&ok);
        const auto buttons = group->buttons();
        QAbstractButton* button = group->button(index);
        if (!button && ok && index >= 0 && index < buttons.size())
            button = buttons.at(index);
        if (!button)
            throw failure(QStringLiteral("%1 has no item %2").arg(action.name, value));
        setChecked(button, true);
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        const auto radios = box->findChildren<QRadioButton*>();
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= radios.size())
            throw failure(QStringLiteral("%1 has no item %2").arg(action.name, value));
        setChecked(radios.at(index), true);
        return;
    }
    if (qobject_cast<QAbstractButton*>(control)) {
        setChecked(control, checkedState(action.name, value));
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        int found = -1;
        for (int i = 0; i < combo->count() && found < 0; ++i) {
            const QVariant key = combo->itemData(i, Qt::UserRole);
            bool keyNumeric = false, valueNumeric = false;
            const double k = key.toDouble(&keyNumeric);
            const double v = value.toDouble(&valueNumeric);
            if (key.toString() == value || (keyNumeric && valueNumeric && k == v))
                found = i;
        }
        if (found < 0)
            throw failure(QStringLiteral("%1 has no item with key %2").arg(action.name, value));
        activate();
        combo->setFocus(Qt::TabFocusReason);
        combo->showPopup();
        combo->setCurrentIndex(found);
        emit combo->activated(found);
        combo->hidePopup();
        QApplication::processEvents();
        if (combo->currentIndex() != found)
            throw notTaken(action.name, value, combo->currentData(Qt::UserRole).toString());
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(control)) {
        const QDate d = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            throw failure(QStringLiteral("%1: not a date dd/mm/yyyy: %2").arg(action.name, value));
        activate();
        date->setFocus(Qt::TabFocusReason);
        date->setDate(d);
        focusOut(date);
        if (date->date() != d)
            throw notTaken(action.name, value, date->text());
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        typeInto(line, value);
        focusOut(line);
        // Keys the box refused, a mask that cut the text, digits it turned into others: the
        // report would print another filter than the one asked for.
        if (!holds(line, value))
            throw notTaken(action.name, value, line->text());
        return;
    }
    throw failure(QStringLiteral("%1 (%2) cannot be set")
                      .arg(action.name, QString::fromLatin1(control->metaObject()->className())));
}

void Automation::click(const QString& name) {
    auto* button = window_->findChild<QAbstractButton*>(name);
    if (!button)
        throw failure(QStringLiteral("no button named %1").arg(name));
    activate();
    button->click();
}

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
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <stdexcept>

namespace {

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

bool truthy(const QString& v) {
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") ||
           t == QLatin1String("on");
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
        if (c < 0x20 || c == 0x7f)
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
        setChecked(control, truthy(value));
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
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        typeInto(line, value);
        focusOut(line);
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

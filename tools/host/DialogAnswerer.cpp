/*
 * Answers the modal dialogs that open during a run with no user present, which would otherwise
 * wait forever. A timer started by the constructor calls poll(), which sorts each visible modal
 * dialog by kind: message box, error window, failed accounting check or other. The text of the
 * first three is kept in messages_ and written to stderr; any other dialog is only named there and
 * accepted. The two text helpers read a window without changing it.
 */
#include "tools/host/DialogAnswerer.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <cstdio>

// A message box gives its main text only. Other dialogs give their plain text boxes, then rich
// text boxes, then non-empty labels, one per line.
QString DialogAnswerer::dialogText(QWidget* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->text();
    QStringList parts;
    for (auto* edit : dialog->findChildren<QPlainTextEdit*>())
        parts << edit->toPlainText();
    for (auto* edit : dialog->findChildren<QTextEdit*>())
        parts << edit->toPlainText();
    for (auto* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            parts << label->text();
    return parts.join(QLatin1Char('\n'));
}

// An empty result means that this is another window, which is how poll() tells them apart. For the
// accounting window the result is never empty, even when it carries no message.
QString DialogAnswerer::accountingFailure(QWidget* window) {
    if (!window || window->objectName() != QLatin1String("F_ProcessarContabilizacaoInconsistencia"))
        return QString();
    // The check's own line; the database's call stack follows it on further lines.
    const QStringList lines =
        window->property("mensagemFalha").toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts from the first line, then prefers the first one that mentions CTB_ONLINE.
    QString failure = lines.isEmpty() ? QString() : lines.constFirst().trimmed();
    for (const QString& line : lines)
        if (line.contains(QLatin1String("CTB_ONLINE"))) {
            failure = line.trimmed();
            break;
        }
    // Stays 0 when the grid or its model is absent.
    int rows = 0;
    if (auto* grid = window->findChild<QTableView*>(QStringLiteral("cxGrid1"));
        grid && grid->model())
        rows = grid->model()->rowCount();
    // One row reads "1 inconsistency", none or several "inconsistencies". The failure text goes in
    // last, so a "%1" inside it is left alone.
    return QStringLiteral("the accounting check failed with %1 inconsistenc%2: %3")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
        .arg(failure.isEmpty() ? QStringLiteral("(no text)") : failure);
}

DialogAnswerer::DialogAnswerer(QObject* parent) : QObject(parent) {
    // The timer also fires inside the event loop of a dialog's exec(), which is what lets poll()
    // close it.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::poll);
    timer_.start();
}

void DialogAnswerer::poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible() || !dialog->isModal())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            const QString text = box->text();
            messages_ << text;
            std::fprintf(stderr, "pendrec-host: message: %s\n", text.toLocal8Bit().constData());
            // The first button with an accept or yes role wins. A box without one, such as one
            // with only Cancel, gets its first button.
            QAbstractButton* ok = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole ||
                    box->buttonRole(b) == QMessageBox::YesRole)
                    ok = ok ? ok : b;
            if (!ok && !box->buttons().isEmpty())
                ok = box->buttons().constFirst();
            // A click runs the button's handlers and records it as the one clicked; done() serves
            // only a box with no buttons.
            if (ok)
                ok->click();
            else
                box->done(QMessageBox::Ok);
            continue;
        }
        if (dialog->objectName() == QLatin1String("F_Erro")) {
            const QString text = dialogText(dialog);
            messages_ << text;
            // The error window speaks for the library as a message box would.
            std::fprintf(stderr, "pendrec-host: message: %s\n", text.toLocal8Bit().constData());
            dialog->done(1);
            continue;
        }
        if (const QString failure = accountingFailure(dialog); !failure.isEmpty()) {
            messages_ << failure;
            std::fprintf(stderr, "pendrec-host: %s\n", failure.toLocal8Bit().constData());
            dialog->done(1);
            continue;
        }
        // A dialog without an object name is reported by its class.
        std::fprintf(stderr, "pendrec-host: accepting dialog %s\n",
                     qPrintable(dialog->objectName().isEmpty()
                                    ? QString::fromLatin1(dialog->metaObject()->className())
                                    : dialog->objectName()));
        dialog->done(1);
    }
}

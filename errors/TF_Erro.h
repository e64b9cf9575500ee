#pragma once

#include "platform/forms/Form.h"

#include <QString>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace pendrec::errors {

// The error window: the application object's exception hook once the host has synchronised.
// The database words each message for the user; errors of the online accounting check open the
// list of accounting inconsistencies instead.
class TF_Erro : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    // The exception hook. Never hands an error of its own back to the hook: a failing wording
    // lookup is shown in a plain message box.
    void Translate(QObject* sender, const std::exception& error);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    // What "Copiar informações técnicas" puts on the clipboard: five items, each ending in CR LF.
    static QString informacoesTecnicas(const QString& memoText, const QString& tecnica);

    // Raw message of the error last shown.
    QString sMensagemTecnica;

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void inconsistenciasContabeis(const QString& mensagem);
    QString mensagemDoBanco(const QString& mensagem);
};

// The global instance, created at load and freed by LibExit.
extern TF_Erro* F_Erro;

} // namespace pendrec::errors

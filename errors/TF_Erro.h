#pragma once

#include "platform/forms/Form.h"

#include <QString>
#include <exception>

class QPlainTextEdit;
class QPushButton;

// The error window: the application object's exception hook once the host has synchronised.
class TF_Erro : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    // The exception hook: shows the error's message.
    void Translate(QObject* sender, const std::exception& error);

    // Raw message of the error last shown.
    QString sMensagemTecnica;

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
};

// The global instance, created at load and freed by LibExit.
extern TF_Erro* F_Erro;

#include "errors/TF_Erro.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Error.h"

#include <QPlainTextEdit>
#include <QPushButton>

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    resize(479, 208);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(159, 71, 305, 90);
    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    connect(SpeedButton1, &QPushButton::clicked, this,
            [this] { setModalResult(pendrec::forms::mrOk); });
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::Translate(QObject* sender, const std::exception& error) {
    Q_UNUSED(sender);
    const auto* own = dynamic_cast<const pendrec::forms::Error*>(&error);
    sMensagemTecnica = own ? own->message() : QString::fromUtf8(error.what());
    Memo1->setPlainText(sMensagemTecnica);
    pendrec::forms::messageDlg(sMensagemTecnica, pendrec::forms::MsgDlgType::Error,
                               pendrec::forms::mbOK);
}

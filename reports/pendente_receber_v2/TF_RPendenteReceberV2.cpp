#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

TF_RPendenteReceberV2::TF_RPendenteReceberV2(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_RPendenteReceberV2"));
    setWindowTitle(QStringLiteral("Relatório de Pendentes a Receber V2"));
    resize(670, 539);
}

TF_RPendenteReceberV2::~TF_RPendenteReceberV2() = default;

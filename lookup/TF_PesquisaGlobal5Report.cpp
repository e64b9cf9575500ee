#include "lookup/TF_PesquisaGlobal5Report.h"

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

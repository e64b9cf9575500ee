#include "lookup/TF_PesquisaGlobal.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

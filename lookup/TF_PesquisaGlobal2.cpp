#include "lookup/TF_PesquisaGlobal2.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

#pragma once

#include "platform/forms/Form.h"

// Search dialog "Pesquisa ", created at load and kept ready by the library.
class TF_PesquisaGlobal2 : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal2() override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

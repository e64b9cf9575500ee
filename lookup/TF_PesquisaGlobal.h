#pragma once

#include "platform/forms/Form.h"

// Search dialog "Pesquisa ", created at load and kept ready by the library.
class TF_PesquisaGlobal : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

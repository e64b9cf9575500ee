#pragma once

#include "platform/forms/Form.h"

// Search dialog "Pesquisa ", created at load and kept ready by the library.
class TF_PesquisaGlobal5 : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5() override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

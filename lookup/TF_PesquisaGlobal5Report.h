#pragma once

#include "platform/forms/Form.h"

// Search dialog "Pesquisa ", created at load and kept ready by the library.
class TF_PesquisaGlobal5Report : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

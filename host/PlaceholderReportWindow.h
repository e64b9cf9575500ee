#pragma once

#include "platform/forms/Form.h"

// Stands in for the report window in builds without the report module.
class PlaceholderReportWindow : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit PlaceholderReportWindow(QWidget* owner) : Form(owner) {
        setObjectName(QStringLiteral("F_RPendenteReceberV2"));
        setWindowTitle(QStringLiteral("Relatório de Pendentes a Receber V2"));
        resize(670, 539);
    }
};

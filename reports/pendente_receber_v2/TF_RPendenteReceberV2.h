#pragma once

#include <QDialog>

// The pending receivables report window.
class TF_RPendenteReceberV2 : public QDialog {
    Q_OBJECT
public:
    explicit TF_RPendenteReceberV2(QWidget* owner);
    ~TF_RPendenteReceberV2() override;
};

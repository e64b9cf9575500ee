#pragma once

#include "platform/forms/Form.h"

class QFrame;

namespace pendrec::framework {

class ToolBarPanel;

// Base of the single-purpose and consult windows: the tool bar shell only (no buttons), a
// placeholder caption and a fixed single border.
class TF_Global_Form5 : public forms::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);
    ~TF_Global_Form5() override;

    ToolBarPanel* Panel_ToolBar() const { return Panel_ToolBar_; }
    QWidget* Panel_TopToolBar() const;
    QWidget* ToolBar1() const;
    QFrame* Bevel_Panel() const;
    QWidget* Panel_Separator_1() const { return Panel_Separator_1_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ToolBarPanel* Panel_ToolBar_;
    QWidget* Panel_Separator_1_;
    bool placed_ = false;
};

} // namespace pendrec::framework

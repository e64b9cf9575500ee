#pragma once

#include "framework/TF_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace pendrec::framework {

// Base of the single-purpose windows: a "&Sair" button first in the tool bar, Escape closes the
// window (the short-cut of the context-menu item Sair1 clicks B_Sair), and Enter moves to the
// next field. Descendants call FormCreate, FormShow and FormDestroy of this class first.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair() const { return B_Sair_; }
    QMenu* PopupMenu3() const { return PopupMenu3_; }
    QAction* Sair1() const { return Sair1_; }

    virtual void B_SairClick(QObject* sender);
    // Clicks B_Sair: runs whatever handler B_Sair is bound to.
    virtual void Sair1Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormKeyPress(QChar& key) override;

private:
    QToolButton* B_Sair_;
    QMenu* PopupMenu3_;
    QAction* Sair1_;
};

} // namespace pendrec::framework

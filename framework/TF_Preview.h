#pragma once

#include "platform/forms/Form.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolButton;

namespace pendrec::report {
class Report;
class ReportViewer;
} // namespace pendrec::report

namespace pendrec::framework {

class FindBar;
class TNumEdit;
class ToolBarPanel;

// The library's print preview: a maximised window that shows a report page by page, with
// closing, printing, paging and zoom, and the viewer's status at the bottom. It lives for one
// showing: Execute() shows it modally; the caller frees it afterwards.
class TF_Preview : public forms::Form {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    // Attaches the report (already prepared, output device "Screen") and shows the window
    // modally; returns when it closes. The caller keeps the report.
    void Execute(report::Report* Report);

    // True once the pages have been produced during the current showing.
    bool Executed() const { return Executed_; }

    // Components, by their layout names.
    report::ReportViewer* ppViewer1() const { return ppViewer1_; }
    ToolBarPanel* Panel_ToolBar() const { return Panel_ToolBar_; }
    QToolButton* B_Sair() const { return B_Sair_; }
    QToolButton* B_Imprime() const { return B_Imprime_; }
    // Text search (Ctrl+F): the tool-bar button and the find bar under the tool bar.
    QToolButton* B_Pesquisa() const { return B_Pesquisa_; }
    FindBar* Panel_Pesquisa() const { return Panel_Pesquisa_; }
    QWidget* ToolButton7() const { return ToolButton7_; }
    QGroupBox* Panel2() const { return Panel2_; }
    QToolButton* SpeedButton3() const { return SpeedButton3_; }
    QToolButton* SpeedButton4() const { return SpeedButton4_; }
    TNumEdit* NumEdit1() const { return NumEdit1_; }
    QToolButton* SpeedButton5() const { return SpeedButton5_; }
    QToolButton* SpeedButton6() const { return SpeedButton6_; }
    QGroupBox* Panel3() const { return Panel3_; }
    QComboBox* AdrockComboBox1() const { return AdrockComboBox1_; }
    QLabel* L_Status() const { return L_Status_; }
    QMenu* PopupMenu1() const { return PopupMenu1_; }
    QAction* Imprime1() const { return Imprime1_; }
    QAction* Irparapgina1() const { return Irparapgina1_; }
    QAction* Zoom1() const { return Zoom1_; }
    QAction* Sair1() const { return Sair1_; }

    // Handlers bound by the layout.
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void B_ImprimeClick(QObject* sender);
    void B_SairClick(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void SpeedButton4Click(QObject* sender);
    void SpeedButton5Click(QObject* sender);
    void SpeedButton6Click(QObject* sender);
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void FormShow() override;

private:
    void gotoTypedPage();
    void buildToolBar();
    void buildMenu();

    bool Executed_ = false;

    report::ReportViewer* ppViewer1_;
    ToolBarPanel* Panel_ToolBar_;
    QToolButton* B_Sair_;
    QToolButton* B_Imprime_;
    QToolButton* B_Pesquisa_;
    FindBar* Panel_Pesquisa_;
    QWidget* ToolButton7_;
    QGroupBox* Panel2_;
    QToolButton* SpeedButton3_;
    QToolButton* SpeedButton4_;
    TNumEdit* NumEdit1_;
    QToolButton* SpeedButton5_;
    QToolButton* SpeedButton6_;
    QGroupBox* Panel3_;
    QComboBox* AdrockComboBox1_;
    QWidget* Panel_Status_;
    QLabel* L_Status_;
    QMenu* PopupMenu1_;
    QAction* Imprime1_;
    QAction* Irparapgina1_;
    QAction* Zoom1_;
    QAction* Sair1_;
};

// The preview window while one is shown (created and freed by TF_Print_Form5::Preview).
extern TF_Preview* F_Preview;

} // namespace pendrec::framework

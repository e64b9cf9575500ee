#pragma once

#include "framework/ButtonClicks.h"
#include "platform/forms/Form.h"

class QFrame;
class QToolButton;

namespace pendrec::forms {
class Translator;
}
namespace pendrec::report {
class Report;
}

namespace pendrec::framework {

class PrintDialog;
class ToolBarPanel;

// Base of the report windows: the report tool bar ("&Visualiza", "&Imprime", "&Sair"; the
// hidden "E&xportar" and "&Envia"), Enter as a move to the next field, the click guard of the
// two print buttons, and the preview.
//
// A derived window builds its controls in its constructor (positions in the client area, below
// the 37-pixel tool bar), overrides the hooks FormShow, B_VisualizaClick and B_ImprimeClick
// (each override calls the base first) and may rebind the print buttons before creation ends,
// e.g. bindClick(B_Imprime(), [this](QObject* s) { B_VisualizaClick(s); }). FormCreate then
// saves whatever the two buttons are bound to and puts the click guard in front of it.
// Create the window with forms::Form::create<T>() (or show it: creation runs before showing).
class TF_Print_Form5 : public forms::Form {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    // Components, by their layout names.
    PrintDialog* PrintDialog1() const { return PrintDialog1_; }
    ToolBarPanel* Panel_ToolBar() const { return Panel_ToolBar_; }
    QWidget* Panel_TopToolBar() const;
    QWidget* ToolBar1() const;
    QFrame* Bevel_Panel() const;
    QToolButton* B_Sair() const { return B_Sair_; }
    QToolButton* B_Imprime() const { return B_Imprime_; }
    QToolButton* B_Visualiza() const { return B_Visualiza_; }
    QToolButton* B_Envia() const { return B_Envia_; }
    QToolButton* B_Exportar() const { return B_Exportar_; }
    QWidget* ToolButton1() const { return ToolButton1_; }
    forms::Translator* siLang() const { return siLang_; }

    // True while a click of "&Visualiza" or "&Imprime" is being handled.
    bool BotaoClicado() const { return BotaoClicado_; }
    // The handlers the layout had bound to the two buttons when the window was created.
    const ClickHandler& EventoVisualizaFilho() const { return EventoVisualizaFilho_; }
    const ClickHandler& EventoImprimeFilho() const { return EventoImprimeFilho_; }

    // Handlers. The hooks do nothing here; derived report windows override them.
    virtual void B_VisualizaClick(QObject* sender);
    virtual void B_ImprimeClick(QObject* sender);
    virtual void B_SairClick(QObject* sender);
    // Printer set-up; no button of the base layout is bound to it.
    virtual void B_ConfiguraClick(QObject* sender);
    // Closes the window; no button of the base layout is bound to it.
    virtual void ToolButton6Click(QObject* sender);

    // Shows the report (output device "Screen", set by the caller) in the preview window,
    // modally; the preview is released afterwards, also when it fails.
    virtual void Preview(QObject* sender, report::Report* report);

    // The click guard bound to the two print buttons. Takes the focus away from the focused
    // control first (its exit validation may end the click with an error), drops a click that
    // arrives while another one is being handled, and resets BotaoClicado whatever the saved
    // handler does.
    void VisualizaProtegido(QObject* sender);
    void ImprimeProtegido(QObject* sender);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void runProtected(const ClickHandler& handler, QObject* sender);
    void buildTranslations();

    PrintDialog* PrintDialog1_;
    ToolBarPanel* Panel_ToolBar_;
    QToolButton* B_Sair_;
    QToolButton* B_Imprime_;
    QToolButton* B_Visualiza_;
    QToolButton* B_Envia_;
    QToolButton* B_Exportar_;
    QWidget* ToolButton1_;
    forms::Translator* siLang_;

    bool BotaoClicado_ = false;
    ClickHandler EventoVisualizaFilho_;
    ClickHandler EventoImprimeFilho_;
    bool sizeFixed_ = false;
};

} // namespace pendrec::framework

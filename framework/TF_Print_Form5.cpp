#include "framework/TF_Print_Form5.h"

#include "framework/FocusExit.h"
#include "framework/GridKeys.h"
#include "framework/PrintDialog.h"
#include "framework/ScreenCentre.h"
#include "framework/TF_Preview.h"
#include "framework/ToolBar.h"
#include "framework/ToolBarPictures.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/Translator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <utility>

namespace pendrec::framework {

namespace {

constexpr QSize kButtonSize(65, 26);
// What the 26-pixel button leaves above its caption.
constexpr QSize kPictureSize(10, 10);

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget* owner) : forms::Form(owner) {
    setObjectName(QStringLiteral("F_Print_Form5"));
    setCaption(QStringLiteral("Relatorio"));
    // Fixed single border with the system menu only; the size is fixed once shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setKeyPreview(true);

    PrintDialog1_ = new PrintDialog(this, QStringLiteral("PrintDialog1"));
    PrintDialog1_->setAllowPageRange(true);

    Panel_ToolBar_ = new ToolBarPanel(this, QStringLiteral("Panel_ToolBar"), {37, 5, 30, 3});
    QWidget* bar = Panel_ToolBar_->toolBar();
    B_Visualiza_ = makeToolButton(bar, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                  QStringLiteral("Exibir o relatório em vídeo"), kButtonSize);
    B_Imprime_ = makeToolButton(bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"), kButtonSize);
    B_Exportar_ = makeToolButton(bar, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                 QStringLiteral("Exportar"), kButtonSize);
    B_Envia_ = makeToolButton(bar, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                              QStringLiteral("Enviar E-mail"), kButtonSize);
    B_Sair_ = makeToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), kButtonSize);
    ToolButton1_ = makeDivider(bar, QStringLiteral("ToolButton1"), kButtonSize.height());
    const std::pair<QToolButton*, ToolBarPicture> pictures[] = {
        {B_Visualiza_, ToolBarPicture::Preview},
        {B_Imprime_, ToolBarPicture::Print},
        {B_Exportar_, ToolBarPicture::Export},
        {B_Envia_, ToolBarPicture::Send},
        {B_Sair_, ToolBarPicture::Exit}};
    for (const auto& [button, picture] : pictures) {
        button->setIcon(toolBarPicture(picture));
        button->setIconSize(kPictureSize);
    }
    for (QWidget* w : {static_cast<QWidget*>(B_Visualiza_), static_cast<QWidget*>(B_Imprime_),
                       static_cast<QWidget*>(B_Exportar_), static_cast<QWidget*>(B_Envia_),
                       static_cast<QWidget*>(B_Sair_), ToolButton1_})
        Panel_ToolBar_->addButton(w);
    B_Exportar_->setVisible(false);
    B_Envia_->setVisible(false);

    // The layout's bindings; a derived window may rebind them before creation ends.
    bindClick(B_Visualiza_, [this](QObject* s) { B_VisualizaClick(s); });
    bindClick(B_Imprime_, [this](QObject* s) { B_ImprimeClick(s); });
    bindClick(B_Sair_, [this](QObject* s) { B_SairClick(s); });

    siLang_ = new forms::Translator(this);
    buildTranslations();
}

TF_Print_Form5::~TF_Print_Form5() = default;

QWidget* TF_Print_Form5::Panel_TopToolBar() const {
    return Panel_ToolBar_->topStrip();
}
QWidget* TF_Print_Form5::ToolBar1() const {
    return Panel_ToolBar_->toolBar();
}
QFrame* TF_Print_Form5::Bevel_Panel() const {
    return Panel_ToolBar_->bevel();
}

void TF_Print_Form5::buildTranslations() {
    const auto add = [this](const char* item, const char* property, const char* pt, const char* es,
                            const char* en) {
        siLang_->add(QString::fromUtf8(item), QString::fromUtf8(property),
                     {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
    };
    add("", "caption", "Relatorio", "Reporte", "Report");
    add("B_Visualiza", "caption", "&Visualiza", "&Ver", "&View");
    add("B_Imprime", "caption", "&Imprime", "&Imprime", "&Print");
    add("B_Envia", "caption", "&Envia", "&Envia", "&Send");
    add("B_Sair", "caption", "&Sair", "&Salir", "E&xit");
    add("B_Visualiza", "hint", "Exibir o relatório em vídeo", "Vea el informe en video",
        "View the report on video");
    add("B_Imprime", "hint", "Imprimir o relatório", "Imprimir el informe", "Print the report");
    add("B_Envia", "hint", "Enviar E-mail", "Enviar correo", "Send E-mail");
    add("B_Sair", "hint", "Fechar a janela", "Cierre la ventana", "Close the window");
}

void TF_Print_Form5::FormCreate() {
    forms::Form::FormCreate();
    forms::Application::processMessages();
    EventoVisualizaFilho_ = clickHandler(B_Visualiza_);
    EventoImprimeFilho_ = clickHandler(B_Imprime_);
    bindClick(B_Visualiza_, [this](QObject* s) { VisualizaProtegido(s); });
    bindClick(B_Imprime_, [this](QObject* s) { ImprimeProtegido(s); });
    BotaoClicado_ = false;
    // The layout is Portuguese; other languages are applied over it.
    if (forms::LanguageDispatcher::main().activeLanguage() != forms::Portuguese)
        siLang_->apply();
}

void TF_Print_Form5::FormShow() {
    forms::Form::FormShow();
}

void TF_Print_Form5::showEvent(QShowEvent* e) {
    if (!sizeFixed_ && !e->spontaneous()) {
        sizeFixed_ = true;
        setFixedSize(size());
        if (!testAttribute(Qt::WA_Moved)) // a position set by the caller stays
            centreOnScreen(this);
    }
    forms::Form::showEvent(e);
}

void TF_Print_Form5::B_VisualizaClick(QObject* sender) {
    Q_UNUSED(sender);
}

void TF_Print_Form5::B_ImprimeClick(QObject* sender) {
    Q_UNUSED(sender);
}

void TF_Print_Form5::B_SairClick(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject* sender) {
    Q_UNUSED(sender);
    PrintDialog1_->execute(this);
}

void TF_Print_Form5::ToolButton6Click(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Print_Form5::VisualizaProtegido(QObject* sender) {
    runProtected(EventoVisualizaFilho_, sender);
}

void TF_Print_Form5::ImprimeProtegido(QObject* sender) {
    runProtected(EventoImprimeFilho_, sender);
}

void TF_Print_Form5::runProtected(const ClickHandler& handler, QObject* sender) {
    // The focused field's exit validation runs here; its error ends the click.
    takeFocusAway(this);
    if (BotaoClicado_)
        forms::abortSilently();
    BotaoClicado_ = true;
    try {
        if (handler)
            handler(sender);
    } catch (...) {
        BotaoClicado_ = false;
        throw;
    }
    BotaoClicado_ = false;
}

void TF_Print_Form5::Preview(QObject* sender, report::Report* report) {
    Q_UNUSED(sender);
    F_Preview = forms::Form::create<TF_Preview>(this);
    struct Release {
        ~Release() {
            TF_Preview* w = F_Preview;
            F_Preview = nullptr;
            forms::Form::free(w);
        }
    } release;
    F_Preview->Execute(report);
}

void TF_Print_Form5::FormKeyPress(QChar& key) {
    forms::Form::FormKeyPress(key);
    if (key != QChar(13))
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this)
        focused = focusWidget();
    // Report windows give the component suite's grid no special treatment.
    auto* grid = qobject_cast<QAbstractItemView*>(focused);
    if (grid && !isComponentSuiteGrid(grid)) {
        // The grid still gets the Enter.
        moveToNextColumn(grid);
        return;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return;
    key = QChar();
    selectNext(true);
}

} // namespace pendrec::framework

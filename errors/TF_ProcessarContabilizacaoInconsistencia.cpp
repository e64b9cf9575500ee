/*
 * Fills a read-only grid with the recorded accounting inconsistencies and prints them through a
 * report that shares the same query. The constructor builds the widgets, hooks the query's
 * after-open event and then opens the query, so the rows are loaded by carregaGrade. Printing uses
 * up that query, and a scope guard closes and reopens it, which fires the hook again and reloads
 * the grid. Grid and row count are placed by hand in posicionaGrade, after a load, a window resize
 * or a column resize. FormCreate prepares the two heading texts that the report takes just before
 * it prints.
 */
#include "errors/TF_ProcessarContabilizacaoInconsistencia.h"

#include "data/Routines.h"
#include "errors/RelatorioInconsistencias.h"
#include "framework/ButtonClicks.h"
#include "framework/ToolBar.h"
#include "framework/ToolBarPictures.h"
#include "platform/report/model/DisplayFormat.h"
#include "platform/report/model/Report.h"
#include "platform/variant/FormatSettings.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::errors {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

using pendrec::Variant;
using pendrec::VarType;
using pendrec::data::DataHoraServidor;
using pendrec::data::EmpresaAtual;
using pendrec::data::NomeEmpresa;

namespace {

constexpr int kToolBarHeight = 37;
constexpr int kFooterHeight = 20;

// One grid column: its heading, the query field it shows and its width in pixels.
struct ColunaGrade {
    const char* titulo;
    const char* campo;
    int largura; // 0: the rest of the width
};
// The order matters: carregaGrade right-aligns columns 0 and 2 by position, the row count sits
// under column 0, and the entry of width 0 must stay last because the header stretches only its
// last section.
constexpr ColunaGrade kColunasGrade[] = {
    {"Empresa", "CODIGO_EMPRESA", 76},
    {"Data", "DATA", 74},
    {"Chave", "CHAVE", 69},
    {"Espécie", "ESPECIE", 126},
    {"Documento", "DOCUMENTO", 146},
    {"Descrição", "DESCRICAO", 0},
};

// Null and empty values become an empty cell before any conversion is tried; dates follow the
// process short date format, and the other types use their own text form.
QString textoCelula(const Variant& v) {
    if (v.isNullOrEmpty())
        return QString();
    if (v.type() == VarType::Date)
        return v.toDateTime().format(pendrec::FormatSettings::process().shortDateFormat);
    return v.toString();
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner), Q_Inconsistencia_(QStringLiteral("Data_Base")) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    QWidget* bar = ToolBar1();
    Panel_ToolBar()->addButton(
        pendrec::framework::makeDivider(bar, QStringLiteral("ToolButton1"), 26));
    B_Imprime_ = pendrec::framework::makeToolButton(
        bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
        QStringLiteral("Imprimir o relatório"), QSize(65, 26));
    Panel_ToolBar()->addButton(B_Imprime_);
    pendrec::framework::bindClick(B_Imprime_, [this](QObject* s) { B_ImprimeClick(s); });
    // Pictures above the captions, as the report window's buttons have them; the buttons take
    // the whole row of the tool bar, so that a picture and the caption both fit.
    using pendrec::framework::ToolBarPicture;
    const std::pair<QToolButton*, ToolBarPicture> pictures[] = {
        {B_Sair(), ToolBarPicture::Exit}, {B_Imprime_, ToolBarPicture::Print}};
    for (const auto& [button, picture] : pictures) {
        button->setIcon(pendrec::framework::toolBarPicture(picture));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(65, 30);
    }

    DS_Inconsistencia_ = new QStandardItemModel(this);
    DS_Inconsistencia_->setObjectName(QStringLiteral("DS_Inconsistencia"));
    cxGrid1_ = new QTableView(this);
    cxGrid1_->setObjectName(QStringLiteral("cxGrid1"));
    // This mark makes isComponentSuiteGrid() return true for the view, which decides how Enter is
    // treated in it.
    cxGrid1_->setProperty("componentSuiteGrid", true);
    cxGrid1_->setModel(DS_Inconsistencia_);
    cxGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1_->verticalHeader()->hide();
    // One line per row, as the grid of the ERP's windows shows them.
    cxGrid1_->setWordWrap(false);
    cxGrid1_->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The row height comes from the font's metrics plus 6 pixels, so the font has to be set first.
    cxGrid1_->verticalHeader()->setDefaultSectionSize(cxGrid1_->fontMetrics().height() + 6);
    cxGrid1_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1_->horizontalHeader()->setStretchLastSection(true);
    rodape_ = new QLabel(this);
    rodape_->setObjectName(QStringLiteral("cxGrid1Rodape"));
    rodape_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(cxGrid1_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { posicionaGrade(); });

    // The report keeps working on this window's query. The query is declared before relatorio_ in
    // the class, so it is destroyed after it.
    relatorio_ = std::make_unique<RelatorioInconsistencias>(&Q_Inconsistencia_);
    relatorio_->Relatorio()->setBeforePrint([this] { RelatorioBeforePrint(); });

    // The grid follows its query each time it opens.
    Q_Inconsistencia_.setAfterOpen([this](pendrec::db::Query&) { carregaGrade(); });
    // The alias descricao, the first 250 characters of the error text, is the field behind the
    // "Descrição" column; renaming it here means changing kColunasGrade too.
    Q_Inconsistencia_.setSql(QStringList{
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from kovra_fis.inconsistencia_contabilizacao i"),
        QStringLiteral(" order by i.data, i.especie"),
    });
    // With the query still closed this sets only headings, widths and a count of zero. The open
    // that follows runs the same method again through the hook, which must therefore be set before
    // it.
    carregaGrade();
    Q_Inconsistencia_.open();
}

// Defined here because the header only forward-declares RelatorioInconsistencias, and the
// unique_ptr needs the complete type to delete it.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString formato = QStringLiteral("dd/mm/yyyy");
    const QString inicio = DataHoraServidor().format(formato);
    sPeriodoContabil = inicio + QStringLiteral(" a ") + DataHoraServidor().format(formato);
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() {
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    relatorio_->preencheCabecalho(sEmpresaContabil, sPeriodoContabil);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject* sender) {
    Q_UNUSED(sender);
    pendrec::report::Report* report = relatorio_->Relatorio();
    // Printing walks the query forward once; the grid keeps its rows, and the query is
    // reopened whole afterwards, also when printing fails.
    struct Reabre {
        pendrec::db::Query& q;
        ~Reabre() {
            // The query is closed before its direction changes, and must be able to move back
            // again because carregaGrade returns to the first record after its loop.
            q.close();
            q.setUnidirectional(false);
            // A destructor that throws ends the program, so a failed reopen is swallowed here, and
            // an error from printing still reaches the click guard.
            try {
                q.open();
            } catch (...) {
            }
        }
    } reabre{Q_Inconsistencia_};
    report->setDeviceType(QStringLiteral("Printer"));
    report->print();
}

QString TF_ProcessarContabilizacaoInconsistencia::rodapeTotal(int linhas) {
    static const pendrec::report::DisplayFormat formato(QStringLiteral("Total:,0"));
    return formato.formatDouble(linhas);
}

void TF_ProcessarContabilizacaoInconsistencia::carregaGrade() {
    // Clearing the model also drops its headings and columns, which is why headings and widths are
    // set again on each load.
    DS_Inconsistencia_->clear();
    QStringList titulos;
    for (const ColunaGrade& c : kColunasGrade)
        titulos << QString::fromUtf8(c.titulo);
    DS_Inconsistencia_->setHorizontalHeaderLabels(titulos);
    int linhas = 0;
    if (Q_Inconsistencia_.active()) {
        pendrec::db::Query& q = Q_Inconsistencia_;
        // Field positions are looked up once, before the loop, instead of by name for each cell.
        std::vector<int> campos;
        for (const ColunaGrade& c : kColunasGrade)
            campos.push_back(q.fieldByName(QString::fromLatin1(c.campo)).index());
        for (q.first(); !q.eof(); q.next()) {
            QList<QStandardItem*> linha;
            for (size_t k = 0; k < campos.size(); ++k) {
                auto* item = new QStandardItem(textoCelula(q.value(campos[k])));
                if (k == 0 || k == 2)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                linha << item;
            }
            // The model takes ownership of the row's items.
            DS_Inconsistencia_->appendRow(linha);
            ++linhas;
        }
        q.first();
    }
    for (int k = 0; k < int(std::size(kColunasGrade)); ++k)
        if (kColunasGrade[k].largura > 0)
            cxGrid1_->setColumnWidth(k, kColunasGrade[k].largura);
    rodape_->setText(rodapeTotal(linhas));
    posicionaGrade();
}

void TF_ProcessarContabilizacaoInconsistencia::posicionaGrade() {
    const int top = kToolBarHeight;
    // At a height of 560 the grid gets 560 - 37 - 20 = 503 pixels; qMax keeps a very low window
    // from giving a negative height.
    cxGrid1_->setGeometry(0, top, width(), qMax(0, height() - top - kFooterHeight));
    // The count stands under the "Empresa" column, as the grid's footer does.
    const int left = cxGrid1_->frameWidth() + cxGrid1_->columnViewportPosition(0);
    // The label is as wide as the first column, so it has to be placed again whenever a column is
    // resized.
    rodape_->setGeometry(left, height() - kFooterHeight, cxGrid1_->columnWidth(0), kFooterHeight);
}

void TF_ProcessarContabilizacaoInconsistencia::resizeEvent(QResizeEvent* e) {
    TF_Single_Form5::resizeEvent(e);
    posicionaGrade();
}

} // namespace pendrec::errors

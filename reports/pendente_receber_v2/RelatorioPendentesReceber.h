#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace pendrec::db {
class Query;
}
namespace pendrec::report {
class Band;
class Calc;
class CheckMark;
class Component;
class DataPipeline;
class Group;
class Label;
class Line;
class Report;
} // namespace pendrec::report

namespace pendrec::pendentes {

// What the page header repeats of the filter panel, read from the window at every run.
struct FiltrosImpressos {
    QString empresaLocal; // "code - description"
    QString empresa;
    QString vencimento; // "dd/mm/yyyy a dd/mm/yyyy", or the empty date mask
    QString dataBase;   // text of the base-date editor
    QString regiao;
    QString agente;
    QString grupo;
    QString conta;
    QString matriz;
    QString cliente;
    QString moeda;
    QString bordero;
    QString agrupamento; // caption of the grouping chosen
    int itemAgrupamento = 0;
    bool adiantamento = false;
    bool contrato = false;
    bool conversao = false;
    bool diversos = false;
    bool faturamento = false;
    bool previsoes = false;
    bool imprimirCheque = false;
    bool tituloBordero = false;
    bool imprimirDados = false;
    bool historico = false; // radio button "Histórico" chosen
    bool instrucao = false; // radio button "Instrução Cobrança" chosen
};

// The pending receivables report ppRelatorio: page header with the filters of the run, a
// detail line per title, three nested groups and totals per currency. The window owns one and
// feeds it the filter panel's state through ppRelatorioBeforePrint.
class RelatorioPendentesReceber {
public:
    explicit RelatorioPendentesReceber(db::Query* query);
    ~RelatorioPendentesReceber();
    RelatorioPendentesReceber(const RelatorioPendentesReceber&) = delete;
    RelatorioPendentesReceber& operator=(const RelatorioPendentesReceber&) = delete;

    report::Report* ppRelatorio() const { return report_.get(); }
    report::DataPipeline* ppBDERelatorio() const { return pipeline_.get(); }

    // Paper "Ofício" (14 in wide) with the print data columns, "A4" without; moves the items
    // whose place depends on the paper.
    void configuraPagina(bool imprimirDados, bool historico);

    // The state of the filter panel that the next run prints; read by the report's
    // before-print handler.
    void setFiltros(const FiltrosImpressos& filtros) { filtros_ = filtros; }
    const FiltrosImpressos& filtros() const { return filtros_; }

    // Source of the company logo, asked at most once in this object's life.
    void setFonteLogotipo(std::function<QImage()> source) { fonteLogotipo_ = std::move(source); }

    // Captions of the currency symbol labels of all footers and the summary.
    void setCifraNacional(const QString& cifra);
    void setCifraEstrangeira1(const QString& cifra);
    void setCifraEstrangeira2(const QString& cifra);
    // Whether the configuration names a first and a second foreign currency: their totals are
    // written when the report goes out as data.
    void setMoedasEstrangeiras(bool primeira, bool segunda) {
        estrangeira1_ = primeira;
        estrangeira2_ = segunda;
    }

    report::Component* component(const QString& name) const;
    template <class T> T* component(const QString& name) const {
        return dynamic_cast<T*>(component(name));
    }

    // Handlers bound to the report and its bands.
    void ppRelatorioBeforePrint();
    void ppGroupHeaderBand1BeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppGroupFooterBand1BeforePrint();
    void ppGroupFooterBand2BeforePrint();
    void ppGroupFooterBand3BeforePrint();
    void ppSummaryBand1BeforePrint();

private:
    void montaCabecalho();
    void montaDetalhe();
    void montaRodapeGrupo(report::Band* band, const QString& sufixo, double topNacional,
                          double topEstrangeira1, double topEstrangeira2, bool temLegenda);
    void montaRodapePagina();
    void mostraLinhasEstrangeiras(const QString& sufixo);
    void montaDados();

    std::unique_ptr<report::Report> report_;
    std::unique_ptr<report::DataPipeline> pipeline_;
    FiltrosImpressos filtros_;
    std::function<QImage()> fonteLogotipo_;
    bool logotipoCarregado_ = false;
    bool estrangeira1_ = false;
    bool estrangeira2_ = false;
};

} // namespace pendrec::pendentes

#pragma once

#include "platform/variant/DateTime.h"

#include <QString>

namespace pendrec::db {
class Query;
}

namespace pendrec::pendentes {

// The filters of one run of the pending receivables report, as its query receives them, and the
// one place that binds them: the window binds what its panel holds, the tests bind their cases.
struct FiltrosRelatorio {
    // The IN-list key under which the chosen title origins are written.
    static constexpr int kChaveOrigens = 5;

    double empresa = 0;
    double empresaLocal = 0;
    double regiao = 0;
    double representante = 0;
    bool listarTitulosBordero = false;
    DateTime dataBase;
    double grupo = 0;
    double conta = 0;
    double cliente = 0;
    bool imprimirCheques = false;
    double codigoIndice = 0;
    bool vencimento = false;
    // An empty due-date editor stands for a date before every title.
    DateTime dataInicial{0.0};
    DateTime dataFinal{0.0};
    QString clienteMatriz; // the head office's document; empty: no head-office filter
    bool instrucaoCobranca = false;
    double codigoInstrucao = 0;
    bool filtraDataBase = false;

    // Sets every parameter of the report query (RelatorioSql::relatorio()).
    void vinculaParametros(db::Query& query) const;

    // Writes the title origins (one letter each) under kChaveOrigens.
    static void gravaOrigens(const QString& letras);

    // The sections of the report query chosen for a run.
    struct Secoes {
        int agrupamento = 0;  // 0 to 2: the section GRUPO1 to GRUPO3; other values: none
        bool bordero = false; // the section BORDERO
        double numeroBordero = 0;

        // Switches the sections and binds the borderô number; run from the query's BeforeOpen,
        // as switching a section rewrites the text.
        void alterna(db::Query& query) const;
    };
};

} // namespace pendrec::pendentes

#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

class ErpFixture;

// The filters of one run, as the report query receives them.
struct FiltroEsperado {
    double empresa = 0;
    double empresaLocal = 0;
    double regiao = 0;
    double representante = 0;
    bool listarTitulosBordero = false;
    QString dataBase; // "YYYY-MM-DD HH:MM:SS"
    double grupo = 0;
    double conta = 0;
    double cliente = 0;
    bool imprimirCheques = false;
    double codigoIndice = 0;
    bool vencimento = false;
    QString dataInicial = QStringLiteral("1899-12-30 00:00:00");
    QString dataFinal = QStringLiteral("1899-12-30 00:00:00");
    QString clienteMatriz; // empty: no head-office filter
    bool instrucaoCobranca = false;
    double codigoInstrucao = 0;
    bool filtraDataBase = false;
    std::optional<double> bordero; // the borderô section on, with this number
    QString origens = QStringLiteral("AODF");
};

// One title as the report must list it.
struct TituloEsperado {
    long long chave = 0;
    double aberto = 0;     // open value at the base date
    double atualizado = 0; // updated value
    double acrescimo = 0;
    double desconto = 0;
    double bruto = 0;
    QString classe;       // "N", "E1", "E2", "X"
    long long indice = 0; // after the class X replacement
    QString cifra;
    long long codigoInstrucao = 0; // 0: none
    QString descricaoInstrucao;
    QString emissao; // "YYYY-MM-DD HH:MM:SS"
    long long cliente = 0;
    QString razaoCliente;
    long long empenho = 0;
};

struct ResultadoEsperado {
    std::map<long long, TituloEsperado> titulos; // by title key
    double total = 0; // updated values before the currency and instruction filters

    // Sums over the listed titles, rounded to the cent.
    double soma(double TituloEsperado::*valor, const QString& classe = QString()) const;
};

// Works the report's rules out title by title from the view and the base tables, calling the
// ERP routines one by one; shares nothing with the report's query text.
ResultadoEsperado calculaEsperado(ErpFixture& erp, const FiltroEsperado& filtro);

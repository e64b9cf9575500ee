// The report query, run through the database engine on generated ERP databases, against the
// title-by-title computation of Esperado.cpp.

#include "ErpFixture.h"
#include "Esperado.h"

#include "data/Routines.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/variant/DateTime.h"
#include "reports/pendente_receber_v2/FiltrosRelatorio.h"
#include "reports/pendente_receber_v2/RelatorioSql.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <map>
#include <set>

using pendrec::DateTime;
using pendrec::Variant;
using pendrec::db::Query;
using namespace pendrec::pendentes;
using namespace pendrec::data;

namespace {

// The fixture is a function-local static, so it is built on the first call and then shared by
// every test in the process. Nothing here rebuilds it between cases, so a test that changed its
// data would affect the ones after it.
ErpFixture& erp() {
    static ErpFixture fixture(400);
    return fixture;
}

// A parse failure is recorded with EXPECT, which does not stop the test: the default DateTime is
// still returned and the query runs with it. The quoted text in the failure output shows which
// date was malformed.
DateTime iso(const QString& text) {
    DateTime d;
    EXPECT_TRUE(DateTime::parseIso(text, &d)) << text.toStdString();
    return d;
}

// One result row, keyed by column name. executa stores the names in upper case, so lookups must be
// upper case too. The at() call throws on an unknown column instead of supplying an empty value
// that a comparison with zero might accept.
struct Linha {
    std::map<QString, Variant> campos;
    const Variant& operator[](const char* nome) const { return campos.at(QLatin1String(nome)); }
};

// The case's filters as the report query receives them.
FiltrosRelatorio filtros(const FiltroEsperado& f) {
    // Origins, bordero and grouping are not copied here: executa hands them over separately,
    // through gravaOrigens and the Secoes object.
    FiltrosRelatorio r;
    r.empresa = f.empresa;
    r.empresaLocal = f.empresaLocal;
    r.regiao = f.regiao;
    r.representante = f.representante;
    r.listarTitulosBordero = f.listarTitulosBordero;
    r.dataBase = iso(f.dataBase);
    r.grupo = f.grupo;
    r.conta = f.conta;
    r.cliente = f.cliente;
    r.imprimirCheques = f.imprimirCheques;
    r.codigoIndice = f.codigoIndice;
    r.vencimento = f.vencimento;
    // Both range dates are parsed even when vencimento is off, so they must hold valid text in
    // every case.
    r.dataInicial = iso(f.dataInicial);
    r.dataFinal = iso(f.dataFinal);
    r.clienteMatriz = f.clienteMatriz;
    r.instrucaoCobranca = f.instrucaoCobranca;
    r.codigoInstrucao = f.codigoInstrucao;
    r.filtraDataBase = f.filtraDataBase;
    return r;
}

// Runs the stored template bound by the window's own binding: sections switched, parameters
// set, origins written.
std::vector<Linha> executa(const FiltroEsperado& f, int agrupamento) {
    erp(); // the database the alias "Data_Base" stands for
    // Written on every run and before the query opens, so no case depends on the origins an
    // earlier one left behind.
    FiltrosRelatorio::gravaOrigens(f.origens);

    FiltrosRelatorio::Secoes secoes;
    secoes.agrupamento = agrupamento;
    // An absent bordero and a bordero numbered 0 differ only in this flag, since value_or gives 0
    // for both.
    secoes.bordero = f.bordero.has_value();
    secoes.numeroBordero = f.bordero.value_or(0);
    Query q(QStringLiteral("Data_Base"));
    q.setSql(RelatorioSql::relatorio());
    // The callback holds secoes by reference, so secoes is declared before the query and outlives
    // it. The sections must be switched before open() executes the statement, hence the hook.
    q.setBeforeOpen([&](Query& ds) { secoes.alterna(ds); });
    filtros(f).vinculaParametros(q);
    q.open();
    std::vector<Linha> out;
    for (; !q.eof(); q.next()) {
        Linha l;
        // Upper-casing the names makes the lookups independent of how the engine reports the case
        // of a column.
        for (int i = 0; i < q.fieldCount(); ++i)
            l.campos[q.field(i).fieldName().toUpper()] = q.field(i).value();
        out.push_back(l);
    }
    return out;
}

// Rounds to two decimals so that binary noise from adding doubles does not break an exact
// comparison: 0.1 + 0.2 gives 0.30000000000000004, which becomes 30 after scaling and rounding,
// then 0.3.
double centavos(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Rounds once, after the last addition, so the rounding of single rows cannot build up in the
// total. No rows give 0.
double soma(const std::vector<Linha>& linhas, const char* campo) {
    double s = 0;
    for (const Linha& l : linhas)
        s += l[campo].toDouble();
    return centavos(s);
}

// The report breaks on a change of key, so each key must occupy one contiguous run of rows.
void esperaBlocosContiguos(const std::vector<Linha>& linhas) {
    // vistos1 holds every QUEBRA1 whose block has started, and vistos2 holds the QUEBRA2 values
    // met inside each of them. A second insertion of the same key means its block was interrupted:
    // for A, A, B, A the fourth row fails.
    std::set<QString> vistos1;
    std::map<QString, std::set<QString>> vistos2;
    QString anterior1, anterior2;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const QString k1 = linhas[i]["QUEBRA1"].toString();
        const QString k2 = linhas[i]["QUEBRA2"].toString();
        // The test for the first row is needed because anterior1 starts out empty: a first key
        // that is itself empty would otherwise not count as the start of a block.
        if (i == 0 || k1 != anterior1) {
            EXPECT_TRUE(vistos1.insert(k1).second)
                << "QUEBRA1 repeats after a break: " << k1.toStdString();
        } else if (k2 != anterior2) {
            EXPECT_TRUE(vistos2[k1].insert(k2).second) << "QUEBRA2 repeats: " << k2.toStdString();
        }
        // The first QUEBRA2 of a new block is registered here, because the branch above skips it.
        // Without this, the rows (A,1), (A,2), (A,1) would pass, as 1 would be inserted for the
        // first time on the third row. The sets are kept per QUEBRA1, so the same QUEBRA2 may
        // appear under different ones.
        if (i == 0 || k1 != anterior1)
            vistos2[k1].insert(k2);
        anterior1 = k1;
        anterior2 = k2;
    }
}

// Checks run from coarse to fine: which titles are listed, then each title's values, then column
// sums and row order. A failed ASSERT leaves only this function, so callers should not rely on it
// to stop them.
void comparaComEsperado(const std::vector<Linha>& linhas, const ResultadoEsperado& e) {
    std::set<long long> chaves;
    for (const Linha& l : linhas)
        chaves.insert(l["SEQUENCIAL_TITULO_RECEBER"].toInt64());
    std::set<long long> esperadas;
    for (const auto& [k, t] : e.titulos)
        esperadas.insert(k);
    // Equal key sets are a precondition for the loop below, where at() would throw for a title the
    // expected result lacks.
    ASSERT_EQ(chaves, esperadas);
    // Sets hide repeats, so the row count is compared as well: rows 7, 7, 9 give the set {7, 9},
    // which matches, but 3 rows against 2 titles does not.
    ASSERT_EQ(linhas.size(), esperadas.size()) << "a title is listed twice";

    for (const Linha& l : linhas) {
        const TituloEsperado& t = e.titulos.at(l["SEQUENCIAL_TITULO_RECEBER"].toInt64());
        SCOPED_TRACE("title " + std::to_string(t.chave));
        EXPECT_DOUBLE_EQ(l["LIQUIDO"].toDouble(), t.aberto);
        EXPECT_DOUBLE_EQ(l["LIQUIDO_ATUALIZADO"].toDouble(), t.atualizado);
        // Surcharge and discount are allowed a difference of 0.001, well under a centavo, while
        // the amounts around them must agree to within a few units in the last place of a double.
        EXPECT_NEAR(l["ACRESCIMO"].toDouble(), t.acrescimo, 0.001);
        EXPECT_NEAR(l["DESCONTO"].toDouble(), t.desconto, 0.001);
        EXPECT_DOUBLE_EQ(l["VALOR_BRUTO"].toDouble(), t.bruto);
        EXPECT_EQ(l["CODIGO_INDICE"].toInt64(), t.indice);
        EXPECT_EQ(l["CIFRA2"].toString(), t.cifra);
        // Classes N and X share the national columns for updated value, gross, surcharge and
        // discount, but only N fills the national open value. An X title with 40 open and 50
        // updated must show 50 in MOEDA_NACIONAL_ATUALIZADO and 0 in MOEDA_NACIONAL_LIQUIDO and in
        // the foreign columns.
        const bool nacional = t.classe == QLatin1String("N") || t.classe == QLatin1String("X");
        EXPECT_DOUBLE_EQ(l["MOEDA_NACIONAL_ATUALIZADO"].toDouble(), nacional ? t.atualizado : 0);
        EXPECT_DOUBLE_EQ(l["MOEDA_NACIONAL_LIQUIDO"].toDouble(),
                         t.classe == QLatin1String("N") ? t.aberto : 0);
        EXPECT_DOUBLE_EQ(l["MOEDA_ESTRANGEIRA1_ATUALIZADO"].toDouble(),
                         t.classe == QLatin1String("E1") ? t.atualizado : 0);
        EXPECT_DOUBLE_EQ(l["MOEDA_ESTRANGEIRA1_LIQUIDO"].toDouble(),
                         t.classe == QLatin1String("E1") ? t.aberto : 0);
        EXPECT_DOUBLE_EQ(l["MOEDA_ESTRANGEIRA2_ATUALIZADO"].toDouble(),
                         t.classe == QLatin1String("E2") ? t.atualizado : 0);
        EXPECT_DOUBLE_EQ(l["MOEDA_ESTRANGEIRA2_LIQUIDO"].toDouble(),
                         t.classe == QLatin1String("E2") ? t.aberto : 0);
        EXPECT_DOUBLE_EQ(l["VALOR_BRUTO_MOEDA_NACIONAL"].toDouble(), nacional ? t.bruto : 0);
        EXPECT_NEAR(l["ACRESCIMO_MOEDA_NACIONAL"].toDouble(), nacional ? t.acrescimo : 0, 0.001);
        EXPECT_NEAR(l["DESCONTO_MOEDA_NACIONAL"].toDouble(), nacional ? t.desconto : 0, 0.001);
        EXPECT_EQ(l["CODIGO_INSTRUCAO_COBRANCA"].toInt64(), t.codigoInstrucao);
        EXPECT_EQ(l["DESCRICAO_INSTRUCAO_COBRANCA"].toString(), t.descricaoInstrucao);
        // TOTAL is a figure for the whole result, repeated on each row, so every row is compared
        // with the same e.total.
        EXPECT_NEAR(l["TOTAL"].toDouble(), e.total, 0.005);
    }
    // The class lists must mirror the per-row rules above: N and X for the updated national sum, N
    // alone for the open one.
    EXPECT_DOUBLE_EQ(soma(linhas, "MOEDA_NACIONAL_ATUALIZADO"),
                     e.soma(&TituloEsperado::atualizado, QStringLiteral("N,X")));
    EXPECT_DOUBLE_EQ(soma(linhas, "MOEDA_ESTRANGEIRA1_ATUALIZADO"),
                     e.soma(&TituloEsperado::atualizado, QStringLiteral("E1")));
    EXPECT_DOUBLE_EQ(soma(linhas, "MOEDA_ESTRANGEIRA2_ATUALIZADO"),
                     e.soma(&TituloEsperado::atualizado, QStringLiteral("E2")));
    EXPECT_DOUBLE_EQ(soma(linhas, "MOEDA_NACIONAL_LIQUIDO"),
                     e.soma(&TituloEsperado::aberto, QStringLiteral("N")));
    esperaBlocosContiguos(linhas);
}

QString primeiro(const QString& sql) {
    return erp().scalar(sql).value_or(QString());
}

// One parameterized case. ajusta changes only what differs from the default filter, and nome
// becomes part of the test name, so it must be unique and limited to letters, digits and
// underscores.
struct Caso {
    const char* nome;
    int agrupamento;
    std::function<void(FiltroEsperado&)> ajusta;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Caso. Without it, parameters would be printed as raw bytes.
void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nome;
}

class ConsultaRelatorio : public ::testing::TestWithParam<Caso> {};

TEST_P(ConsultaRelatorio, ListaOsTitulosEValoresDaRegra) {
    FiltroEsperado f;
    // Set before ajusta runs, so a case can replace the base date, as DataBaseMaisTarde and
    // InstrucoesDaDataBase do.
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    GetParam().ajusta(f);
    // The same filter feeds both sides. The grouping goes only to the query, since it must not
    // change which titles are listed or their values.
    const ResultadoEsperado esperado = calculaEsperado(erp(), f);
    const auto linhas = executa(f, GetParam().agrupamento);
    // Every case is chosen so that the demo data has titles for it.
    ASSERT_FALSE(esperado.titulos.empty());
    comparaComEsperado(linhas, esperado);
}

// The lambdas run inside the test body, not while this table is initialized, so those that query
// erp() do so after main has created the application object.
const Caso kCasos[] = {
    {"Padrao", 0, [](FiltroEsperado&) {}},
    {"DataEClienteAgrupamento1", 1, [](FiltroEsperado&) {}},
    {"ClienteEDataAgrupamento2", 2, [](FiltroEsperado&) {}},
    {"TodasAsOrigensECheques", 0,
     [](FiltroEsperado& f) {
         f.origens = QStringLiteral("ATODFP");
         f.imprimirCheques = true;
     }},
    {"SoPrevisoes", 0, [](FiltroEsperado& f) { f.origens = QStringLiteral("P"); }},
    {"DataBaseMaisTarde", 0, [](FiltroEsperado& f) { f.dataBase = "2024-07-31 17:45:00"; }},
    {"Vencimento", 0,
     [](FiltroEsperado& f) {
         f.vencimento = true;
         f.dataInicial = QStringLiteral("2024-02-01 00:00:00");
         f.dataFinal = QStringLiteral("2024-04-30 00:00:00");
     }},
    {"Empresa", 0,
     [](FiltroEsperado& f) {
         // Takes the pair of differing codes with the most open titles. Because the two codes
         // differ, a query that swapped the company filters would be filtering on different
         // values.
         const auto par = erp().rows(QStringLiteral(
             "SELECT CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL FROM \"KOVRA_FIN.TITULO_RECEBER\" "
             "WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_LOCAL AND DATA_BAIXA IS NULL "
             "GROUP BY 1, 2 ORDER BY COUNT(*) DESC LIMIT 1"));
         f.empresa = par.at(0).at(0).toDouble();
         f.empresaLocal = par.at(0).at(1).toDouble();
     }},
    {"SoEmpresa", 1,
     [](FiltroEsperado& f) {
         f.empresa =
             primeiro("SELECT MAX(CODIGO_EMPRESA) FROM \"KOVRA_FIN.TITULO_RECEBER\"").toDouble();
     }},
    {"Cliente", 0,
     [](FiltroEsperado& f) {
         f.cliente = primeiro("SELECT CODIGO_CLIENTE FROM \"KOVRA_FIN.TITULO_RECEBER\" "
                              "GROUP BY CODIGO_CLIENTE ORDER BY COUNT(*) DESC LIMIT 1")
                         .toDouble();
     }},
    {"Matriz", 2,
     [](FiltroEsperado& f) {
         // Picks the head office of a client whose own CGC is different, so the filter has to
         // reach a client through CGC_MATRIZ and not just through its own number.
         f.clienteMatriz = primeiro("SELECT CGC_MATRIZ FROM \"KOVRA_FIN.CLIENTE\" "
                                    "WHERE CGC <> CGC_MATRIZ LIMIT 1");
     }},
    {"GrupoEConta", 0,
     [](FiltroEsperado& f) {
         f.conta = primeiro("SELECT CODIGO_EMPENHO FROM \"KOVRA_FIN.TITULO_RECEBER\" "
                            "WHERE CODIGO_EMPENHO IS NOT NULL LIMIT 1")
                       .toDouble();
         // The group is looked up from the chosen account so that both conditions can hold
         // together; a group picked on its own could exclude every title of that account.
         f.grupo = primeiro(QStringLiteral("SELECT CODIGO_GRUPO_EMPENHO FROM \"KOVRA_GER.EMPENHO\" "
                                           "WHERE CODIGO_EMPENHO = %1")
                                .arg(f.conta))
                       .toDouble();
     }},
    {"RegiaoERepresentante", 1,
     [](FiltroEsperado& f) {
         f.regiao =
             primeiro("SELECT MIN(SEQUENCIAL_REGIAO_VENDA) FROM \"KOVRA_FIN.CLIENTE\"").toDouble();
         f.representante =
             primeiro("SELECT MIN(CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.TITULO_RECEBER\"")
                 .toDouble();
     }},
    {"RegiaoSozinha", 0,
     [](FiltroEsperado& f) {
         f.regiao =
             primeiro("SELECT MAX(SEQUENCIAL_REGIAO_VENDA) FROM \"KOVRA_FIN.CLIENTE\"").toDouble();
     }},
    {"TitulosEmBordero", 0, [](FiltroEsperado& f) { f.listarTitulosBordero = true; }},
    {"UmBordero", 0,
     [](FiltroEsperado& f) {
         // The number alone is not enough: with listarTitulosBordero left at its default, the
         // query is expected to list nothing, as BorderoSemTitulosDeBorderoNaoListaNada checks.
         f.listarTitulosBordero = true;
         f.bordero = primeiro("SELECT SEQUENCIAL_BORDERO FROM \"KOVRA_FIN.TITULO_RECEBER\" "
                              "WHERE SEQUENCIAL_BORDERO IS NOT NULL AND DATA_BAIXA IS NULL "
                              "LIMIT 1")
                         .toDouble();
     }},
    {"InstrucoesDeQualquerData", 0, [](FiltroEsperado& f) { f.instrucaoCobranca = true; }},
    {"UmaInstrucao", 0,
     [](FiltroEsperado& f) {
         f.instrucaoCobranca = true;
         f.codigoInstrucao =
             primeiro("SELECT CODIGO_INSTRUCAO_COBRANCA FROM \"KOVRA_FIN.INSTRUCAO_TITULO\" "
                      "GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")
                 .toDouble();
     }},
    {"InstrucoesDaDataBase", 0,
     [](FiltroEsperado& f) {
         f.instrucaoCobranca = true;
         f.filtraDataBase = true;
         // The base date comes from the data, as the day with the most instructions, because a
         // fixed date might have none and leave the case empty.
         f.dataBase = primeiro("SELECT DATA FROM \"KOVRA_FIN.INSTRUCAO_TITULO\" "
                               "GROUP BY DATA ORDER BY COUNT(*) DESC LIMIT 1");
     }},
    {"MoedaNacional", 0,
     [](FiltroEsperado& f) {
         f.codigoIndice = primeiro("SELECT MOEDA_NACIONAL FROM \"KOVRA.CONFIG_KOVRA\"").toDouble();
     }},
    {"MoedaEstrangeira", 1,
     [](FiltroEsperado& f) {
         f.codigoIndice =
             primeiro("SELECT MOEDA_ESTRANGEIRA1 FROM \"KOVRA.CONFIG_KOVRA\"").toDouble();
     }},
};

// The case name replaces the numeric index, giving names such as
// Filtros/ConsultaRelatorio.ListaOsTitulosEValoresDaRegra/Padrao, which can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Filtros, ConsultaRelatorio, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// Calls executa directly, because comparing through the parameterized test would fail on its
// demand for at least one expected title.
TEST(ConsultaRelatorio, BorderoSemTitulosDeBorderoNaoListaNada) {
    FiltroEsperado f;
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    f.bordero =
        primeiro("SELECT MIN(SEQUENCIAL_BORDERO) FROM \"KOVRA_FIN.TITULO_RECEBER\"").toDouble();
    EXPECT_TRUE(executa(f, 0).empty());
}

// Checks the break keys and labels, which comparaComEsperado covers only for contiguity. Each row
// is compared with texts built from the title's own record in the general view.
TEST(ConsultaRelatorio, ChavesEDescricoesDeCadaAgrupamento) {
    FiltroEsperado f;
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    for (int agrupamento = 0; agrupamento < 3; ++agrupamento) {
        SCOPED_TRACE(agrupamento);
        const auto linhas = executa(f, agrupamento);
        ASSERT_FALSE(linhas.empty());
        for (const Linha& l : linhas) {
            const QString chave = l["SEQUENCIAL_TITULO_RECEBER"].toString();
            // The date is rearranged by position, so 2024-03-15 becomes 15/03/2024. The result
            // columns are then used by index: 0 and 1 account, 2 name, 3 client code, 4 formatted
            // CNPJ, 5 issue date.
            const auto ref = erp().rows(
                QStringLiteral("SELECT CODIGO_EMPENHO, DESCRICAO_EMPENHO, RAZAO_SOCIAL_CLIENTE, "
                               "CODIGO_CLIENTE, \"KOVRA.FORMATA_CNPJ\"(CNPJ_CLIENTE), "
                               "substr(DATA_EMISSAO, 9, 2) || '/' || substr(DATA_EMISSAO, 6, 2) "
                               "|| '/' || substr(DATA_EMISSAO, 1, 4) "
                               "FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\" "
                               "WHERE SEQUENCIAL_TITULO_RECEBER = %1")
                    .arg(chave))[0];
            const QString conta =
                QStringLiteral("Conta Contábil: ") + ref[0] + QStringLiteral(" - ") + ref[1];
            const QString emissao = QStringLiteral("Emissão: ") + ref[5];
            const QString cliente = QStringLiteral("Cliente: ") + ref[3] + QStringLiteral(" - ") +
                                    ref[2] + QStringLiteral(" (") + ref[4] + QStringLiteral(")");
            // Name and code are joined without a separator: ALFA with code 12 gives ALFA12. The
            // code keeps two clients of the same name in separate blocks.
            const QString chaveCliente = ref[2] + ref[3];
            EXPECT_EQ(l["CNPJ_CLIENTE"].toString(), ref[4]);
            EXPECT_EQ(l["SEQUENCIAL_BORDERO"].toDouble(), 0.0);
            // Grouping 0 breaks by account, issue date and client, and is the only one with a
            // third level.
            if (agrupamento == 0) {
                EXPECT_EQ(l["QUEBRA1"].toString(), ref[0]);
                EXPECT_EQ(l["QUEBRA3"].toString(), chaveCliente);
                EXPECT_EQ(l["DESCRICAO_QUEBRA1"].toString(), conta);
                EXPECT_EQ(l["DESCRICAO_QUEBRA2"].toString(), emissao);
                EXPECT_EQ(l["DESCRICAO_QUEBRA3"].toString(), cliente);
            } else if (agrupamento == 1) {
                // Grouping 1 breaks by issue date, then client, so the third key and its label
                // must be empty.
                EXPECT_EQ(l["QUEBRA2"].toString(), chaveCliente);
                EXPECT_TRUE(l["QUEBRA3"].isNullOrEmpty());
                EXPECT_EQ(l["DESCRICAO_QUEBRA1"].toString(), emissao);
                EXPECT_EQ(l["DESCRICAO_QUEBRA2"].toString(), cliente);
                EXPECT_TRUE(l["DESCRICAO_QUEBRA3"].isNullOrEmpty());
            } else {
                // Grouping 2 reverses that order: client first, then issue date.
                EXPECT_EQ(l["QUEBRA1"].toString(), chaveCliente);
                EXPECT_EQ(l["DESCRICAO_QUEBRA1"].toString(), cliente);
                EXPECT_EQ(l["DESCRICAO_QUEBRA2"].toString(), emissao);
                EXPECT_TRUE(l["DESCRICAO_QUEBRA3"].isNullOrEmpty());
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Created before any test runs and alive until all have finished. The shared fixture, being
    // static, is destroyed only after main returns, and therefore after this object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The web form's side of the filters without a server: what reaches pendrec-host, and what is
// refused before any run with a message for the user.

#include "server/web/FilterForm.h"

#include <gtest/gtest.h>

namespace {

FilterForm::Fields fields(std::initializer_list<std::pair<const char*, const char*>> list) {
    FilterForm::Fields out;
    for (const auto& [k, v] : list)
        out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

TEST(FilterForm, ValuesBecomeTheWindowsControlsInTabOrder) {
    struct Case {
        const char* name;
        FilterForm::Fields form;
        QStringList arguments;
    };
    const QString all[] = {
        QStringLiteral("chkOrigemAdiantamento"), QStringLiteral("chkOrigemConversao"),
        QStringLiteral("chkOrigemDiversos"), QStringLiteral("chkOrigemFaturamento")};
    auto origins = [&](FilterForm::Fields f) {
        for (const QString& o : all)
            f.append({o, QStringLiteral("1")});
        return f;
    };
    const Case cases[] = {
        {"the initial form sets nothing", origins(fields({{"formato", "pdf"}})), {}},
        {"the data format sets nothing either", origins(fields({{"formato", "json"}})), {}},
        {"browser date, base date, grouping",
         origins(fields({{"formato", "pdf"},
                         {"rdgAgrupamento", "2"},
                         {"edtDataBase", "2024-03-15"},
                         {"cbxDataBase", "1"}})),
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--set",
          "rdgAgrupamento=2"}},
        // A date whose box is unchecked is read-only in the window: it is not sent.
        {"date without its box",
         origins(fields({{"formato", "pdf"}, {"edtDataBase", "15/03/2024"}})),
         {}},
        {"codes, 0 meaning all",
         origins(fields({{"formato", "xlsx"},
                         {"edtCliente", "12"},
                         {"NumEdit1", "0"},
                         {"NumEdit2", ""},
                         {"cbxEmpresa", "1"}})),
         {"--set", "cbxEmpresa=1", "--set", "edtCliente=12"}},
        {"origins that differ from the window's start",
         fields({{"formato", "pdf"}, {"chkOrigemContrato", "1"}, {"chkOrigemFaturamento", "1"}}),
         {"--uncheck", "chkOrigemAdiantamento", "--check", "chkOrigemContrato", "--uncheck",
          "chkOrigemConversao", "--uncheck", "chkOrigemDiversos"}},
        {"instruction only with Imprimir Dados",
         origins(fields({{"formato", "pdf"},
                         {"GRB_ImprimirHistorico", "RDB_Instrucao"},
                         {"EDT_Instrucao", "3"}})),
         {}},
        {"instruction with Imprimir Dados",
         origins(fields({{"formato", "pdf"},
                         {"CHK_ImprimirDados", "1"},
                         {"GRB_ImprimirHistorico", "RDB_Instrucao"},
                         {"EDT_Instrucao", "3"}})),
         {"--check", "CHK_ImprimirDados", "--check", "RDB_Instrucao", "--set", "EDT_Instrucao=3"}},
    };
    for (const Case& c : cases) {
        FilterForm form;
        QString problem;
        ASSERT_TRUE(form.read(c.form, &problem)) << c.name << ": " << problem.toStdString();
        EXPECT_EQ(form.hostArguments(), c.arguments) << c.name;
    }
}

TEST(FilterForm, HostileValuesAreRefusedWithAMessage) {
    const QString longText(FilterForm::kLongestValue + 1, QLatin1Char('9'));
    struct Case {
        FilterForm::Fields form;
        const char* message;
    };
    const Case cases[] = {
        {fields({{"formato", "pdf"}, {"edtCliente", "1' OR '1'='1"}}),
         "Código inválido em \"Cliente\": use apenas algarismos."},
        {fields({{"formato", "pdf"}, {"NumEdit1", "-1"}}),
         "Código inválido em \"Região Venda\": use apenas algarismos."},
        {fields({{"formato", "pdf"}, {"cbxEmpresa", "1;DROP"}}),
         "Código inválido em \"Empresa\": use apenas algarismos."},
        {{{QStringLiteral("formato"), QStringLiteral("pdf")},
          {QStringLiteral("edtGrupo"), longText}},
         "O valor do campo \"edtGrupo\" é longo demais (até 64 caracteres)."},
        {fields({{"formato", "pdf"}, {"edtDataBase", "31/02/2026"}}),
         "Data inválida em \"Data Base\": use dd/mm/aaaa."},
        {fields({{"formato", "pdf"}, {"edtVencimentoInicial", "<script>"}}),
         "Data inválida em \"Vencimento inicial\": use dd/mm/aaaa."},
        {fields({{"formato", "pdf"}, {"B_Imprime", "1"}}),
         "Campo desconhecido no formulário: \"B_Imprime\"."},
        {fields({{"formato", "pdf"}, {"--plugin", "/tmp/x.so"}}),
         "Campo desconhecido no formulário: \"--plugin\"."},
        {fields({{"formato", "pdf"}, {"edtCliente", "1"}, {"edtCliente", "2"}}),
         "O campo \"edtCliente\" foi enviado mais de uma vez."},
        {fields({{"formato", "exe"}}),
         "Formato inválido: escolha PDF, planilha (xlsx) ou dados (JSON)."},
        {fields({{"formato", "JSON"}}),
         "Formato inválido: escolha PDF, planilha (xlsx) ou dados (JSON)."},
        {fields({{"edtCliente", "1"}}),
         "Formato inválido: escolha PDF, planilha (xlsx) ou dados (JSON)."},
        {fields({{"formato", "pdf"}, {"rdgAgrupamento", "3"}}), "Agrupamento inválido."},
        {fields({{"formato", "pdf"}, {"GRB_ImprimirHistorico", "B_Sair"}}),
         "Opção de impressão inválida."},
    };
    for (const Case& c : cases) {
        FilterForm form;
        QString problem;
        EXPECT_FALSE(form.read(c.form, &problem)) << c.message;
        EXPECT_EQ(problem.toStdString(), c.message);
    }
}

TEST(FilterForm, TheFormShowsValuesEscaped) {
    FilterForm form;
    QString problem;
    // A refused form is shown again with what was typed: as text, never as markup.
    form.read(fields({{"formato", "pdf"}, {"edtCliente", "\"><b>x</b>"}}), &problem);
    const QString html = form.html(QStringLiteral("tok"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>x")));
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;&gt;&lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"csrf\" value=\"tok\"")));
}

} // namespace

// The web form's side of the filters without a server: what reaches pendrec-host, and what is
// refused before any run with a message for the user.

#include "server/web/FilterForm.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order given and any repeated name, as a posted form may have them. The tests of tab
// order and of a field sent twice depend on both. Names and values are read as UTF-8.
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
    // The origin boxes that start out checked in the window. `chkOrigemContrato` is not among
    // them, because it starts unchecked.
    const QString all[] = {
        QStringLiteral("chkOrigemAdiantamento"), QStringLiteral("chkOrigemConversao"),
        QStringLiteral("chkOrigemDiversos"), QStringLiteral("chkOrigemFaturamento")};
    // A browser sends nothing for an unchecked box, so a form that leaves these four out asks for
    // them to be unchecked. Adding them puts the origins in their starting state, and a case then
    // shows only the arguments of the fields it is about. `f` is taken by value, so the append
    // works on a copy.
    auto origins = [&](FilterForm::Fields f) {
        for (const QString& o : all)
            f.append({o, QStringLiteral("1")});
        return f;
    };
    // Arguments appear only for what differs from the window's starting state, and they follow the
    // window's order, not the form's: `cbxDataBase` is posted last but comes out first, ahead of
    // the date it enables. A browser's 2024-03-15 becomes 15/03/2024, while a date already typed
    // as dd/mm/yyyy passes unchanged. A code of 0 or an empty one yields no argument. The
    // instruction choice and its number are dropped without an error unless `CHK_ImprimirDados` is
    // checked.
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
        {"dates of their checked box",
         origins(fields({{"formato", "pdf"},
                         {"chkVencimento", "1"},
                         {"edtVencimentoInicial", "01/02/2024"},
                         {"edtVencimentoFinal", "2024-02-29"}})),
         {"--check", "chkVencimento", "--set", "edtVencimentoInicial=01/02/2024", "--set",
          "edtVencimentoFinal=29/02/2024"}},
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
    // A new form for each case, so no value carries over from the one before.
    for (const Case& c : cases) {
        FilterForm form;
        QString problem;
        // Stops at the first refused form, because the arguments are meaningful only after a
        // successful read.
        ASSERT_TRUE(form.read(c.form, &problem)) << c.name << ": " << problem.toStdString();
        // Compares the whole list, so a missing, extra or misplaced argument fails the case.
        EXPECT_EQ(form.hostArguments(), c.arguments) << c.name;
    }
}

TEST(FilterForm, HostileValuesAreRefusedWithAMessage) {
    // One character over the limit and made of digits only, so length is the only thing wrong with
    // it.
    const QString longText(FilterForm::kLongestValue + 1, QLatin1Char('9'));
    // A posted form and the exact message it must produce.
    struct Case {
        FilterForm::Fields form;
        const char* message;
    };
    // A date's format is checked before its box: "31/02/2026" and "<script>" are reported as
    // invalid dates although their boxes are unchecked too, while a well-formed date gets the
    // message about the box. Any name the form does not know is refused, not ignored, whether it
    // resembles a control or a command-line option. The format must match exactly, so "JSON" in
    // capitals fails just as a missing format does. Messages name a field by its label, except
    // those for length, repetition and unknown names, which quote the posted name.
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
        // A date the window would not take while its box is unchecked is refused, not dropped.
        {fields({{"formato", "pdf"}, {"edtVencimentoInicial", "01/02/2024"}}),
         "A data em \"Vencimento inicial\" só vale com \"Vencimento\" marcado: marque a caixa ou "
         "apague a data."},
        {fields({{"formato", "pdf"}, {"edtVencimentoFinal", "2024-02-29"}}),
         "A data em \"Vencimento final\" só vale com \"Vencimento\" marcado: marque a caixa ou "
         "apague a data."},
        {fields({{"formato", "pdf"}, {"edtDataBase", "15/03/2024"}}),
         "A data em \"Data Base\" só vale com \"Data Base\" marcado: marque a caixa ou apague a "
         "data."},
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
        // Compared as UTF-8 bytes, which is how the accented letters in the expected literals are
        // taken.
        EXPECT_EQ(problem.toStdString(), c.message);
    }
}

// What a browser shows of one field of the form's HTML: its input (or list) tag.
QString tagOf(const QString& html, const QString& name) {
    // The closing quote is part of the search, so a name that is only the beginning of a longer
    // one does not match. A name that is not in the page gives an empty string.
    const qsizetype at = html.indexOf(QStringLiteral("id=\"%1\"").arg(name));
    if (at < 0)
        return QString();
    // Searches backwards from the id to the start of its own tag, since other attributes may come
    // before the id.
    const qsizetype from = html.lastIndexOf(QLatin1Char('<'), at);
    // Both angle brackets are kept, hence the + 1: a tag from position 10 to 40 is 31 characters.
    // The first closing bracket after the id ends the tag, which holds as long as attribute values
    // are written escaped.
    return html.mid(from, html.indexOf(QLatin1Char('>'), at) - from + 1);
}

TEST(FilterForm, ARefusedFormKeepsEveryValueAndMarksEachFaultyFieldBesideIt) {
    FilterForm form;
    QString problem;
    // Two faults, the first early in the form: everything after it must survive.
    const FilterForm::Fields posted = fields({{"formato", "xlsx"},
                                              {"cbxDataBase", "1"},
                                              {"edtDataBase", "31/02/2024"},
                                              {"chkVencimento", "1"},
                                              {"edtVencimentoInicial", "01/02/2024"},
                                              {"edtVencimentoFinal", "29/02/2024"},
                                              {"edtGrupo", "5"},
                                              {"edtCliente", "Silva"},
                                              {"edtMoeda", "2"},
                                              {"chkOrigemContrato", "1"},
                                              {"chkOrigemFaturamento", "1"},
                                              {"CHK_ImprimirDados", "1"},
                                              {"GRB_ImprimirHistorico", "RDB_Instrucao"},
                                              {"rdgAgrupamento", "2"}});
    // Reading goes on after the first fault. The return value and `problem` report only the first
    // one, while `problems()` holds them all.
    EXPECT_FALSE(form.read(posted, &problem));
    EXPECT_EQ(problem, QStringLiteral("Data inválida em \"Data Base\": use dd/mm/aaaa."));
    // The two faults are the 31st of February and the letters in a code field. The size is checked
    // before `at(1)` is read.
    ASSERT_EQ(form.problems().size(), 2);
    EXPECT_EQ(form.problems().at(1).first, QStringLiteral("edtCliente"));
    // Drawn from the refused form, so it must show what was posted and not the starting values.
    const QString html = form.html(QStringLiteral("tok"));
    struct Kept {
        const char* field;
        const char* shows;
    };
    // The faulty values are here exactly as typed, next to good ones from before and after them. A
    // box shows its state through the `checked` attribute, so the space in front is part of the
    // text looked for.
    const Kept kept[] = {
        {"edtDataBase", "value=\"31/02/2024\""},
        {"edtVencimentoInicial", "value=\"01/02/2024\""},
        {"edtVencimentoFinal", "value=\"29/02/2024\""},
        {"edtGrupo", "value=\"5\""},
        {"edtCliente", "value=\"Silva\""},
        {"edtMoeda", "value=\"2\""},
        {"chkOrigemContrato", " checked"},
        {"chkOrigemFaturamento", " checked"},
        {"CHK_ImprimirDados", " checked"},
        {"cbxDataBase", " checked"},
        {"chkVencimento", " checked"},
    };
    for (const Kept& k : kept)
        EXPECT_TRUE(tagOf(html, QLatin1String(k.field)).contains(QLatin1String(k.shows)))
            << k.field << ": " << tagOf(html, QLatin1String(k.field)).toStdString();
    // These boxes start out checked but were not posted. Showing them checked again would undo the
    // user's choice, so what was posted wins over the starting state.
    for (const char* unchecked :
         {"chkOrigemAdiantamento", "chkOrigemConversao", "chkOrigemDiversos"})
        EXPECT_FALSE(tagOf(html, QLatin1String(unchecked)).contains(QLatin1String(" checked")))
            << unchecked;
    // Each choice of a radio group is its own tag, so these are looked for in the whole page by
    // name or value, not through `tagOf`.
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"rdgAgrupamento\" value=\"2\" checked")));
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"RDB_Instrucao\" checked")));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"formato\" value=\"xlsx\" checked")));
    // Each message beside its field, tied to it; the focus on the first.
    for (const auto& [field, message] : form.problems()) {
        // The field's tag must refer to the id of the message's span, `erro-` and the field name,
        // so that the two are tied together for assistive technology and not only by position.
        const QString tag = tagOf(html, field);
        EXPECT_TRUE(tag.contains(QStringLiteral("aria-invalid=\"true\""))) << tag.toStdString();
        EXPECT_TRUE(tag.contains(QStringLiteral("erro-") + field)) << tag.toStdString();
        // The messages contain double quotes around the field's label, which the page writes as
        // `&quot;`. The expected text is escaped the same way, or it would never match.
        EXPECT_TRUE(html.contains(QStringLiteral("<span id=\"erro-%1\" class=\"erro\">%2</span>")
                                      .arg(field, message.toHtmlEscaped())))
            << field.toStdString();
    }
    // Two fields are faulty but only one may take the focus, and it is the first in the form.
    EXPECT_EQ(html.count(QStringLiteral(" autofocus")), 1);
    EXPECT_TRUE(tagOf(html, QStringLiteral("edtDataBase")).contains(QStringLiteral(" autofocus")));
    // One mark per problem, so no field without a fault is marked.
    EXPECT_EQ(html.count(QStringLiteral("aria-invalid")), 2);
}

TEST(FilterForm, DatesAreDisabledWhileTheirBoxIsUnchecked) {
    FilterForm form;
    QString problem;
    // `cbxDataBase` is checked and its date left out, which the form accepts. `chkVencimento` is
    // not posted and so counts as unchecked.
    ASSERT_TRUE(form.read(fields({{"formato", "pdf"}, {"cbxDataBase", "1"}}), &problem));
    const QString html = form.html(QStringLiteral("tok"));
    // Both dates of the unchecked box are disabled, while the base date stays open for typing
    // because its own box is checked.
    EXPECT_TRUE(
        tagOf(html, QStringLiteral("edtVencimentoInicial")).contains(QStringLiteral(" disabled")));
    EXPECT_TRUE(
        tagOf(html, QStringLiteral("edtVencimentoFinal")).contains(QStringLiteral(" disabled")));
    EXPECT_FALSE(tagOf(html, QStringLiteral("edtDataBase")).contains(QStringLiteral(" disabled")));
}

TEST(FilterForm, TheSummaryIsWhatTheRunIsGiven) {
    FilterForm form;
    QString problem;
    // The names belonging to the company codes. They are set before the form is read, and the
    // summary then shows code 3 as its name.
    form.setCompanies({{QStringLiteral("0"), QStringLiteral("<Todas>")},
                       {QStringLiteral("3"), QStringLiteral("Kovra Sul")}});
    ASSERT_TRUE(form.read(fields({{"formato", "xlsx"},
                                  {"cbxEmpresaLocal", "0"},
                                  {"cbxEmpresa", "3"},
                                  {"chkVencimento", "1"},
                                  {"edtVencimentoInicial", "01/02/2024"},
                                  {"edtCliente", "12"},
                                  {"chkOrigemFaturamento", "1"},
                                  {"rdgAgrupamento", "1"}}),
                          &problem))
        << problem.toStdString();
    // The summary lists labels and readable values in the window's order. Boxes at their starting
    // state are left out: `chkOrigemFaturamento` was posted and starts checked,
    // `chkOrigemContrato` was not and starts unchecked. The three origins that start checked but
    // were not posted appear as "não". Fields with no value, such as the final due date, have no
    // line, whereas the local company is listed even at code 0, as "<Todas>".
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Formato"), QStringLiteral("Planilha (xlsx)")},
        {QStringLiteral("Empresa Local"), QStringLiteral("<Todas>")},
        {QStringLiteral("Empresa"), QStringLiteral("Kovra Sul")},
        {QStringLiteral("Vencimento"), QStringLiteral("sim")},
        {QStringLiteral("Vencimento inicial"), QStringLiteral("01/02/2024")},
        {QStringLiteral("Cliente"), QStringLiteral("12")},
        {QStringLiteral("Origem Adiantamento"), QStringLiteral("não")},
        {QStringLiteral("Origem Conversão"), QStringLiteral("não")},
        {QStringLiteral("Origem Diversos"), QStringLiteral("não")},
        {QStringLiteral("Agrupamento"), QStringLiteral("Data e Cliente")},
    };
    // Order counts as well as content, since this is a comparison of lists of pairs.
    EXPECT_EQ(form.summary(), expected);
}

TEST(FilterForm, TheFormShowsValuesEscaped) {
    FilterForm form;
    QString problem;
    // A refused form is shown again with what was typed: as text, never as markup.
    form.read(fields({{"formato", "pdf"}, {"edtCliente", "\"><b>x</b>"}}), &problem);
    // The typed text begins with a quote and a closing bracket, which unescaped would end the
    // `value` attribute and the tag, leaving the rest to be read as markup.
    const QString html = form.html(QStringLiteral("tok"));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>x")));
    // The same text with its quote and brackets as entities: the browser shows what was typed, and
    // the attribute stays whole.
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;&gt;&lt;b&gt;x&lt;/b&gt;")));
    // The token handed to `html` comes back as the value of the form's `csrf` field.
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"csrf\" value=\"tok\"")));
}

} // namespace

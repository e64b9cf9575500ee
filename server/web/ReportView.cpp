/*
 * Serves the on-screen view of one run, either as an HTML page or as JSON lists of groups and
 * titles. answer() is the way in: it refuses runs that have no view, gets the run's index through
 * the small cache in indexes_, and passes on to page(), groups() or titles() by the rest of the
 * URL. The page has an empty table body and carries only the headings, filters and report totals;
 * the rows travel through the JSON answers. Failures take the form of the request, HTML for /tela
 * and an "erro" object otherwise.
 */
#include "server/web/ReportView.h"

#include "server/log/ServerLog.h"
#include "server/web/Pages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

namespace {

// The headings of the columns a title may carry, as the printed report names them.
const char* const kColumnHeadings[][2] = {
    {"codigo_empresa", "Empresa"},
    {"codigo_empresa_local", "Empresa local"},
    {"data_emissao", "Emissão"},
    {"data_vencimento", "Vencimento"},
    {"prazo", "Prazo"},
    {"cifra2", "Moeda"},
    {"valor_bruto", "Valor bruto"},
    {"acrescimo", "Acréscimo"},
    {"desconto", "Desconto"},
    {"liquido", "Líquido"},
    {"liquido_atualizado", "Líquido atualizado"},
    {"sequencial_titulo_receber", "Sequencial"},
    {"numero_titulo", "Título"},
    {"razao_social_representante", "Representante"},
    {"codigo_cliente", "Código do cliente"},
    {"razao_social_cliente", "Cliente"},
    {"cnpj_cliente", "CNPJ"},
    {"historico", "Histórico"},
    {"codigo_instrucao_cobranca", "Instrução"},
    {"descricao_instrucao_cobranca", "Descrição da instrução"},
};

// The filters the page header shows, in its order.
const char* const kFilterHeadings[][2] = {
    {"empresa", "Empresa"},
    {"empresa_local", "Empresa local"},
    {"data_base", "Data base"},
    {"vencimento", "Vencimento"},
    {"regiao", "Região"},
    {"agente", "Agente"},
    {"grupo", "Grupo"},
    {"conta_contabil", "Conta contábil"},
    {"matriz", "Matriz"},
    {"cliente", "Cliente"},
    {"moeda", "Moeda"},
    {"bordero", "Borderô"},
    {"agrupamento", "Agrupamento"},
};

// A column missing from the table is shown under its own name, so a new column in the data appears
// without a change here: "prazo" gives "Prazo", while "xyz" stays "xyz".
QString heading(const QString& column) {
    for (const auto& c : kColumnHeadings)
        if (column == QLatin1String(c[0]))
            return QString::fromUtf8(c[1]);
    return column;
}

// Escapes <, >, & and the double quote but not the single quote, so attributes filled through it
// must be written in double quotes, as they are in page().
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

ReportView::Answer json(const QJsonObject& o, int status = 200) {
    return {status, "application/json", QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

ReportView::Answer jsonError(const QString& text, int status) {
    return json({{QStringLiteral("erro"), text}}, status);
}

// A page number of the query: 0 when absent, nullopt when not a small whole number.
std::optional<int> pageOf(const QUrlQuery& query) {
    // Present but empty is not the same as absent: "pagina=" goes on to the pattern, fails it and
    // ends as a 400.
    if (!query.hasQueryItem(QStringLiteral("pagina")))
        return 0;
    // Six digits at the utmost keep toInt() within range. "12" gives 12, while "-1" and "1234567"
    // give nullopt.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    const QString p = query.queryItemValue(QStringLiteral("pagina"));
    if (!digits.match(p).hasMatch())
        return std::nullopt;
    return p.toInt();
}

// Rounds up: 101 items at 50 a page make (101 + 49) / 50 = 3 pages, 100 make 2 and none make 0.
// Pages count from 0, so the last one is this number less one.
int pagesOf(qint64 items, int perPage) {
    return int((items + perPage - 1) / perPage);
}

// Reads from the Qt resources built into the program. A resource that cannot be opened gives an
// empty array, and asset() then still answers its path, with an empty body.
QByteArray resource(const QString& name) {
    QFile f(QStringLiteral(":/web/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The alternatives stand without brackets around them, so the route that takes this fragment in
// must group it. The pattern limits a path to 80 digits and dots but not their order; something
// like "..3" gets through and is left to the index lookup.
QString ReportView::routePattern() {
    return QStringLiteral("/tela|/grupos(?:/[0-9.]{1,80})?(?:/titulos)?");
}

std::optional<ReportView::Asset> ReportView::asset(const QString& path) {
    if (path == QLatin1String("/tela.js"))
        return Asset{"text/javascript; charset=utf-8", resource(QStringLiteral("tela.js"))};
    if (path == QLatin1String("/tela.css"))
        return Asset{"text/css; charset=utf-8", resource(QStringLiteral("tela.css"))};
    return std::nullopt;
}

// Finds the index by run id alone; on a hit resultFile is not looked at, so a finished run's file
// must not change while its index is kept. The shared pointer keeps an index alive for a request
// that still uses it after it has left the list.
std::shared_ptr<const ResultIndex> ReportView::index(const ReportRun& run,
                                                     const QString& resultFile) {
    for (auto it = indexes_.begin(); it != indexes_.end(); ++it)
        if (it->first == run.id) {
            // splice() relinks the node without copying it, and the iterator stays valid, so it
            // can still be read on the next line.
            indexes_.splice(indexes_.begin(), indexes_, it);
            return it->second;
        }
    QString why;
    std::optional<ResultIndex> built = ResultIndex::build(resultFile, &why);
    // A failed build is logged but not remembered, so the next request for the run tries the file
    // again.
    if (!built) {
        ServerLog::write(QStringLiteral("the data of run %1 cannot be read: %2").arg(run.id, why));
        return nullptr;
    }
    indexes_.emplace_front(run.id, std::make_shared<const ResultIndex>(std::move(*built)));
    // The entry at the back is the one unused for longest. With four kept, a fifth index makes the
    // size 5 and pushes that one out; the new index at the front is unaffected.
    if (indexes_.size() > kIndexesKept)
        indexes_.pop_back();
    return indexes_.front().second;
}

// Expects rest to have matched routePattern(): whatever is not "/tela" is cut as a /grupos path
// without another check. The checks run from the run to the data to the query, so a run without a
// view answers 404 even when its query is malformed too.
ReportView::Answer ReportView::answer(const ReportRun& run, const QString& resultFile,
                                      const QString& rest, const QUrlQuery& query,
                                      const QString& csrf) {
    const bool html = rest == QLatin1String("/tela");
    // Only a finished data run has a view; for any other it does not exist.
    if (run.state != ReportRun::State::Done || run.format != QLatin1String("json"))
        return html ? Answer{404, "text/html; charset=utf-8", Pages::notFound().toUtf8()}
                    : jsonError(QStringLiteral("não encontrado"), 404);
    // Held in a local for the whole request, because the references passed on below point into
    // this index.
    const std::shared_ptr<const ResultIndex> idx = index(run, resultFile);
    if (!idx) {
        const QString gone = QStringLiteral("Os dados deste relatório não podem ser lidos; "
                                            "execute o relatório de novo.");
        return html ? Answer{500, "text/html; charset=utf-8",
                             Pages::framed(QStringLiteral("Relatório na tela"),
                                           QStringLiteral("<p class=\"mensagem\" "
                                                          "role=\"alert\">%1</p>\n")
                                               .arg(esc(gone)),
                                           csrf, QString())
                                 .toUtf8()}
                    : jsonError(gone, 500);
    }
    if (html)
        return page(run, *idx, csrf);
    const std::optional<int> pageNumber = pageOf(query);
    if (!pageNumber)
        return jsonError(QStringLiteral("Página inválida."), 400);
    // /grupos, /grupos/PATH, /grupos/titulos, /grupos/PATH/titulos
    QString path = rest.mid(int(sizeof("/grupos")) - 1);
    // The ending goes before the leading slash, since "/grupos/titulos" leaves only "/titulos"
    // here and would no longer match without its slash. "/grupos/3.0/titulos" becomes
    // "/3.0/titulos", then "/3.0", then "3.0"; "/grupos" and "/grupos/titulos" both end as the
    // empty path.
    const bool wantsTitles = path.endsWith(QLatin1String("/titulos"));
    if (wantsTitles)
        path.chop(int(sizeof("/titulos")) - 1);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (!wantsTitles)
        return groups(*idx, path, *pageNumber);
    const QString column = query.queryItemValue(QStringLiteral("ordem"), QUrl::FullyDecoded);
    const QString direction = query.queryItemValue(QStringLiteral("sentido"));
    // Only a column named in the result's own head reaches the index. The comparison is exact, and
    // an absent "ordem" passes as an empty column.
    if (!column.isEmpty() &&
        !idx->head().value(QStringLiteral("colunas")).toArray().contains(column))
        return jsonError(QStringLiteral("Coluna de ordenação inválida."), 400);
    if (!direction.isEmpty() && direction != QLatin1String("asc") &&
        direction != QLatin1String("desc"))
        return jsonError(QStringLiteral("Sentido de ordenação inválido."), 400);
    // An absent "sentido" counts as ascending, because only "desc" sets the flag.
    return titles(*idx, path, *pageNumber, column, direction == QLatin1String("desc"));
}

// Lists one page of a group's direct children. A page past the end is no error: the loop does not
// run, and the answer is a 200 with an empty list and the usual counts.
ReportView::Answer ReportView::groups(const ResultIndex& index, const QString& path, int page) {
    const ResultIndex::Group* g = index.group(path);
    if (!g)
        return jsonError(QStringLiteral("grupo não encontrado"), 404);
    QJsonArray list;
    // Widened before multiplying, so the product is not worked out in int. At 50 a page, page 2
    // would start at child 100.
    const qsizetype first = qsizetype(page) * ResultIndex::kGroupsPerPage;
    for (qsizetype i = first; i < g->groups.size() && i < first + ResultIndex::kGroupsPerPage;
         ++i) {
        // i counts from the group's first child, not from the page's, so a child has the same path
        // whichever page lists it.
        const QString childPath = ResultIndex::childPath(path, int(i));
        // Dereferenced without a test, which relies on childPath() and group() agreeing for every
        // position below g->groups.size().
        const ResultIndex::Group& child = *index.group(childPath);
        list.append(QJsonObject{{QStringLiteral("caminho"), childPath},
                                {QStringLiteral("nivel"), child.level},
                                {QStringLiteral("chave"), child.key},
                                {QStringLiteral("legenda"), child.caption},
                                {QStringLiteral("totais"), child.totals},
                                {QStringLiteral("grupos"), double(child.groups.size())},
                                {QStringLiteral("titulos"), double(child.titles)}});
    }
    // "grupos" is the array of children here but a count inside each child. "total" counts the
    // children over all pages, not those in the list.
    return json(
        {{QStringLiteral("caminho"), path},
         {QStringLiteral("nivel"), g->level},
         {QStringLiteral("total"), double(g->groups.size())},
         {QStringLiteral("titulos"), double(g->titles)},
         {QStringLiteral("pagina"), page},
         {QStringLiteral("paginas"), pagesOf(g->groups.size(), ResultIndex::kGroupsPerPage)},
         {QStringLiteral("grupos"), list}});
}

// Wraps the rows that the index picks and sorts. The page number is not compared with the page
// count here, so a page past the end is left to index.titles().
ReportView::Answer ReportView::titles(const ResultIndex& index, const QString& path, int page,
                                      const QString& column, bool descending) {
    const ResultIndex::Group* g = index.group(path);
    if (!g)
        return jsonError(QStringLiteral("grupo não encontrado"), 404);
    return json({{QStringLiteral("caminho"), path},
                 {QStringLiteral("nivel"), g->level},
                 {QStringLiteral("total"), double(g->titles)},
                 {QStringLiteral("pagina"), page},
                 {QStringLiteral("paginas"), pagesOf(g->titles, ResultIndex::kTitlesPerPage)},
                 {QStringLiteral("titulos"), index.titles(*g, page, column, descending)}});
}

ReportView::Answer ReportView::page(const ReportRun& run, const ResultIndex& index,
                                    const QString& csrf) const {
    const QJsonObject& head = index.head();
    const QJsonObject filters = head.value(QStringLiteral("filtros")).toObject();
    // Both values go in through one arg() call, which replaces the markers in a single pass, so a
    // "%2" inside the title stays as text. Each T of "emissao" becomes a blank, which parts the
    // date and time of an ISO 8601 stamp.
    QString body = QStringLiteral("<p class=\"tela-titulo\">%1 · emitido em %2</p>\n<dl "
                                  "class=\"tela-filtros\">\n")
                       .arg(esc(head.value(QStringLiteral("titulo")).toString()),
                            esc(head.value(QStringLiteral("emissao"))
                                    .toString()
                                    .replace(QLatin1Char('T'), QLatin1Char(' '))));
    // Goes by the table and not by the data, so a filter without an entry in kFilterHeadings is
    // not shown. A missing or non-string value reads as empty text and is skipped too.
    for (const auto& f : kFilterHeadings) {
        const QString v = filters.value(QLatin1String(f[0])).toString();
        // A date range left open prints as " / / "; it says nothing.
        if (v.contains(QRegularExpression(QStringLiteral("[0-9A-Za-z]"))))
            body += QStringLiteral("<div><dt>%1</dt><dd>%2</dd></div>\n")
                        .arg(esc(QString::fromUtf8(f[1])), esc(v));
    }
    body += QStringLiteral("</dl>\n<p class=\"nota\" id=\"tela-ajuda\">Setas para andar pelas "
                           "linhas; Enter ou seta para a direita abre um grupo, seta para a "
                           "esquerda o fecha. Os botões dos títulos das colunas ordenam os "
                           "títulos dentro de cada grupo.</p>\n");
    body += QStringLiteral("<div class=\"tela-quadro\">\n<table id=\"tela\" role=\"treegrid\" "
                           "aria-label=\"Pendentes a receber por grupo\" "
                           "aria-describedby=\"tela-ajuda\" data-relatorio=\"%1\">\n<thead><tr "
                           "role=\"row\"><th role=\"columnheader\" scope=\"col\">Grupo</th>")
                .arg(esc(run.id));
    const QJsonArray columns = head.value(QStringLiteral("colunas")).toArray();
    // data-coluna keeps the raw column name, the form that "ordem" is checked against, while the
    // button shows the heading.
    for (const QJsonValue& c : columns)
        body += QStringLiteral("<th role=\"columnheader\" scope=\"col\" data-coluna=\"%1\" "
                               "aria-sort=\"none\"><button type=\"button\">%2</button></th>")
                    .arg(esc(c.toString()), esc(heading(c.toString())));
    // The totals travel as JSON inside a double-quoted attribute. Without escaping, the first
    // quote of {"liquido":1} would end the attribute.
    body += QStringLiteral("</tr></thead>\n<tbody></tbody>\n<tfoot><tr id=\"tela-total\" "
                           "data-totais=\"%1\"><th scope=\"row\">Total do relatório</th>")
                .arg(esc(QString::fromUtf8(
                    QJsonDocument(index.report().totals).toJson(QJsonDocument::Compact))));
    // One empty cell for each column keeps the foot as wide as the head: three columns make four
    // cells in both, counting the row heading.
    for (qsizetype i = 0; i < columns.size(); ++i)
        body += QStringLiteral("<td></td>");
    body += QStringLiteral("</tr></tfoot>\n</table>\n</div>\n<p id=\"tela-aviso\" "
                           "class=\"nota\" aria-live=\"polite\"></p>\n<p><a "
                           "href=\"/relatorios/%1\">Voltar à execução</a></p>\n")
                .arg(esc(run.id));
    // defer runs the script once the document is parsed, so the table above exists by then.
    const QString headLinks = QStringLiteral("<link rel=\"stylesheet\" href=\"/tela.css\">\n"
                                             "<script src=\"/tela.js\" defer></script>\n");
    return {200, "text/html; charset=utf-8",
            Pages::framed(QStringLiteral("Relatório na tela"), body, csrf, headLinks).toUtf8()};
}

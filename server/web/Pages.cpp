/*
 * Builds the server's HTML pages, its style sheet and the filter form's script as strings, from
 * nothing but the arguments. The functions in Pages put together a body and hand it to page(),
 * which wraps it in the common frame; pages for a logged-in user also get the bar from
 * navigation(). page() escapes the title only, so whoever builds a body must escape the values
 * placed in it. The forms written here post the csrf token as a hidden field, which is why the
 * token is passed through nearly every function.
 */
#include "server/web/Pages.h"

#include <QLocale>
#include <QTimeZone>

namespace {

// Replaces the angle brackets, the ampersand and the double quote, but not the single quote.
// Attributes that take a value must therefore be written with double quotes, as they are
// throughout.
QString escaped(const QString& s) {
    return s.toHtmlEscaped();
}

// The frame shared by all pages. Only the title is escaped; nav, body and head are inserted as
// HTML, so they must arrive ready.
QString page(const QString& title, const QString& body, const QString& nav = QString(),
             const QString& head = QString()) {
    // The four values go in through a single arg() call, which fills the markers in one pass. A %1
    // inside a user's text in the body therefore stays as it is; chained calls would replace it.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1</title>\n<link rel=\"stylesheet\" href=\"/estilo.css\">\n%4"
               "</head>\n<body>\n<header><h1>%1</h1>%2</header>\n<main>\n%3</main>\n"
               "</body>\n</html>\n")
        .arg(escaped(title), nav, body, head);
}

// Logging out is a form and not a link, because it is a POST that carries the token. The token is
// the only thing the bar needs from the session.
QString navigation(const QString& csrf) {
    return QStringLiteral("<nav><a href=\"/\">Novo relatório</a> · <a href=\"/relatorios\">Minhas "
                          "execuções</a> · <a href=\"/agendamentos\">Agendamentos</a> · <a "
                          "href=\"/chaves\">Chaves de acesso</a> <form "
                          "method=\"post\" action=\"/logout\" class=\"sair\">"
                          "<input type=\"hidden\" name=\"csrf\" value=\"%1\"><button "
                          "type=\"submit\">Sair</button></form></nav>")
        .arg(escaped(csrf));
}

// An empty text gives an empty string, so callers add the result without testing first. The text
// is escaped here and must be passed in raw, or it would show its entities.
QString message(const QString& text) {
    return text.isEmpty()
               ? QString()
               : QStringLiteral("<p class=\"mensagem\" role=\"alert\">%1</p>\n").arg(escaped(text));
}

// Shows the time in the server's own time zone. An invalid time, the mark of something that has
// not happened, becomes an empty string.
QString when(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                       : QString();
}

// The switch has no default, so a compiler that checks enum switches can point out a state added
// later. Failed leaves the switch and shares the final return with any value outside the enum.
QString stateText(ReportRun::State s) {
    switch (s) {
    case ReportRun::State::Queued:
        return QStringLiteral("Na fila");
    case ReportRun::State::Running:
        return QStringLiteral("Executando");
    case ReportRun::State::Done:
        return QStringLiteral("Pronto");
    case ReportRun::State::Cancelled:
        return QStringLiteral("Cancelado");
    case ReportRun::State::Failed:
        break;
    }
    return QStringLiteral("Falhou");
}

} // namespace

namespace Pages {

// The token is marker %4 although it stands first in the form: arg() goes by number, not by
// position. The message is added outside that arg() call, so percent signs in it are left alone.
QString login(const QString& text, const QString& user, const QString& csrf) {
    // The name is cut to 64 characters, the field's own maxlength, before it is escaped; cutting
    // afterwards could split an entity in the middle.
    return page(
        QStringLiteral("Relatório de Pendentes a Receber V2"),
        message(text) +
            QStringLiteral("<form method=\"post\" action=\"/login\" class=\"login\">\n"
                           "<input type=\"hidden\" name=\"csrf\" value=\"%4\">\n"
                           "<div class=\"campo\"><label for=\"usuario\">Usuário</label> <input "
                           "id=\"usuario\" name=\"usuario\" autocomplete=\"username\" required "
                           "maxlength=\"64\" value=\"%1\"%2></div>\n"
                           "<div class=\"campo\"><label for=\"senha\">Senha</label> <input "
                           "id=\"senha\" name=\"senha\" type=\"password\" "
                           "autocomplete=\"current-password\" required maxlength=\"128\"%3></div>\n"
                           "<p><button type=\"submit\">Entrar</button></p>\n</form>\n")
                .arg(escaped(user.left(64)),
                     // With the name kept, the password is what is left to type.
                     user.isEmpty() ? QStringLiteral(" autofocus") : QString(),
                     user.isEmpty() ? QString() : QStringLiteral(" autofocus"), escaped(csrf)));
}

// The form arrives as finished HTML and is inserted unchanged, whereas user and text are escaped
// here. The script is deferred, so it runs once the document is parsed and finds the whole form in
// place.
QString filters(const QString& user, const QString& csrf, const QString& formHtml,
                const QString& text) {
    return page(QStringLiteral("Relatório de Pendentes a Receber V2"),
                QStringLiteral("<p class=\"usuario\">Usuário: %1</p>\n").arg(escaped(user)) +
                    message(text) + formHtml,
                navigation(csrf), QStringLiteral("<script src=\"/busca.js\" defer></script>\n"));
}

// Shows the state, the counts, the message and the filters of one run, then what can be done in
// that state: links to the result when done, a cancel button while queued or running, nothing more
// after a failure or a cancellation.
QString run(const ReportRun& r, const QString& csrf) {
    // Single arg() calls are chained because the counts are numbers. Each call fills the lowest
    // marker left, so their order must follow %1 to %5. This works only because none of these
    // values contains a marker itself; free text needs the one-call form used for the filters
    // below. A format other than xlsx or json is labelled PDF.
    QString body =
        QStringLiteral("<dl class=\"execucao\">\n<dt>Estado</dt><dd id=\"estado\">%1</dd>\n"
                       "<dt>Linhas lidas</dt><dd id=\"linhas\">%2</dd>\n"
                       "<dt>Páginas escritas</dt><dd id=\"paginas\">%3</dd>\n"
                       "<dt>Formato</dt><dd>%4</dd>\n<dt>Pedido em</dt><dd>%5</dd>\n"
                       "</dl>\n")
            .arg(stateText(r.state))
            .arg(r.rows)
            .arg(r.pages)
            .arg(r.format == QLatin1String("xlsx")   ? QStringLiteral("Planilha (xlsx)")
                 : r.format == QLatin1String("json") ? QStringLiteral("Dados (JSON)")
                                                     : QStringLiteral("PDF"))
            .arg(when(r.created));
    body += message(r.message);
    // Without filters the heading is left out too, so no empty section appears.
    if (!r.filters.isEmpty()) {
        body += QStringLiteral("<h2>Filtros usados</h2>\n<dl class=\"filtros\" id=\"filtros\">\n");
        // Caption and value go in through one call: if a caption held the characters %2, chained
        // calls would put the value inside it.
        for (const auto& [caption, value] : r.filters)
            body +=
                QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(escaped(caption), escaped(value));
        body += QStringLiteral("</dl>\n");
    }
    switch (r.state) {
    case ReportRun::State::Done:
        // A JSON run has two uses, a view on the screen and a download. Both links hold %1, and
        // the single arg() fills each of them with the id.
        if (r.format == QLatin1String("json")) {
            body += QStringLiteral("<p><a id=\"tela\" href=\"/relatorios/%1/tela\">Ver na "
                                   "tela</a> · <a id=\"arquivo\" href=\"/relatorios/%1/arquivo\" "
                                   "download>Baixar os dados (JSON)</a></p>\n")
                        .arg(r.id);
            break;
        }
        // The download attribute makes the browser save the spreadsheet, while the PDF link lacks
        // it so that the browser can open the document itself.
        body += r.format == QLatin1String("xlsx")
                    ? QStringLiteral("<p><a id=\"arquivo\" href=\"/relatorios/%1/arquivo\" "
                                     "download>Baixar a planilha</a></p>\n")
                          .arg(r.id)
                    : QStringLiteral("<p><a id=\"arquivo\" href=\"/relatorios/%1/arquivo\">Abrir "
                                     "o PDF</a></p>\n")
                          .arg(r.id);
        break;
    case ReportRun::State::Queued:
    case ReportRun::State::Running:
        // Cancelling changes the run, so it is a POST with the token, like the logout.
        body += QStringLiteral("<form method=\"post\" action=\"/relatorios/%1/cancelar\">"
                               "<input type=\"hidden\" name=\"csrf\" value=\"%2\"><button "
                               "type=\"submit\">Cancelar</button></form>\n"
                               "<p class=\"nota\">Esta página se atualiza sozinha.</p>\n")
                    .arg(r.id, escaped(csrf));
        break;
    // Listed without an action so that the switch names every state; the message added above tells
    // the user what happened.
    case ReportRun::State::Failed:
    case ReportRun::State::Cancelled:
        break;
    }
    return page(QStringLiteral("Execução do relatório"), body, navigation(csrf));
}

// One row for each run, in the order of the list, with the request time as the link to its page.
// The pointers are borrowed for the call and dereferenced without a test, so none may be null.
QString runs(const QList<const ReportRun*>& list, const QString& csrf) {
    QString body;
    if (list.isEmpty()) {
        body = QStringLiteral("<p>Nenhuma execução recente.</p>\n");
    } else {
        body = QStringLiteral("<table>\n<thead><tr><th scope=\"col\">Pedido em</th><th "
                              "scope=\"col\">Formato</th><th scope=\"col\">Estado</th><th "
                              "scope=\"col\">Mensagem</th></tr></thead>\n<tbody>\n");
        for (const ReportRun* r : list)
            body += QStringLiteral("<tr><td><a href=\"/relatorios/%1\">%2</a></td><td>%3</td>"
                                   "<td>%4</td><td>%5</td></tr>\n")
                        .arg(r->id, when(r->created), r->format.toUpper(), stateText(r->state),
                             escaped(r->message));
        body += QStringLiteral("</tbody>\n</table>\n");
    }
    return page(QStringLiteral("Minhas execuções"), body, navigation(csrf));
}

// Gives a body built elsewhere the common frame and the navigation bar. The title must come in
// raw, since page() escapes it, but body and head must already be HTML.
QString framed(const QString& title, const QString& body, const QString& csrf,
               const QString& head) {
    return page(title, body, navigation(csrf), head);
}

// Takes no token and so shows no navigation bar, which lets it answer a request that has no
// session.
QString notFound() {
    return page(QStringLiteral("Não encontrado"),
                QStringLiteral("<p>Esta página não existe. <a href=\"/\">Voltar</a></p>\n"));
}

// The class names are shared with the markup of the page functions: campo, caixa, mensagem, chave
// and others must be renamed in both places. Order matters as well. The narrow-screen block
// overrides the campo and descricao rules with selectors of equal weight, so it wins only by
// standing after them.
QString styleSheet() {
    return QStringLiteral(
        "body{font-family:sans-serif;margin:1em auto;max-width:52em;padding:0 1em;color:#111}\n"
        "header h1{font-size:1.4em;color:#000080}\n"
        "nav{margin-bottom:1em}nav form.sair{display:inline;margin-left:1em}\n"
        "fieldset{margin:0 0 1em;border:1px solid #999;min-width:0}\n"
        ".campo{margin:.3em 0}.campo label{display:inline-block;min-width:16em}\n"
        "label.caixa{display:inline-block;margin-right:1em}\n"
        ".mensagem{border:2px solid #a00;padding:.5em;background:#fee}\n"
        "dl.execucao dt,dl.filtros dt{font-weight:bold}"
        "dl.execucao dd,dl.filtros dd{margin:0 0 .4em 1em}\n"
        "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em}\n"
        "button{padding:.3em 1em}\n"
        ":focus{outline:3px solid #06c}\n"
        ".descricao{font-weight:bold;color:#000080;margin-left:.5em}\n"
        ".erro{display:block;color:#a00;font-weight:bold;margin:.2em 0}\n"
        "[aria-invalid=true]{border:2px solid #a00}\n"
        "input:disabled{background:#eee}\n"
        // Every control is a target of at least 24 px, and nothing is wider than a phone.
        "input,select,button{min-height:24px;font-size:1em;max-width:100%;box-sizing:border-box}\n"
        "input[type=checkbox],input[type=radio]{width:24px;height:24px;margin:0 .3em 0 0;"
        "vertical-align:middle}\n"
        "table{max-width:100%}td,th{overflow-wrap:anywhere}\n"
        "@media (max-width:40em){.campo label{display:block;min-width:0}"
        ".descricao{display:block;margin-left:0}}\n"

        "code.chave{display:block;padding:.5em;background:#eef;word-break:break-all}\n"
        "form.revogar{display:inline}\n");
}

// A code field waits until typing has paused for 250 ms, then asks the server. Empty or all-digit
// text sends no request, since digits are a code already. Each request takes the next number in
// vez, and an answer is dropped if a newer request has gone out: with ana as 1 and anab as 2, a
// late answer to 1 cannot overwrite the list of 2. An HTTP error counts as an empty list. The text
// beside the field is the label of the option whose value equals the input, or else the text the
// page came with.
QString typeAheadScript() {
    // A raw literal, so the quotes in the script need no escaping; its text must not contain the
    // closing delimiter. For the dates, a disabled input is not submitted, so clearing the check
    // box also leaves the date out of the request. A date marked invalid stays enabled for
    // correction until its box is toggled.
    return QStringLiteral(
        R"JS(// The filter form's script. The date fields follow their check boxes (enabled only while
// checked, as in the report window). Type-ahead of the code fields: typing a name lists the
// matching items of the field's picker (GET /busca); choosing one puts its code in the field and
// its name beside it.
'use strict';
document.querySelectorAll('input[data-caixa]').forEach(function (data) {
  var caixa = document.getElementById(data.getAttribute('data-caixa'));
  if (!caixa) return;
  function segue() { if (data.getAttribute('aria-invalid') !== 'true') data.disabled = !caixa.checked; }
  caixa.addEventListener('change', function () {
    data.removeAttribute('aria-invalid');
    segue();
  });
  segue();
});
document.querySelectorAll('input[data-busca]').forEach(function (input) {
  var campo = input.getAttribute('data-busca');
  var lista = document.createElement('datalist');
  lista.id = 'lista-' + campo;
  input.parentNode.appendChild(lista);
  input.setAttribute('list', lista.id);
  var descricao = document.getElementById('desc-' + campo);
  var inicial = descricao ? descricao.textContent : '';
  var vez = 0;
  var espera = null;
  function mostra() {
    if (!descricao) return;
    var texto = inicial;
    for (var i = 0; i < lista.options.length; i++)
      if (lista.options[i].value === input.value) texto = lista.options[i].label;
    descricao.textContent = texto;
  }
  input.addEventListener('input', function () {
    clearTimeout(espera);
    mostra();
    espera = setTimeout(function () {
      var texto = input.value.trim();
      if (/^[0-9]*$/.test(texto)) return;
      var esta = ++vez;
      fetch('/busca?campo=' + encodeURIComponent(campo) + '&texto=' + encodeURIComponent(texto),
            {headers: {Accept: 'application/json'}, credentials: 'same-origin'})
        .then(function (r) { return r.ok ? r.json() : {itens: []}; })
        .then(function (d) {
          if (esta !== vez) return;
          lista.replaceChildren();
          d.itens.forEach(function (item) {
            var o = document.createElement('option');
            o.value = item.codigo;
            o.label = item.descricao;
            lista.appendChild(o);
          });
        });
    }, 250);
  });
  input.addEventListener('change', mostra);
});
)JS");
}

// The caller supplies now, so every row is judged against the same instant. A non-empty newKey
// adds the section that displays the key in full; the table below lists only names, times and
// states.
QString keys(const QList<ApiKey>& list, const QString& csrf, const QString& newKey,
             const QString& text, const QDateTime& now) {
    QString body = message(text);
    if (!newKey.isEmpty())
        body += QStringLiteral("<section id=\"nova-chave\"><h2>Nova chave</h2>\n<p>Copie a chave "
                               "agora: ela não será mostrada de novo.</p>\n<code class=\"chave\" "
                               "id=\"chave\">%1</code>\n<p>Use-a em <code>Authorization: Bearer "
                               "</code> nos pedidos a <code>/api/v1</code>.</p></section>\n")
                    .arg(escaped(newKey));
    // The form offers 90 days and lets the browser accept 1 to 365. These attributes, like
    // maxlength, guide the browser only and do not bind what a request may carry.
    body += QStringLiteral("<h2>Criar chave</h2>\n<form method=\"post\" action=\"/chaves\">\n"
                           "<input type=\"hidden\" name=\"csrf\" value=\"%1\">\n"
                           "<div class=\"campo\"><label for=\"nome\">Nome</label> <input "
                           "id=\"nome\" name=\"nome\" type=\"text\" maxlength=\"64\" "
                           "required></div>\n<div class=\"campo\"><label for=\"validade_dias\">"
                           "Validade (dias)</label> <input id=\"validade_dias\" "
                           "name=\"validade_dias\" type=\"number\" min=\"1\" max=\"365\" "
                           "value=\"90\" required></div>\n<p><button type=\"submit\" "
                           "id=\"criar\">Criar chave</button></p>\n</form>\n<h2>Minhas "
                           "chaves</h2>\n")
                .arg(escaped(csrf));
    if (list.isEmpty()) {
        body += QStringLiteral("<p>Nenhuma chave.</p>\n");
    } else {
        body += QStringLiteral("<table>\n<thead><tr><th scope=\"col\">Nome</th><th "
                               "scope=\"col\">Criada em</th><th scope=\"col\">Vale até</th><th "
                               "scope=\"col\">Estado</th><th scope=\"col\"></th></tr></thead>\n"
                               "<tbody>\n");
        for (const ApiKey& k : list) {
            // Worked out once for both the state and the button, so a row cannot say Válida
            // without offering to revoke the key.
            const bool inForce = k.inForce(now);
            // Revocation is tested first: a key that was revoked and has since passed its expiry
            // shows Revogada, not Vencida. Vencida is what remains, neither revoked nor in force.
            const QString state = k.revoked.isValid() ? QStringLiteral("Revogada")
                                  : inForce           ? QStringLiteral("Válida")
                                                      : QStringLiteral("Vencida");
            // Already HTML when it enters the row below, so it must not be escaped again there;
            // its own id and token are escaped here.
            const QString revoke =
                inForce ? QStringLiteral("<form method=\"post\" action=\"/chaves/%1/revogar\" "
                                         "class=\"revogar\"><input type=\"hidden\" "
                                         "name=\"csrf\" value=\"%2\"><button type=\"submit\">"
                                         "Revogar</button></form>")
                              .arg(escaped(k.id), escaped(csrf))
                        : QString();
            body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                                   "</tr>\n")
                        .arg(escaped(k.name), when(k.created), when(k.expires), state, revoke);
        }
        body += QStringLiteral("</tbody>\n</table>\n");
    }
    return page(QStringLiteral("Chaves de acesso"), body, navigation(csrf));
}

// The two lists run in parallel: next holds at index i the next firing time of the schedule at
// index i of list.
QString schedules(const QList<Schedule>& list, const QList<QDateTime>& next, const QString& csrf,
                  const QString& text) {
    QString body = message(text);
    // Daily is chosen at first. No script hides the fields of the other frequencies, so the day of
    // the month, preset to 1, is posted even with a daily schedule; frequencia tells which fields
    // count.
    body += QStringLiteral(
                "<h2>Novo agendamento</h2>\n<form method=\"post\" action=\"/agendamentos\">\n"
                "<input type=\"hidden\" name=\"csrf\" value=\"%1\">\n<fieldset><legend>Quando"
                "</legend>\n<label class=\"caixa\"><input type=\"radio\" name=\"frequencia\" "
                "value=\"diaria\" checked> Todo dia</label>\n<label class=\"caixa\"><input "
                "type=\"radio\" name=\"frequencia\" value=\"semanal\"> Nos dias da semana "
                "escolhidos</label>\n<label class=\"caixa\"><input type=\"radio\" "
                "name=\"frequencia\" value=\"mensal\"> Num dia do mês</label>\n<div "
                "class=\"campo\"><label for=\"hora\">Hora</label> <input id=\"hora\" "
                "name=\"hora\" type=\"time\" value=\"07:00\" required></div>\n<div "
                "class=\"campo\">")
                .arg(escaped(csrf));
    // The position is the value posted, from 0 for Sunday to 6 for Saturday: ticking Qua posts
    // dia_semana=3. Reordering the names would change the days that users get. Several ticked
    // boxes post the same name several times.
    const char* const weekdays[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    for (int d = 0; d < 7; ++d)
        body += QStringLiteral("<label class=\"caixa\"><input type=\"checkbox\" "
                               "name=\"dia_semana\" value=\"%1\"> %2</label>")
                    .arg(d)
                    .arg(QString::fromUtf8(weekdays[d]));
    // This part has no values to insert and no arg() call, so the braces in the folder example
    // stay literal. None of the three delivery fields is marked required, so the browser lets the
    // form go with any of them empty.
    body += QStringLiteral(
        "</div>\n<div class=\"campo\"><label for=\"dia_mes\">Dia do mês</label> <input "
        "id=\"dia_mes\" name=\"dia_mes\" type=\"number\" min=\"1\" max=\"31\" "
        "value=\"1\"></div>\n</fieldset>\n<fieldset><legend>Relatório</legend>\n<div "
        "class=\"campo\"><label for=\"data_base\">Data Base (hoje, hoje-N, hoje+N ou "
        "dd/mm/aaaa; vazio: sem data base)</label> <input id=\"data_base\" name=\"data_base\" "
        "type=\"text\" value=\"hoje\" maxlength=\"20\"></div>\n<label class=\"caixa\"><input "
        "type=\"radio\" name=\"rdgAgrupamento\" value=\"0\" checked> Conta Contábil, Data e "
        "Cliente</label>\n<label class=\"caixa\"><input type=\"radio\" name=\"rdgAgrupamento\" "
        "value=\"1\"> Data e Cliente</label>\n<label class=\"caixa\"><input type=\"radio\" "
        "name=\"rdgAgrupamento\" value=\"2\"> Cliente e Data</label>\n<div class=\"campo\">"
        "<label class=\"caixa\"><input type=\"radio\" name=\"formato\" value=\"pdf\" "
        "checked> PDF</label><label class=\"caixa\"><input type=\"radio\" name=\"formato\" "
        "value=\"xlsx\"> Planilha (xlsx)</label></div>\n</fieldset>\n<fieldset><legend>Entrega"
        "</legend>\n<div class=\"campo\"><label for=\"email\">E-mail (separados por vírgula)"
        "</label> <input id=\"email\" name=\"email\" type=\"text\" maxlength=\"500\"></div>\n"
        "<div class=\"campo\"><label for=\"fila\">Fila de impressão</label> <input id=\"fila\" "
        "name=\"fila\" type=\"text\" maxlength=\"127\"></div>\n<div class=\"campo\"><label "
        "for=\"pasta\">Arquivo na pasta de entrega</label> <input id=\"pasta\" name=\"pasta\" "
        "type=\"text\" maxlength=\"200\" placeholder=\"pendentes/{data}.pdf\"></div>\n"
        "</fieldset>\n<p><button type=\"submit\" id=\"agendar\">Agendar</button></p>\n</form>\n"
        "<h2>Meus agendamentos</h2>\n");
    if (list.isEmpty()) {
        body += QStringLiteral("<p>Nenhum agendamento.</p>\n");
    } else {
        body += QStringLiteral(
            "<table>\n<thead><tr><th scope=\"col\">Cron</th><th "
            "scope=\"col\">Próximo (fuso do servidor)</th><th scope=\"col\">Entrega</th><th "
            "scope=\"col\">Último disparo</th><th scope=\"col\"></th></tr>"
            "</thead>\n<tbody>\n");
        // Counts by index rather than by element, because next is read at the same position.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Schedule& s = list.at(i);
            // A copy of the addresses, so adding the queue and the folder leaves the schedule
            // unchanged. With no address, queue Q1 and folder f, the cell reads: fila Q1, pasta f.
            QStringList to = s.email;
            if (!s.queue.isEmpty())
                to << QStringLiteral("fila ") + s.queue;
            if (!s.folder.isEmpty())
                to << QStringLiteral("pasta ") + s.folder;
            // Takes the last entry of fires, after the test for an empty list that last()
            // requires. An entry whose outcome is still empty is shown as executando; a schedule
            // without firings gets a blank cell.
            const QString last =
                s.fires.isEmpty()
                    ? QString()
                    : when(s.fires.last().time) + QStringLiteral(": ") +
                          (s.fires.last().outcome.isEmpty() ? QStringLiteral("executando")
                                                            : s.fires.last().outcome);
            // value() returns an invalid time when next is shorter than list, which leaves the
            // cell blank instead of reading past the end. Unlike when(), this column does not
            // convert the time, so it must come in the server's zone, as the heading states. The
            // delivery and outcome texts are joined raw and escaped once here.
            body += QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td><td>%4</td>"
                                   "<td><form method=\"post\" action=\"/agendamentos/%5/apagar\" "
                                   "class=\"revogar\"><input type=\"hidden\" name=\"csrf\" "
                                   "value=\"%6\"><button type=\"submit\">Apagar</button></form>"
                                   "</td></tr>\n")
                        .arg(escaped(s.cron),
                             next.value(i).isValid()
                                 ? next.value(i).toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                 : QString(),
                             escaped(to.join(", ")), escaped(last), escaped(s.id), escaped(csrf));
        }
        body += QStringLiteral("</tbody>\n</table>\n");
    }
    return page(QStringLiteral("Agendamentos"), body, navigation(csrf));
}

} // namespace Pages

/*
 * Carries a report's filter choices from a posted form, or from a JSON object of controls, to the
 * arguments of a host run. The tables at the top name the fields; read() checks a post against
 * them and fills the values, the checked boxes and the problems, from which html() redraws the
 * form. settings() reduces that state to what differs from the window's initial one, and
 * hostArguments() and summary() both build on it, so the user is shown what the run gets.
 * setCompanies() must come before read() for company codes to be checked against the list.
 */
#include "server/web/FilterForm.h"

#include <QDate>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>

namespace {

struct CodeField {
    const char* name;
    const char* caption;
    const char* placeholder; // what the window's description label shows for 0
};

// The eight code fields and the collection instruction, in the window's tab order.
const CodeField kCodeFields[] = {
    {"NumEdit1", "Região Venda", "< Todas >"},
    {"NumEdit2", "Agente", "< Todos >"},
    {"edtGrupo", "Grupo Financeiro", "< Todos >"},
    {"edtConta", "Conta Contábil", "< Todas >"},
    {"edtMatriz", "Matriz", "< Todos >"},
    {"edtCliente", "Cliente", "< Todos >"},
    {"edtMoeda", "Moeda", "< Todas >"},
    {"NumEdtBordero", "Borderô", "< Todos >"},
};

struct CheckBox {
    const char* name;
    const char* caption;
    // State of the box in a fresh window; settings() mentions an origin box only when it differs
    // from this.
    bool initially;
};

// The order here is also the order on the page, in controls() and in the run's arguments.
const CheckBox kOrigins[] = {
    {"chkOrigemAdiantamento", "Adiantamento", true}, {"chkOrigemContrato", "Contrato", false},
    {"chkOrigemConversao", "Conversão", true},       {"chkOrigemDiversos", "Diversos", true},
    {"chkOrigemFaturamento", "Faturamento", true},   {"chkOrigemPrevisoes", "Previsões", false},
};

// All of these start unchecked, and settings() relies on it: it has no way to uncheck one.
const CheckBox kPrintOptions[] = {
    {"chkImprimirCheque", "Imprimir Cheques Pré-Datados", false},
    {"ChkBxTituloBordero", "Imprimir Títulos Borderô", false},
    {"CHK_ImprimirDados", "Imprimir Dados", false},
};

const char* const kDateFields[][2] = {{"edtVencimentoInicial", "Vencimento inicial"},
                                      {"edtVencimentoFinal", "Vencimento final"},
                                      {"edtDataBase", "Data Base"}};

// The date editors that their check box enables, as in the window.
const struct {
    const char* box;
    // An unused second slot is null, and read() skips it.
    const char* dates[2];
} kDatesOfBoxes[] = {{"chkVencimento", {"edtVencimentoInicial", "edtVencimentoFinal"}},
                     {"cbxDataBase", {"edtDataBase", nullptr}}};

// Knows just the two boxes of kDatesOfBoxes: whatever is not "chkVencimento" is called "Data
// Base", so a third box would need a case here.
const char* captionOfBox(const char* box) {
    return QByteArrayView(box) == "chkVencimento" ? "Vencimento" : "Data Base";
}

// The position is the value of rdgAgrupamento: "1" means "Data e Cliente". read(), html() and
// controls() count on three entries.
const char* const kGroupings[] = {"Conta Contábil, Data e Cliente", "Data e Cliente",
                                  "Cliente e Data"};

// Captions hold accented letters, so they are decoded as UTF-8; the plain ASCII field names can be
// compared as Latin-1.
QString text(const char* s) {
    return QString::fromUtf8(s);
}

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

bool isCheckBox(const QString& name) {
    if (name == QLatin1String("chkVencimento") || name == QLatin1String("cbxDataBase"))
        return true;
    for (const CheckBox& c : kOrigins)
        if (name == QLatin1String(c.name))
            return true;
    for (const CheckBox& c : kPrintOptions)
        if (name == QLatin1String(c.name))
            return true;
    return false;
}

const CodeField* codeField(const QString& name) {
    for (const CodeField& c : kCodeFields)
        if (name == QLatin1String(c.name))
            return &c;
    // Kept out of kCodeFields because it is drawn in another part of the page and applies only
    // with its print option. It is static so that the returned pointer stays valid.
    if (name == QLatin1String("EDT_Instrucao")) {
        static const CodeField instrucao{"EDT_Instrucao", "Instrução Cobrança", "< Todas >"};
        return &instrucao;
    }
    return nullptr;
}

const char* dateCaption(const QString& name) {
    for (const auto& d : kDateFields)
        if (name == QLatin1String(d[0]))
            return d[1];
    return nullptr;
}

// The list of names a post may contain; read() and fromControls() refuse the rest. A new field
// must be in one of the tables or here, or posting it becomes an error.
bool isKnown(const QString& name) {
    static const QStringList others = {
        QStringLiteral("csrf"),           QStringLiteral("formato"),
        QStringLiteral("cbxEmpresa"),     QStringLiteral("cbxEmpresaLocal"),
        QStringLiteral("rdgAgrupamento"), QStringLiteral("GRB_ImprimirHistorico")};
    return others.contains(name) || isCheckBox(name) || codeField(name) || dateCaption(name);
}

} // namespace

FilterForm::FilterForm() {
    // The state of a form nobody has posted yet. read() clears all of it, so a box missing from a
    // post is unchecked even if it starts out checked.
    values_ = {{QStringLiteral("formato"), QStringLiteral("pdf")},
               {QStringLiteral("rdgAgrupamento"), QStringLiteral("0")},
               {QStringLiteral("cbxEmpresaLocal"), QStringLiteral("0")}};
    for (const CheckBox& c : kOrigins)
        if (c.initially)
            checkedBoxes_ << text(c.name);
}

void FilterForm::setCompanies(Companies companies) {
    companies_ = std::move(companies);
}

// Compares as numbers, so "007" finds company 7. Empty or non-numeric text is unknown. It reads
// the company list without testing for it, so call it only when setCompanies() has run.
bool FilterForm::knownCompany(const QString& code) const {
    bool ok = false;
    const qint64 n = code.toLongLong(&ok);
    if (!ok)
        return false;
    for (const auto& [c, name] : *companies_)
        if (c.toLongLong() == n)
            return true;
    return false;
}

// A field that was not sent and one sent empty both give an empty text; callers treat the two
// alike.
QString FilterForm::value(const QString& name) const {
    for (const auto& [k, v] : values_)
        if (k == name)
            return v;
    return QString();
}

bool FilterForm::checked(const QString& name) const {
    return checkedBoxes_.contains(name);
}

// Takes either notation and returns one: "2024-03-05" and "05/03/2024" both give "05/03/2024".
// Impossible days such as 31/02 and years before 1900 are refused with an empty result.
QString FilterForm::normalDate(const QString& t, bool* ok) {
    // The browser's date input sends yyyy-mm-dd; the window's editor takes dd/mm/yyyy.
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    *ok = d.isValid() && d.year() >= 1900 && d.year() <= 9999;
    return *ok ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// An empty field name stands for the form as a whole; such messages are not limited to one.
void FilterForm::addProblem(const QString& field, const QString& message) {
    // One message per field: the first thing wrong with it.
    if (!field.isEmpty() && !problemOf(field).isEmpty())
        return;
    problems_.append({field, message});
}

QString FilterForm::problemOf(const QString& name) const {
    for (const auto& [field, message] : problems_)
        if (field == name)
            return message;
    return QString();
}

// Replaces whatever the form held before. Checking goes on after a fault so that each faulty field
// gets its message; the caller's text receives the first one and is written only when the result
// is false.
bool FilterForm::read(const Fields& fields, QString* problem) {
    // At most 12 digits, so the later conversions to a 64-bit number cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    QStringList seen;
    values_.clear();
    checkedBoxes_.clear();
    problems_.clear();
    auto companyCaption = [](const QString& name) {
        return name == QLatin1String("cbxEmpresa") ? QStringLiteral("Empresa")
                                                   : QStringLiteral("Empresa Local");
    };
    for (const auto& [name, rawValue] : fields) {
        // Reported without a field name, since the page has no place beside an unknown field. The
        // name is cut so that a huge one does not fill the message.
        if (name.size() > kLongestValue || !isKnown(name)) {
            addProblem(QString(), QStringLiteral("Campo desconhecido no formulário: \"%1\".")
                                      .arg(name.left(kLongestValue)));
            continue;
        }
        // The first occurrence keeps its value; a repeated one is reported and not stored.
        if (seen.contains(name)) {
            addProblem(name,
                       QStringLiteral("O campo \"%1\" foi enviado mais de uma vez.").arg(name));
            continue;
        }
        seen << name;
        const QString value = rawValue.trimmed();
        // Kept first, so that a refused form comes back with what was typed.
        values_ << qMakePair(name, value.left(kLongestValue));
        if (value.size() > kLongestValue) {
            addProblem(name,
                       QStringLiteral("O valor do campo \"%1\" é longo demais (até %2 caracteres).")
                           .arg(name)
                           .arg(kLongestValue));
            continue;
        }
        // A browser sends a check box only when it is checked, so its presence counts here and its
        // value is not looked at.
        if (isCheckBox(name)) {
            checkedBoxes_ << name;
            continue;
        }
        const CodeField* c = codeField(name);
        // Both company fields, cbxEmpresa and cbxEmpresaLocal, begin this way.
        const bool company = name.startsWith(QLatin1String("cbxEmpresa"));
        if ((c || company) && !value.isEmpty() && !digits.match(value).hasMatch()) {
            addProblem(name, QStringLiteral("Código inválido em \"%1\": use apenas algarismos.")
                                 .arg(c ? text(c->caption) : companyCaption(name)));
            continue;
        }
        // The window's boxes offer only the user's companies; a code outside them would
        // reach the run as a key its box cannot take.
        if (companies_ && company &&
            (name == QLatin1String("cbxEmpresaLocal") || !value.isEmpty())) {
            // With a list, the local company must be one of its entries, even when sent empty; an
            // empty cbxEmpresa does not get here and stands for the current company.
            if (!knownCompany(value)) {
                addProblem(name, QStringLiteral("Empresa inválida em \"%1\": escolha uma das "
                                                "empresas da lista.")
                                     .arg(companyCaption(name)));
                continue;
            }
            // The entry appended above is rewritten without leading zeros, "007" to "7", because
            // html() compares it with the listed codes as text to select an option.
            values_.last().second = QString::number(value.toLongLong());
        }
        // An empty date is accepted and means no date was given.
        if (const char* caption = dateCaption(name); caption && !value.isEmpty()) {
            bool ok = false;
            const QString date = normalDate(value, &ok);
            if (!ok) {
                addProblem(
                    name,
                    QStringLiteral("Data inválida em \"%1\": use dd/mm/aaaa.").arg(text(caption)));
                continue;
            }
            // From here on the value is in dd/mm/yyyy, whichever notation was sent; a refused date
            // keeps the text as typed.
            values_.last().second = date;
        }
    }
    const QString f = format();
    if (f != QLatin1String("pdf") && f != QLatin1String("xlsx") && f != QLatin1String("json"))
        addProblem(
            QStringLiteral("formato"),
            QStringLiteral("Formato inválido: escolha PDF, planilha (xlsx) ou dados (JSON)."));
    const QString g = value(QStringLiteral("rdgAgrupamento"));
    // No grouping at all is accepted: html() then marks the first one and settings() leaves the
    // window's own choice.
    if (!g.isEmpty() && g != QLatin1String("0") && g != QLatin1String("1") &&
        g != QLatin1String("2"))
        addProblem(QStringLiteral("rdgAgrupamento"), QStringLiteral("Agrupamento inválido."));
    const QString h = value(QStringLiteral("GRB_ImprimirHistorico"));
    // Nothing sent counts as "Histórico", which is also what html() marks in that case.
    if (!h.isEmpty() && h != QLatin1String("RDB_Historico") && h != QLatin1String("RDB_Instrucao"))
        addProblem(QStringLiteral("GRB_ImprimirHistorico"),
                   QStringLiteral("Opção de impressão inválida."));
    // In the window a date cannot be typed while its box is unchecked; a post that carries one
    // anyway would otherwise run without that filter, over every title.
    for (const auto& [box, dates] : kDatesOfBoxes) {
        if (checked(text(box)))
            continue;
        // The message goes to the date and not to the box, so html() draws that input enabled and
        // the user can erase it.
        for (const char* date : dates)
            if (date && !value(text(date)).isEmpty())
                addProblem(text(date),
                           QStringLiteral("A data em \"%1\" só vale com \"%2\" marcado: marque a "
                                          "caixa ou apague a data.")
                               .arg(text(dateCaption(text(date))), text(captionOfBox(box))));
    }
    if (problems_.isEmpty())
        return true;
    *problem = problems_.first().second;
    return false;
}

// Lists the steps that bring a fresh window to this form's state, leaving out what already matches
// it. Meant for a form that read() accepted, or a new one: the values are not checked again here.
QList<FilterForm::Setting> FilterForm::settings() const {
    QList<Setting> a;
    auto set = [&a](const QString& name, const QString& v) { a.append({name, v, false, false}); };
    auto check = [&a](const QString& name, bool on) { a.append({name, QString(), true, on}); };
    // A code of 0 or nothing is the window's initial "all": the field is left as it is.
    auto code = [&](const QString& name) {
        // Compared as a number, so "000" is dropped like "0", while "012" is passed on as typed.
        const QString v = value(name);
        if (!v.isEmpty() && v.toLongLong() != 0)
            set(name, v);
    };
    // Not sent through code(), because 0 can be a company's code here and must reach the run; only
    // an empty value is left out.
    for (const char* name : {"cbxEmpresaLocal", "cbxEmpresa"})
        if (const QString v = value(text(name)); !v.isEmpty())
            set(text(name), v);
    // The date editors take a value only while their box is checked, as in the window.
    if (checked(QStringLiteral("chkVencimento"))) {
        // Listed before its dates, which need the box already checked when they are set.
        check(QStringLiteral("chkVencimento"), true);
        for (const char* name : {"edtVencimentoInicial", "edtVencimentoFinal"})
            if (const QString v = value(text(name)); !v.isEmpty())
                set(text(name), v);
    }
    if (checked(QStringLiteral("cbxDataBase"))) {
        check(QStringLiteral("cbxDataBase"), true);
        if (const QString v = value(QStringLiteral("edtDataBase")); !v.isEmpty())
            set(QStringLiteral("edtDataBase"), v);
    }
    for (const CodeField& c : kCodeFields)
        code(text(c.name));
    // These may differ in either direction: checking "Contrato", initially off, gives a check, and
    // clearing "Diversos", initially on, gives an uncheck.
    for (const CheckBox& c : kOrigins)
        if (checked(text(c.name)) != c.initially)
            check(text(c.name), checked(text(c.name)));
    for (const CheckBox& c : kPrintOptions)
        if (checked(text(c.name)))
            check(text(c.name), true);
    // The first grouping is the window's initial one and needs no step.
    if (const QString g = value(QStringLiteral("rdgAgrupamento")); !g.isEmpty() && g != "0")
        set(QStringLiteral("rdgAgrupamento"), g);
    // History or instruction exist only with "Imprimir Dados", which checks "Histórico".
    if (checked(QStringLiteral("CHK_ImprimirDados")) &&
        value(QStringLiteral("GRB_ImprimirHistorico")) == QLatin1String("RDB_Instrucao")) {
        // The instruction code goes along only in this case. If "Imprimir Dados" is unchecked or
        // "Histórico" chosen, a code typed there stays in the form but does not reach the run.
        check(QStringLiteral("RDB_Instrucao"), true);
        code(QStringLiteral("EDT_Instrucao"));
    }
    return a;
}

// Each setting becomes two arguments, an option and its operand: a checked "Vencimento" with a
// start date gives --check chkVencimento --set edtVencimentoInicial=01/02/2024. Name and value
// share one argument, so a value needs no quoting as long as the list is passed on without a
// shell.
QStringList FilterForm::hostArguments() const {
    QStringList a;
    for (const Setting& c : settings()) {
        if (c.check)
            a << (c.on ? QStringLiteral("--check") : QStringLiteral("--uncheck")) << c.name;
        else
            a << QStringLiteral("--set") << c.name + QLatin1Char('=') + c.value;
    }
    return a;
}

// Pairs of caption and value for people to read. The format comes first in any case; the rest
// follows settings(), so filters left at their initial state do not appear.
QList<QPair<QString, QString>> FilterForm::summary() const {
    auto caption = [](const QString& name) -> QString {
        if (const CodeField* c = codeField(name))
            return text(c->caption);
        if (const char* d = dateCaption(name))
            return text(d);
        // Prefixed because a bare "Contrato" or "Diversos" would not tell the reader that it is an
        // origin.
        for (const CheckBox& b : kOrigins)
            if (name == QLatin1String(b.name))
                return QStringLiteral("Origem ") + text(b.caption);
        for (const CheckBox& b : kPrintOptions)
            if (name == QLatin1String(b.name))
                return text(b.caption);
        if (name == QLatin1String("chkVencimento"))
            return QStringLiteral("Vencimento");
        if (name == QLatin1String("cbxDataBase"))
            return QStringLiteral("Data Base");
        if (name == QLatin1String("cbxEmpresa"))
            return QStringLiteral("Empresa");
        if (name == QLatin1String("cbxEmpresaLocal"))
            return QStringLiteral("Empresa Local");
        if (name == QLatin1String("rdgAgrupamento"))
            return QStringLiteral("Agrupamento");
        if (name == QLatin1String("RDB_Instrucao"))
            return QStringLiteral("Imprimir Instrução Cobrança");
        // A name without a caption is shown as it is, so a setting added later still appears.
        return name;
    };
    QList<QPair<QString, QString>> out{
        {QStringLiteral("Formato"),
         format() == QLatin1String("xlsx")   ? QStringLiteral("Planilha (xlsx)")
         : format() == QLatin1String("json") ? QStringLiteral("Dados (JSON)")
                                             : QStringLiteral("PDF")}};
    for (const Setting& c : settings()) {
        QString shown = c.check ? (c.on ? QStringLiteral("sim") : QStringLiteral("não")) : c.value;
        // The bound keeps the index inside the three groupings whatever the text holds; text that
        // is not a number counts as 0.
        if (c.name == QLatin1String("rdgAgrupamento"))
            shown = text(kGroupings[qBound(0, c.value.toInt(), 2)]);
        // With a company list the name is shown in place of the code; a code that is not in the
        // list stays as it is.
        if (c.name.startsWith(QLatin1String("cbxEmpresa")) && companies_)
            for (const auto& [code, name] : *companies_)
                if (code.toLongLong() == c.value.toLongLong())
                    shown = name;
        out.append({caption(c.name), shown});
    }
    return out;
}

// Draws the form from the current state: fresh values for a new form, or what was typed together
// with its messages after read() has refused it. The pieces below append to one text in page
// order. Values, captions and messages go through esc() before they enter the markup.
QString FilterForm::html(const QString& csrf) const {
    QString h;
    // A field with a problem says so to assistive technology, carries its message beside it,
    // and the first one in the page takes the focus.
    bool focusGiven = false;
    // Gives the extra attributes of a field. Call it in page order and once per field, because the
    // first faulty field it meets takes the focus. For a faulty edtGrupo described by
    // desc-edtGrupo, aria-describedby becomes "desc-edtGrupo erro-edtGrupo", so both texts are
    // read out.
    auto mark = [&](const QString& name, const QString& describedBy = QString()) {
        if (problemOf(name).isEmpty())
            return describedBy.isEmpty()
                       ? QString()
                       : QStringLiteral(" aria-describedby=\"%1\"").arg(describedBy);
        QString a =
            QStringLiteral(" aria-invalid=\"true\" aria-describedby=\"%1erro-%2\"")
                .arg(describedBy.isEmpty() ? QString() : describedBy + QLatin1Char(' '), name);
        if (!focusGiven)
            a += QStringLiteral(" autofocus");
        focusGiven = true;
        return a;
    };
    // The id must stay "erro-" plus the field name, since mark() refers to it.
    auto note = [&](const QString& name) {
        const QString problem = problemOf(name);
        return problem.isEmpty() ? QString()
                                 : QStringLiteral(" <span id=\"erro-%1\" class=\"erro\">%2</span>")
                                       .arg(name, esc(problem));
    };
    auto input = [&](const QString& name, const QString& caption, const QString& type,
                     const QString& extra = QString()) {
        h += QStringLiteral("<div class=\"campo\"><label for=\"%1\">%2</label> "
                            "<input id=\"%1\" name=\"%1\" type=\"%3\" value=\"%4\" "
                            "maxlength=\"%5\"%6%7>%8</div>\n")
                 .arg(name, esc(caption), type, esc(value(name)))
                 .arg(kLongestValue)
                 .arg(extra, mark(name), note(name));
    };
    // The value "1" is a formality, as read() goes by the presence of the name; formValue() uses
    // the same text for true.
    auto box = [&](const QString& name, const QString& caption) {
        h += QStringLiteral("<label class=\"caixa\"><input type=\"checkbox\" name=\"%1\" "
                            "id=\"%1\" value=\"1\"%2> %3</label>\n")
                 .arg(name, checked(name) ? QStringLiteral(" checked") : QString(), esc(caption));
    };
    // The window's own date format, whatever the browser's language. As in the window, a date
    // is disabled while its box is unchecked (the page's script follows the box), unless it was
    // posted so and must be shown with its message.
    auto date = [&](const QString& name, const QString& caption, const QString& box) {
        // A browser does not send a disabled input. One with a message stays enabled, since
        // otherwise its text could be neither corrected nor erased.
        const bool disabled = !checked(box) && problemOf(name).isEmpty();
        h += QStringLiteral(
                 "<div class=\"campo\"><label for=\"%1\">%2</label> "
                 "<input id=\"%1\" name=\"%1\" type=\"text\" value=\"%3\" "
                 "inputmode=\"numeric\" placeholder=\"dd/mm/aaaa\" maxlength=\"10\" "
                 "pattern=\"[0-9]{2}/[0-9]{2}/[0-9]{4}\" data-caixa=\"%4\"%5%6>%7</div>\n")
                 .arg(name, esc(caption), esc(value(name)), box,
                      disabled ? QStringLiteral(" disabled") : QString(), mark(name), note(name));
    };

    h += QStringLiteral("<form method=\"post\" action=\"/relatorios\" class=\"filtros\">\n"
                        "<input type=\"hidden\" name=\"csrf\" value=\"%1\">\n")
             .arg(esc(csrf));
    h += QStringLiteral("<fieldset><legend>Empresa</legend>\n");
    // The window's company boxes: a list of the user's companies, or without one a code.
    auto company = [&](const QString& name, const QString& caption, const QString& none) {
        // Without a list the code is typed by hand, and read() then checks only that it consists
        // of digits.
        if (!companies_) {
            input(name, caption + QStringLiteral(" (código)"), QStringLiteral("text"),
                  QStringLiteral(" inputmode=\"numeric\""));
            return;
        }
        const QString chosen = value(name);
        h += QStringLiteral("<div class=\"campo\"><label for=\"%1\">%2</label> "
                            "<select id=\"%1\" name=\"%1\"%3>\n")
                 .arg(name, esc(caption), mark(name));
        // The blank option exists only where a field may stay empty. The local company is drawn
        // without one, in line with read(), which refuses an empty choice when there is a list.
        if (!none.isEmpty())
            h += QStringLiteral("<option value=\"\"%1>%2</option>\n")
                     .arg(chosen.isEmpty() ? QStringLiteral(" selected") : QString(), esc(none));
        for (const auto& [code, shown] : *companies_)
            h += QStringLiteral("<option value=\"%1\"%2>%3</option>\n")
                     .arg(esc(code),
                          !chosen.isEmpty() && chosen == code ? QStringLiteral(" selected")
                                                              : QString(),
                          esc(shown));
        h += QStringLiteral("</select>%1</div>\n").arg(note(name));
    };
    // The empty third argument means there is no blank option.
    company(QStringLiteral("cbxEmpresaLocal"), QStringLiteral("Empresa Local"), QString());
    company(QStringLiteral("cbxEmpresa"), QStringLiteral("Empresa"),
            QStringLiteral("(a empresa atual)"));
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Datas</legend>\n");
    box(QStringLiteral("chkVencimento"), QStringLiteral("Vencimento"));
    date(QStringLiteral("edtVencimentoInicial"), QStringLiteral("Vencimento inicial"),
         QStringLiteral("chkVencimento"));
    date(QStringLiteral("edtVencimentoFinal"), QStringLiteral("Vencimento final"),
         QStringLiteral("chkVencimento"));
    box(QStringLiteral("cbxDataBase"), QStringLiteral("Data Base"));
    date(QStringLiteral("edtDataBase"), QStringLiteral("Data Base"), QStringLiteral("cbxDataBase"));
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Códigos</legend>\n");
    // Each code field: its code, or a name typed to search for one (busca.js), and the
    // chosen item's name beside it.
    auto code = [&](const CodeField& c) {
        // The field's name also links the parts: data-busca tells the script which search applies,
        // and desc-NAME is the place for the description. That place starts with the placeholder
        // even when a code is already filled in.
        const QString name = text(c.name);
        h += QStringLiteral("<div class=\"campo\"><label for=\"%1\">%2</label> "
                            "<input id=\"%1\" name=\"%1\" type=\"text\" value=\"%3\" "
                            "maxlength=\"%4\" data-busca=\"%1\" autocomplete=\"off\"%5> "
                            "<span id=\"desc-%1\" class=\"descricao\" aria-live=\"polite\">"
                            "%6</span>%7</div>\n")
                 .arg(name, esc(text(c.caption)), esc(value(name)))
                 .arg(kLongestValue)
                 .arg(mark(name, QStringLiteral("desc-") + name), esc(text(c.placeholder)),
                      note(name));
    };
    for (const CodeField& c : kCodeFields)
        code(c);
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Origem</legend>\n");
    for (const CheckBox& c : kOrigins)
        box(text(c.name), text(c.caption));
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Impressão</legend>\n");
    for (const CheckBox& c : kPrintOptions)
        box(text(c.name), text(c.caption));
    const QString hist = value(QStringLiteral("GRB_ImprimirHistorico"));
    // "Histórico" is marked for anything but the exact other value, so one of the two is marked
    // even in a fresh form or after an invalid post. The attributes from mark() go on the second
    // button alone, because one field gets one set.
    h +=
        QStringLiteral(
            "<div class=\"campo\"><label><input type=\"radio\" name=\"GRB_ImprimirHistorico\" "
            "value=\"RDB_Historico\"%1> Histórico</label> <label><input type=\"radio\" "
            "name=\"GRB_ImprimirHistorico\" value=\"RDB_Instrucao\"%2> Instrução Cobrança"
            "</label>%3</div>\n")
            .arg(hist != QLatin1String("RDB_Instrucao") ? QStringLiteral(" checked") : QString(),
                 (hist == QLatin1String("RDB_Instrucao") ? QStringLiteral(" checked") : QString()) +
                     mark(QStringLiteral("GRB_ImprimirHistorico")),
                 note(QStringLiteral("GRB_ImprimirHistorico")));
    // The pointer can be used unchecked, because codeField() has a case for this very name.
    code(*codeField(QStringLiteral("EDT_Instrucao")));
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Agrupamento</legend>\n");
    const QString g = value(QStringLiteral("rdgAgrupamento"));
    // An empty value marks the first grouping. An invalid one marks none, and its message follows
    // the group.
    for (int i = 0; i < 3; ++i)
        h +=
            QStringLiteral("<label class=\"caixa\"><input type=\"radio\" name=\"rdgAgrupamento\" "
                           "value=\"%1\"%2> %3</label>\n")
                .arg(i)
                .arg(g == QString::number(i) || (g.isEmpty() && i == 0) ? QStringLiteral(" checked")
                                                                        : QString())
                .arg(esc(text(kGroupings[i])));
    // The message gets a paragraph of its own, after the buttons; mark() is not called for this
    // group, so it does not take the focus.
    if (const QString n = note(QStringLiteral("rdgAgrupamento")); !n.isEmpty())
        h += QStringLiteral("<p>%1</p>\n").arg(n);
    h += QStringLiteral("</fieldset>\n<fieldset><legend>Formato</legend>\n");
    const QString chosen = format();
    // Compares with the current format, so after an invalid one no button is marked and the
    // message beside them explains why.
    auto checkedIf = [&chosen](const char* f) {
        return chosen == QLatin1String(f) ? QStringLiteral(" checked") : QString();
    };
    h += QStringLiteral("<label class=\"caixa\"><input type=\"radio\" name=\"formato\" "
                        "value=\"pdf\"%1> PDF</label>\n<label class=\"caixa\"><input "
                        "type=\"radio\" name=\"formato\" value=\"xlsx\"%2> Planilha (xlsx)"
                        "</label>\n<label class=\"caixa\"><input type=\"radio\" "
                        "name=\"formato\" value=\"json\"%3> Na tela e como dados (JSON)"
                        "</label>%4\n</fieldset>\n")
             .arg(checkedIf("pdf"), checkedIf("xlsx"),
                  checkedIf("json") + mark(QStringLiteral("formato")),
                  note(QStringLiteral("formato")));
    h += QStringLiteral("<p><button type=\"submit\" id=\"executar\">Executar</button></p>\n"
                        "</form>\n");
    return h;
}

// Describes the form's fields as data, in the order html() draws them, for clients that do not use
// the page. The names are those read() accepts. The format and the form token are not listed, as
// they are not filters. fromControls() also takes the initial check marks from here.
QList<FilterForm::Control> FilterForm::controls() {
    QList<Control> out;
    out.append({QStringLiteral("cbxEmpresaLocal"),
                QStringLiteral("Empresa Local"),
                QStringLiteral("list"),
                false,
                QStringLiteral("0"),
                {}});
    out.append({QStringLiteral("cbxEmpresa"),
                QStringLiteral("Empresa"),
                QStringLiteral("list"),
                false,
                QString(),
                {}});
    out.append({QStringLiteral("chkVencimento"),
                QStringLiteral("Vencimento"),
                QStringLiteral("check"),
                false,
                QString(),
                {}});
    for (const auto& d : kDateFields) {
        // The box is placed directly before the date it enables, as on the page; the other box was
        // added ahead of the loop, since it governs the first two dates.
        if (QLatin1String(d[0]) == QLatin1String("edtDataBase"))
            out.append({QStringLiteral("cbxDataBase"),
                        QStringLiteral("Data Base"),
                        QStringLiteral("check"),
                        false,
                        QString(),
                        {}});
        out.append({text(d[0]), text(d[1]), QStringLiteral("date"), false, QString(), {}});
    }
    for (const CodeField& c : kCodeFields)
        out.append({text(c.name), text(c.caption), QStringLiteral("code"), false, QString(), {}});
    // The initial "1" is what fromControls() looks for when a request does not mention a box.
    for (const CheckBox& c : kOrigins)
        out.append({text(c.name),
                    text(c.caption),
                    QStringLiteral("check"),
                    false,
                    c.initially ? QStringLiteral("1") : QString(),
                    {}});
    for (const CheckBox& c : kPrintOptions)
        out.append({text(c.name), text(c.caption), QStringLiteral("check"), false, QString(), {}});
    // The field has the group's name and the choices are its two buttons; on the way to the run,
    // settings() turns the second into a check of its own.
    out.append({QStringLiteral("GRB_ImprimirHistorico"),
                QStringLiteral("Imprimir"),
                QStringLiteral("choice"),
                false,
                QStringLiteral("RDB_Historico"),
                {{QStringLiteral("RDB_Historico"), QStringLiteral("Histórico")},
                 {QStringLiteral("RDB_Instrucao"), QStringLiteral("Instrução Cobrança")}}});
    const CodeField& instrucao = *codeField(QStringLiteral("EDT_Instrucao"));
    out.append({text(instrucao.name),
                text(instrucao.caption),
                QStringLiteral("code"),
                false,
                QString(),
                {}});
    Control grouping{QStringLiteral("rdgAgrupamento"),
                     QStringLiteral("Agrupamento"),
                     QStringLiteral("choice"),
                     false,
                     QStringLiteral("0"),
                     {}};
    // The numbers are positions in kGroupings, sent as text because read() compares them as "0",
    // "1" and "2".
    for (int i = 0; i < 3; ++i)
        grouping.choices.append({QString::number(i), text(kGroupings[i])});
    out.append(grouping);
    return out;
}

namespace {

// A control's JSON value as the form would post it; nothing for another kind of value.
std::optional<std::optional<QString>> formValue(const QJsonValue& v) {
    // The two layers say different things: an empty outer value means a kind that cannot be used,
    // such as an array or a fraction, and an empty inner one means the field is not sent. False
    // therefore acts like an unchecked box.
    if (v.isNull() || (v.isBool() && !v.toBool()))
        return std::optional<QString>();
    if (v.isBool())
        return std::optional<QString>(QStringLiteral("1"));
    if (v.isString())
        return std::optional<QString>(v.toString());
    // JSON numbers arrive as doubles. Whole ones below 1e15 are held exactly, so 12 becomes "12"
    // without a fraction or exponent, while 1.5 is refused.
    if (v.isDouble() && std::floor(v.toDouble()) == v.toDouble() && std::fabs(v.toDouble()) < 1e15)
        return std::optional<QString>(QString::number(qint64(v.toDouble())));
    return std::nullopt;
}

} // namespace

// Turns a JSON object of controls into the fields a browser would have posted. Errors are appended
// to the caller's list and the fields are returned either way, so the caller must look at the list
// before using them.
FilterForm::Fields FilterForm::fromControls(const QJsonObject& given,
                                            const std::optional<Companies>& companies,
                                            Fields* errors) {
    Fields fields;
    for (auto it = given.begin(); it != given.end(); ++it) {
        const auto value = formValue(it.value());
        // Reported under the control's own name; the loop goes on, so one request can bring back
        // several errors.
        if (!value) {
            errors->append({it.key(), QStringLiteral("Valor inválido: use texto, número ou "
                                                     "verdadeiro/falso.")});
            continue;
        }
        if (!*value)
            continue;
        // Named here: the form itself would report an unknown field without naming a control.
        if (it.key().size() > kLongestValue || !isKnown(it.key())) {
            errors->append({it.key(), QStringLiteral("Controle desconhecido: \"%1\".")
                                          .arg(it.key().left(kLongestValue))});
            continue;
        }
        fields.append({it.key(), **value});
    }
    // In a post, a missing box means unchecked. In a request, leaving one out means no opinion, so
    // boxes that start checked are added here. An explicit false for "chkOrigemDiversos" is in the
    // object and so keeps that box off.
    for (const Control& c : controls())
        if (c.kind == QLatin1String("check") && c.initial == QLatin1String("1") &&
            !given.contains(c.name))
            fields.append({c.name, c.initial});
    // Read as one form, so that a control is judged with the others it depends on (a date with
    // its box) and every faulty one gets its own message.
    FilterForm whole;
    // Without a list of companies their codes are checked for digits only.
    if (companies)
        whole.setCompanies(*companies);
    QString problem;
    // The format is added just for this check, since it is not one of the listed controls, and
    // does not appear in the returned fields. The single problem text is not used: the form's own
    // list has each message with its field.
    if (!whole.read(fields + Fields{{QStringLiteral("formato"), QStringLiteral("pdf")}}, &problem))
        errors->append(whole.problems_);
    return fields;
}

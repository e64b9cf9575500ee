/*
 * Fills the ERP tables with made-up Brazilian receivables data, one row at a time through the
 * sink's writers. A single Generator walks the tables in a fixed order. Its earlier steps leave
 * customers, agents by region, borderos by company and users in memory, and the later steps draw
 * from these lists so that their codes refer to rows already written. Random choices come from one
 * seeded stream, so adding, removing or reordering a draw shifts the values drawn after it. Dates
 * are day numbers counted from one reference day, and money is whole cents until it is written.
 */
#include "erp/DateText.h"
#include "erp/DemoData.h"
#include "erp/Logo.h"
#include "erp/PasswordHash.h"
#include "erp/Random.h"
#include "erp/RowSink.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kovra {

namespace {

// --- Brazilian tax documents ---------------------------------------------------------------

std::string cnpj(long long base8, int branch) {
    // Eight base digits and four branch digits, both zero-padded; the modulo keeps the text at 12
    // characters so the buffer can't be cut short. Bases that differ by a multiple of 100000000
    // would give the same document.
    char digits[15];
    std::snprintf(digits, sizeof digits, "%08lld%04d", base8 % 100000000LL, branch % 10000);
    int d[14];
    for (int k = 0; k < 12; ++k)
        d[k] = digits[k] - '0';
    // Weights of the two modulo 11 check digits. The second runs over 13 digits because it
    // includes the first check digit, so the two must be computed in this order.
    static const int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int s = 0;
    for (int k = 0; k < 12; ++k)
        s += d[k] * w1[k];
    // A remainder of 0 or 1 gives 0, since 11 minus it would not be a single digit. Base 12345678
    // with branch 1 sums to 222, remainder 2, digit 9; the second sum is 237, remainder 6, digit
    // 5, giving 12345678000195.
    d[12] = s % 11 < 2 ? 0 : 11 - s % 11;
    s = 0;
    for (int k = 0; k < 13; ++k)
        s += d[k] * w2[k];
    d[13] = s % 11 < 2 ? 0 : 11 - s % 11;
    std::string out;
    for (int k : d)
        out += static_cast<char>('0' + k);
    return out;
}

// Nine base digits plus two check digits, the second computed with the first included. Base
// 123456789 sums to 210, and 2100 % 11 is 10, which becomes 0; the second sum is 255, and 2550 %
// 11 is 9, giving 12345678909.
std::string cpf(long long base9) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%09lld", base9 % 1000000000LL);
    int d[11];
    for (int k = 0; k < 9; ++k)
        d[k] = digits[k] - '0';
    int s = 0;
    for (int k = 0; k < 9; ++k)
        s += d[k] * (10 - k);
    // The final % 10 turns a remainder of 10 into 0, so the result stays one digit.
    d[9] = (s * 10) % 11 % 10;
    s = 0;
    for (int k = 0; k < 10; ++k)
        s += d[k] * (11 - k);
    d[10] = (s * 10) % 11 % 10;
    std::string out;
    for (int k : d)
        out += static_cast<char>('0' + k);
    return out;
}

// Takes a day number, not seconds, and gives midnight of that day: day 1 becomes 1970-01-02
// 00:00:00.
std::string dateAt(std::int64_t day) {
    return DateText::format(day * 86400);
}

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which the bytes of accented UTF-8 letters can be where char is signed.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The array length is deduced, so lists can grow without touching the callers, though a new length
// changes what a seed produces. Repeating a value in a list raises its odds. With a braced list
// the returned reference points into a temporary, so it must be read within the same statement.
template <class T, std::size_t N> const T& pick(Random& r, const T (&items)[N]) {
    return items[r.below(static_cast<std::int64_t>(N))];
}

// --- the demo company ------------------------------------------------------------------------

struct Company {
    // The codes are repeated by hand in organisation() and drawTitle(), which must be changed
    // along with this table.
    int code;
    const char* name;
    const char* trade;
    const char* city;
    const char* uf;
    // Shared by a head company and its branches, which differ in the branch number: 1, 11 and 12
    // all use 12345678, with branches 1, 2 and 3.
    long long cnpjBase;
    int branch;
    bool logo;
};

const Company companies[] = {
    {1, "Kovra Indústria e Comércio de Alimentos Ltda", "Kovra Alimentos", "São Paulo", "SP",
     12345678, 1, true},
    {2, "Kovra Distribuidora Sul S.A.", "Kovra Sul", "Porto Alegre", "RS", 23456789, 1, true},
    {3, "Kovra Serviços Logísticos Ltda", "Kovra Log", "Curitiba", "PR", 34567890, 1, true},
    {11, "Kovra Indústria e Comércio de Alimentos Ltda - Filial Campinas", "Kovra Campinas",
     "Campinas", "SP", 12345678, 2, true},
    {12, "Kovra Indústria e Comércio de Alimentos Ltda - Filial Ribeirão Preto", "Kovra Ribeirão",
     "Ribeirão Preto", "SP", 12345678, 3, true},
    {21, "Kovra Distribuidora Sul S.A. - Filial Pelotas", "Kovra Pelotas", "Pelotas", "RS",
     23456789, 2, false},
};

// One entry of the account table. In groups 10 to 50 the entry whose code is group * 100 is the
// summary account and the others are its leaves; organisation() relies on this numbering.
struct Account {
    int code;
    const char* description;
    int active;
    int financial;
    int group;
};

// Groups 60 and 70 are expenses: they are written as accounts but have no summary entry and stay
// out of the chart of accounts. 1004 is the one inactive account, and 2004 the one with the
// financial flag off.
const Account accounts[] = {
    {1000, "Receitas de Vendas (sintética)", 1, 1, 10},
    {1001, "Venda de Mercadorias", 1, 1, 10},
    {1002, "Venda de Produtos Industrializados", 1, 1, 10},
    {1003, "Venda para Exportação", 1, 1, 10},
    {1004, "Venda de Sucata", 0, 1, 10},
    {2000, "Receitas de Serviços (sintética)", 1, 1, 20},
    {2001, "Prestação de Serviços de Frete", 1, 1, 20},
    {2002, "Assistência Técnica", 1, 1, 20},
    {2003, "Serviços de Armazenagem", 1, 1, 20},
    {2004, "Serviços entre Empresas do Grupo", 1, 0, 20},
    {3000, "Receitas Financeiras (sintética)", 1, 1, 30},
    {3001, "Juros Recebidos", 1, 1, 30},
    {3002, "Rendimentos de Aplicações", 1, 1, 30},
    {3003, "Variação Cambial Ativa", 1, 1, 30},
    {4000, "Outras Receitas Operacionais (sintética)", 1, 1, 40},
    {4001, "Recuperação de Despesas", 1, 1, 40},
    {4002, "Venda de Ativo Imobilizado", 1, 1, 40},
    {5000, "Aluguéis e Arrendamentos (sintética)", 1, 1, 50},
    {5001, "Aluguel de Imóveis", 1, 1, 50},
    {5002, "Arrendamento de Equipamentos", 1, 1, 50},
    {6001, "Material de Escritório", 1, 1, 60},
    {6002, "Energia Elétrica", 1, 1, 60},
    {7001, "Comissões sobre Vendas", 1, 1, 70},
};
// The accounts titles are booked to, most of the time.
const int titleAccounts[] = {1001, 1001, 1001, 1002, 1002, 1003, 2001, 2002,
                             2003, 3001, 3002, 3003, 4001, 4002, 5001, 5002};

const char* const businessKinds[] = {
    "Supermercado", "Comercial",  "Distribuidora", "Atacadão",   "Padaria",      "Mercearia",
    "Restaurante",  "Hotel",      "Farmácia",      "Empório",    "Panificadora", "Casa de Carnes",
    "Lanchonete",   "Hortifrúti", "Açougue",       "Confeitaria"};
const char* const businessNames[] = {"São João",   "Boa Vista",   "Três Irmãos",
                                     "Silva",      "Oliveira",    "Santos",
                                     "Pereira",    "Ferreira",    "Nossa Senhora Aparecida",
                                     "Bom Preço",  "Estrela",     "Central",
                                     "do Vale",    "Primavera",   "Ipiranga",
                                     "Paulista",   "Gaúcha",      "Mineira",
                                     "Progresso",  "União",       "Jardim",
                                     "Bela Vista", "Santa Luzia", "Rio Branco",
                                     "Cruzeiro",   "Horizonte",   "Vitória",
                                     "Alvorada",   "Açores",      "Conceição"};
// Repeats are weights: three of the seven entries are Ltda.
const char* const legalSuffixes[] = {"Ltda", "Ltda", "Ltda", "ME", "EIRELI", "S.A.", "EPP"};
// people() indexes this list and lastNames with a literal 16, so the lengths must change together
// with that code.
const char* const firstNames[] = {"João",   "Maria", "José",     "Ana",    "Antônio", "Francisca",
                                  "Carlos", "Paula", "Luiz",     "Márcia", "Paulo",   "Sônia",
                                  "Pedro",  "Luíza", "Fernando", "Cláudia"};
const char* const lastNames[] = {
    "Silva", "Souza",   "Costa", "Gonçalves", "Almeida",  "Ribeiro",  "Carvalho", "Araújo",
    "Melo",  "Barbosa", "Rocha", "Dias",      "Nogueira", "Teixeira", "Moreira",  "Cardoso"};
// City and state pairs. customers() draws the index with a literal 12, so a city added here is not
// picked until that number is raised.
const char* const cities[][2] = {
    {"São Paulo", "SP"}, {"Campinas", "SP"},      {"Santos", "SP"},         {"Porto Alegre", "RS"},
    {"Curitiba", "PR"},  {"Florianópolis", "SC"}, {"Recife", "PE"},         {"Salvador", "BA"},
    {"Fortaleza", "CE"}, {"Goiânia", "GO"},       {"Belo Horizonte", "MG"}, {"Manaus", "AM"}};

// What titles need to know about a customer row already written: its code and the agent it hands
// on to most of its titles.
struct Customer {
    int code;
    int region; // 0: none
    int agent;  // 0: none
};

// A title as drawn, before it is written. Zero in agent, account or border, and empty text in
// docType or origin, stand for null and are turned into it by storeTitle().
struct Title {
    long long key;
    int company;
    int local;
    int customer;
    int agent;
    int account;
    int species;
    int currency;
    std::string kind;
    std::string docType;
    std::string origin;
    std::int64_t issueDay;
    // When false, dueDay and term still hold computed values, so this flag must be tested before
    // they are used.
    bool hasDue;
    std::int64_t dueDay;
    int term;
    long long grossCents, netCents, chargeCents, discountCents;
    double interestRate, finePercent, discountPercent;
    long long border;
};

// The day the data is built around. An explicit date in the options wins and the environment is
// then not read; otherwise it is the current local day, moved by the offset.
std::int64_t referenceDay(const DemoOptions& options) {
    if (!options.referenceDate.empty()) {
        const auto d = DateText::parse(options.referenceDate);
        if (!d)
            throw std::runtime_error("demo database: invalid reference date " +
                                     options.referenceDate + " (expected YYYY-MM-DD)");
        // A time of day in the text is accepted by the parser and dropped here.
        return DateText::dayNumber(*d);
    }
    double offset = 0;
    if (const char* env = std::getenv("KOVRA_CLOCK_OFFSET_DAYS"))
        offset = std::atof(env);
    // The offset may be fractional or negative: 0.5 adds 43200 seconds, which reaches the next day
    // only from noon on. Text that atof can't read counts as 0.
    return DateText::dayNumber(DateText::now() + static_cast<std::int64_t>(offset * 86400));
}

// A login with its permission. people() writes the employee and region rows from it, and
// credentials() the password row.
struct UserRow {
    std::string name;
    std::string person;
    int visualize; // -1: null
    std::vector<int> regions;
};

class Generator {
public:
    // The seed is combined with a fixed constant, so changing that constant changes the data
    // behind every seed. Members are initialised in their declaration order; the sink is held by
    // reference and must outlive the generator, while the options are copied.
    Generator(RowSink& sink, long long titles, std::uint64_t seed, const DemoOptions& options)
        : sink_(sink), titles_(titles), rng_(seed ^ 0x4b6f7672614552ULL), options_(options),
          today_(referenceDay(options)) {}

    // The order matters: people() fills the agent lists customers() picks from and the users
    // credentials() needs, while customers() and borderos() fill the lists titles() draws from.
    // The last three of these that use the random stream, customers(), borderos() and titles(),
    // would also give other data if swapped.
    DemoSummary run() {
        reference();
        organisation();
        people();
        customers();
        borderos();
        titles();
        credentials();
        return summary_;
    }

private:
    void reference() {
        // Values go in by position, so each branch must write something for its column: an empty
        // label is written as null rather than left out, or the last value would land one column
        // early.
        RowWriter& cfg = sink_.table("KOVRA.CONFIG_KOVRA", 7);
        cfg.i(1).i(2).i(3).i(1058).i(options_.unifiedChartOfAccounts ? 1 : 0);
        if (options_.documentLabel.empty())
            cfg.null();
        else
            cfg.t(options_.documentLabel);
        cfg.i(2).run();

        RowWriter& idx = sink_.table("KOVRA_FIN.INDICE", 3);
        idx.i(1).t("Real").t("R$").run();
        idx.i(2).t("Dólar Americano").t("US$").run();
        idx.i(3).t("Euro").t("€").run();
        idx.i(4).t("Peso Argentino").t("AR$").run();
        // The two index rates have no currency symbol, hence the null.
        idx.i(5).t("IGP-M").null().run();
        idx.i(6).t("TR - Taxa Referencial").null().run();

        RowWriter& esp = sink_.table("KOVRA_FIN.ESPECIE_COBRANCA", 2);
        // The position gives the code, starting at 1. drawTitle() relies on 5 being the post-dated
        // cheque, so new entries belong at the end, with the loop's limit raised.
        const char* species[] = {
            "Carteira",          "Cobrança Simples", "Cobrança Descontada", "Cobrança Caucionada",
            "Cheque Pré-Datado", "Depósito em Conta"};
        for (int k = 0; k < 6; ++k)
            esp.i(k + 1).t(species[k]).run();

        RowWriter& ins = sink_.table("KOVRA_FIN.INSTRUCAO_COBRANCA", 2);
        // instructions() draws codes 1 to 8 to match this list; the two must be changed together.
        const char* instructions[] = {"Protestar após 5 dias úteis",
                                      "Não protestar",
                                      "Conceder abatimento",
                                      "Prorrogar vencimento",
                                      "Baixar título",
                                      "Cobrar juros de mora",
                                      "Sustar protesto",
                                      "Enviar a cartório"};
        for (int k = 0; k < 8; ++k)
            ins.i(k + 1).t(instructions[k]).run();

        RowWriter& grp = sink_.table("KOVRA_GER.GRUPO_EMPENHO", 3);
        grp.i(10).t("Receitas de Vendas").t("R").run();
        grp.i(20).t("Receitas de Serviços").t("R").run();
        grp.i(30).t("Receitas Financeiras").t("R").run();
        grp.i(40).t("Outras Receitas Operacionais").t("R").run();
        grp.i(50).t("Aluguéis e Arrendamentos").t("R").run();
        grp.i(60).t("Despesas Administrativas").t("D").run();
        grp.i(70).t("Despesas Comerciais").t("D").run();

        RowWriter& emp = sink_.table("KOVRA_GER.EMPENHO", 5);
        for (const Account& a : accounts)
            emp.i(a.code).t(a.description).i(a.active).i(a.financial).i(a.group).run();
    }

    void organisation() {
        RowWriter& emp = sink_.table("KOVRA_FIS.EMPRESA", 7);
        int variant = 0;
        for (const Company& c : companies) {
            emp.i(c.code).t(c.name).t(c.trade).t(cnpj(c.cnpjBase, c.branch)).t(c.city).t(c.uf);
            // The variant is the company's position in the list, counted for companies without a
            // logo too, so inserting a company shifts the logos of those after it.
            if (c.logo)
                emp.blob(makeLogoBitmap(variant));
            else
                emp.null();
            emp.run();
            ++variant;
        }
        RowWriter& fil = sink_.table("KOVRA_FIS.FILIAL", 2);
        fil.i(1).i(11).run();
        fil.i(1).i(12).run();
        fil.i(2).i(21).run();
        // Company 3 is not among the user's permitted companies.
        RowWriter& per = sink_.table("KOVRA.EMPRESAS_PERMITIDAS", 1);
        // A company added to the list above stays out of reach of the users until its code is
        // added here as well.
        for (int code : {1, 2, 11, 12, 21})
            per.i(code).run();

        // Chart of accounts of each head company: a root, one summary account per revenue
        // group, and the group's accounts as leaves. Company 2 books no rentals and no exchange
        // variation; company 3 only sales and services.
        RowWriter& cc = sink_.table("KOVRA_FIS.CONTA_CONTABIL", 6);
        for (int company : {1, 2, 3}) {
            int seq = 0;
            // Keys are the company times 10000 plus a running number, so companies can't collide
            // while each has fewer than 10000 entries. Company 1 gets root 10001, summary 10002
            // for group 10, its leaves 10003 to 10006, then summary 10007 for group 20.
            const long long root = company * 10000LL + (++seq);
            cc.i(root).i(company).t("3").t("RECEITAS").null().null().run();
            for (int group : {10, 20, 30, 40, 50}) {
                if (company == 2 && group == 50)
                    continue;
                if (company == 3 && group > 20)
                    continue;
                const long long summary = company * 10000LL + (++seq);
                // Finds the group's summary account. The pointer is used unchecked below, so each
                // group in the loop needs an account coded group * 100.
                const Account* sa = nullptr;
                for (const Account& a : accounts)
                    if (a.code == group * 100)
                        sa = &a;
                char cls[16];
                std::snprintf(cls, sizeof cls, "3.%d", group / 10);
                cc.i(summary).i(company).t(cls).t(sa->description).i(sa->code).i(root).run();
                int leaf = 0;
                for (const Account& a : accounts) {
                    if (a.group != group || a.code == group * 100)
                        continue;
                    // Skipped before the leaf counter advances, so the class numbers keep no gap.
                    if (company == 2 && a.code == 3003)
                        continue;
                    char lcls[40];
                    // Group 10 gives summary class 3.1 and leaves 3.1.01, 3.1.02 and so on; the
                    // counter restarts for each group.
                    std::snprintf(lcls, sizeof lcls, "3.%d.%02d", group / 10, ++leaf);
                    cc.i(company * 10000LL + (++seq))
                        .i(company)
                        .t(lcls)
                        .t(a.description)
                        .i(a.code)
                        .i(summary)
                        .run();
                }
            }
        }
    }

    void people() {
        RowWriter& reg = sink_.table("KOVRA_FIN.REGIAO_VENDA", 2);
        const char* regions[] = {"Grande São Paulo", "Interior Paulista", "Região Sul",
                                 "Nordeste",         "Centro-Oeste",      "Norte"};
        for (int k = 0; k < 6; ++k)
            reg.i(k + 1).t(regions[k]).run();

        RowWriter& rep = sink_.table("KOVRA_FIN.REPRESENTANTE", 3);
        RowWriter& rr = sink_.table("KOVRA_FIN.REGIAO_REPRESENTANTE", 2);
        // Nothing here uses the random stream, so the twelve agents, coded 101 to 112, are the
        // same for any seed. drawTitle() draws from that same code range.
        for (int k = 0; k < 12; ++k) {
            const int code = 101 + k;
            // 5 and 7 share no factor with 16, so the first names and the last names each differ
            // across the twelve agents. The first is João Gonçalves.
            std::string name = std::string(firstNames[(k * 5) % 16]) + " " +
                               lastNames[(k * 7 + 3) % 16] + " Representações Comerciais";
            name += k % 3 == 0 ? " Ltda" : " ME";
            // Every fourth agent is an individual with a CPF, the others companies with a CNPJ.
            // Their base numbers lie outside the ranges customers() uses.
            rep.i(code)
                .t(name)
                .t(k % 4 == 3 ? cpf(40000000LL + k * 7919) : cnpj(60000000 + k * 977, 1))
                .run();
            if (k == 11)
                continue; // an agent without a region
            const int region = k % 6 + 1;
            agentsByRegion_[region].push_back(code);
            rr.i(code).i(region).run();
            // Agents 102, 106 and 110 cover a second region, two places further round the six, so
            // it never equals the first. Agent 102 gets regions 2 and 4.
            if (k % 4 == 1) {
                const int second = (k + 2) % 6 + 1;
                agentsByRegion_[second].push_back(code);
                rr.i(code).i(second).run();
            }
        }

        // Users: the demo user and a manager see every region; salesmen see their own regions,
        // one of them none at all; a trainee has no permission value set. A demo login named
        // like one of these is that user, with its permission: that is how the restricted
        // logins are tried out.
        users_ = {{upper(options_.demoUser), "Usuário de Demonstração", 1, {}},
                  {"GERENTE", "Roberto Almeida Gerente Financeiro", 1, {}},
                  {"VENDEDOR_SUL", "Paula Cardoso Vendas Sul", 0, {2, 3}},
                  {"VENDEDOR_NE", "Antônio Melo Vendas Nordeste", 0, {4}},
                  {"ASSISTENTE", "Sônia Rocha Assistente", 0, {}},
                  {"ESTAGIARIO", "Pedro Dias Estagiário", -1, {1}}};
        // The demo login takes over the whole entry of the fixed user with the same name.
        // Comparison works because the login was upper-cased and the fixed names are upper case.
        // With vendedor_sul the first entry becomes a salesman limited to regions 2 and 3.
        for (std::size_t k = 1; k < users_.size(); ++k)
            if (users_[k].name == users_.front().name)
                users_.front() = users_[k];
        RowWriter& fun = sink_.table("KOVRA_RH.FUNCIONARIO", 4);
        RowWriter& ru = sink_.table("KOVRA_FIN.REGIAO_USUARIO", 2);
        std::vector<std::string> seen;
        int code = 0;
        for (const UserRow& u : users_) {
            // Advanced before the duplicate check, so the remaining users keep their codes: if the
            // demo login is VENDEDOR_SUL it is written as 1, and code 3 stays unused.
            ++code;
            if (std::find(seen.begin(), seen.end(), u.name) != seen.end())
                continue; // the demo user may be configured with a fixed user's name
            seen.push_back(u.name);
            fun.i(code).t(u.person).t(u.name);
            if (u.visualize < 0)
                fun.null();
            else
                fun.i(u.visualize);
            fun.run();
            for (int r : u.regions)
                ru.t(u.name).i(r).run();
        }
    }

    void customers() {
        // One customer per 40 titles, so 10000 titles give 250. The lower bound of 30 also
        // guarantees that drawTitle() has customers to pick from.
        const long long count = std::clamp<long long>(titles_ / 40, 30, 25000);
        RowWriter& cli = sink_.table("KOVRA_FIN.CLIENTE", 10);
        RowWriter& ent = sink_.table("KOVRA_VEN.ENTIDADE", 3);
        int code = 0;
        long long base = 10000000;
        while (code < count) {
            // The step is at least 1, so no two customer groups share a base. Even 25000 steps of
            // 997 stay below 35 million, within the eight digits cnpj() keeps, and seven times
            // that is within the nine digits of cpf().
            base += rng_.between(1, 997);
            const bool person = rng_.chance(0.06);
            // Business kind and name are drawn for individuals too, although their names don't use
            // them; skipping these draws would change the data that follows.
            const std::string kind = pick(rng_, businessKinds);
            const std::string name = pick(rng_, businessNames);
            const std::string legal = person
                                          ? std::string(pick(rng_, firstNames)) + " " +
                                                pick(rng_, lastNames) + " " + pick(rng_, lastNames)
                                          : kind + " " + name + " " + pick(rng_, legalSuffixes);
            const std::string trade = person ? legal : kind + " " + name;
            const int region = rng_.chance(0.05) ? 0 : static_cast<int>(rng_.between(1, 6));
            // Companies have about six chances in ten of no branch, otherwise one to four.
            // Individuals never have any, and make no draw here.
            const int branches =
                person ? 0 : static_cast<int>(rng_.below(10) < 6 ? 0 : rng_.between(1, 4));
            const std::string headDoc = person ? cpf(base * 7) : cnpj(base, 1);
            const auto* city = cities[rng_.below(12)];
            // b = 0 is the head office. The second condition cuts a group short when the count is
            // reached, so exactly count customers are written.
            for (int b = 0; b <= branches && code < count; ++b) {
                ++code;
                const int r =
                    b == 0 ? region
                           : (rng_.chance(0.7) ? region : static_cast<int>(rng_.between(0, 6)));
                int agent = 0;
                if (r != 0 && !agentsByRegion_[r].empty() && rng_.chance(0.9))
                    agent = agentsByRegion_[r][rng_.below(
                        static_cast<std::int64_t>(agentsByRegion_[r].size()))];
                // The head office is branch 1, so b = 1 gets branch number 0002 and the name
                // suffix Filial 2.
                const std::string doc = b == 0 ? headDoc : cnpj(base, b + 1);
                const std::string branchName =
                    b == 0 ? legal : legal + " - Filial " + std::to_string(b + 1);
                // Entity keys follow from the customer code: customer 7 is entity 50007.
                const long long entity = 50000 + code;
                ent.i(entity)
                    .t(b == 0 ? trade : trade + " (Filial " + std::to_string(b + 1) + ")")
                    .t(doc)
                    .run();
                cli.i(code).t(branchName).t(trade).t(doc);
                if (person)
                    cli.null(); // individuals have no head office
                else
                    cli.t(headDoc);
                cli.i(entity);
                if (r)
                    cli.i(r);
                else
                    cli.null();
                if (agent)
                    cli.i(agent);
                else
                    cli.null();
                cli.t(city[0]).t(city[1]).run();
                customers_.push_back({code, r, agent});
            }
        }
        summary_.customers = count;
    }

    void borderos() {
        // With at least six borderos and companies assigned in turn, each of the three has two or
        // more, so drawTitle() never picks from an empty list.
        const long long count = std::clamp<long long>(titles_ / 250, 6, 5000);
        RowWriter& bor = sink_.table("KOVRA_FIN.BORDERO", 6);
        for (long long k = 1; k <= count; ++k) {
            // Cycles through the head companies: bordero 1 goes to company 2, 2 to company 3 and 3
            // to company 1.
            const int company = static_cast<int>(k % 3 + 1);
            const bool factoring = rng_.chance(0.3);
            bor.i(k)
                .i(company)
                .i(rng_.between(1, 4))
                .d(static_cast<double>(rng_.between(150, 350)) / 100.0);
            if (factoring)
                bor.i(rng_.between(801, 803));
            else
                bor.null();
            bor.t(dateAt(today_ - rng_.between(0, 700))).run();
            bordersByCompany_[company].push_back(k);
        }
    }

    // Cuts the total into parts that add up to it exactly: each piece takes 20 to 60 percent of
    // what is left, and the last takes the remainder. 10000 in three parts with draws of 50 and 20
    // gives 5000, 1000 and 4000. The smallest total settle() passes is 950 cents, far above where
    // the one-cent minimum would matter.
    static long long split(Random& r, long long total, int parts, std::vector<long long>& out) {
        out.clear();
        long long left = total;
        for (int k = 0; k < parts - 1; ++k) {
            const long long piece = std::max<long long>(1, left * r.between(20, 60) / 100);
            out.push_back(piece);
            left -= piece;
        }
        out.push_back(left);
        return total;
    }

    // The settlements of one title: amounts and days in the order they are written.
    struct Settlement {
        // Has the same length as days; titles() walks both with one index.
        std::vector<long long> parts;
        std::vector<std::int64_t> days;
        // True when the parts add up to the net amount; storeTitle() then writes the last
        // settlement day as the title's closing date.
        bool full = false;
    };

    void titles() {
        // The writers of three tables stay open together and their rows alternate, so a reference
        // from sink_.table() must remain usable after later calls to it.
        RowWriter& tit = sink_.table("KOVRA_FIN.TITULO_RECEBER", 25);
        // The columns are named because the table's own key is left out and generated as the rows
        // arrive.
        RowWriter& bx = sink_.table("KOVRA_FIN.BAIXA_TITULO_RECEBER", 3,
                                    {"SEQUENCIAL_TITULO_RECEBER", "DATA_BAIXA", "VALOR"});
        RowWriter& it =
            sink_.table("KOVRA_FIN.INSTRUCAO_TITULO", 3,
                        {"SEQUENCIAL_TITULO_RECEBER", "CODIGO_INSTRUCAO_COBRANCA", "DATA"});
        long long invoice = 100000;
        // The order of the draws below is what makes a seed give the same data every time.
        for (long long key = 1; key <= titles_; ++key) {
            // One title is drawn, settled and written before the next begins, so memory use
            // doesn't grow with the number of titles.
            const Title t = drawTitle(key);
            const Settlement s = settle(t);
            storeTitle(tit, t, s, ++invoice);
            for (std::size_t k = 0; k < s.parts.size(); ++k) {
                bx.i(t.key).t(dateAt(s.days[k])).money(s.parts[k]).run();
                ++summary_.settlements;
            }
            instructions(it, t);
        }
        summary_.titles = titles_;
    }

    // The first of the values whose threshold u stays below, or `otherwise`.
    template <class T>
    static T firstBelow(double u, std::initializer_list<std::pair<double, T>> steps, T otherwise) {
        // Thresholds are cumulative and must ascend. For the company, 0.7 is not below 0.6 but is
        // below 0.9, so it gives 2; the shares are 60, 30 and 10 percent.
        for (const auto& [threshold, value] : steps)
            if (u < threshold)
                return value;
        return otherwise;
    }

    Title drawTitle(long long key) {
        static const int terms[] = {0, 7, 14, 21, 28, 30, 30, 30, 45, 60, 60, 90, 120, 180};
        static const char* const docTypes[] = {"DUP", "DUP", "DUP", "DUP", "DUP",
                                               "DUP", "BOL", "BOL", "BOL", "NF"};
        static const int locals1[] = {1, 1, 11, 12};
        static const int locals2[] = {2, 2, 21};
        // Zero-initialised, so discounts, charges and other amounts not set below are 0.
        Title t{};
        t.key = key;
        t.company = firstBelow(rng_.unit(), {{0.6, 1}, {0.9, 2}}, 3);
        t.local = t.company == 1 ? pick(rng_, locals1) : t.company == 2 ? pick(rng_, locals2) : 3;
        const Customer& c = customers_[static_cast<std::size_t>(
            rng_.below(static_cast<std::int64_t>(customers_.size())))];
        t.customer = c.code;
        const double ra = rng_.unit();
        // Mostly the customer's own agent, which may itself be none; sometimes any agent at all,
        // and in about 5 percent none.
        t.agent = ra < 0.85 ? c.agent : ra < 0.95 ? static_cast<int>(rng_.between(101, 112)) : 0;
        const double racc = rng_.unit();
        // About 3 percent have no account, and 1 percent are booked to 1004, the inactive one.
        t.account = racc < 0.96 ? pick(rng_, titleAccounts) : racc < 0.99 ? 0 : 1004;
        t.currency =
            firstBelow(rng_.unit(), {{0.86, 1}, {0.92, 2}, {0.96, 3}, {0.99, 4}, {0.998, 5}}, 9);
        t.kind = firstBelow<std::string>(rng_.unit(), {{0.96, "P"}, {0.98, "C"}}, "R");
        const double rd = rng_.unit();
        t.docType = rd < 0.08 ? "CHE" : rd < 0.11 ? "" : pick(rng_, docTypes);
        t.origin = firstBelow<std::string>(
            rng_.unit(),
            {{0.45, "F"}, {0.60, "D"}, {0.68, "A"}, {0.76, "T"}, {0.84, "O"}, {0.92, "P"}}, "");
        // Cheques are always species 5, and 5 is missing from the other list, so species 5 and
        // document type CHE go together.
        t.species = t.docType == "CHE" ? 5 : static_cast<int>(pick(rng_, {1, 2, 2, 2, 3, 4, 6}));

        // About 1 percent are issued up to 30 days after the reference date; settle() and
        // instructions() leave those without any rows. The others go back at most 729 days.
        t.issueDay = rng_.chance(0.01) ? today_ + rng_.between(1, 30) : today_ - rng_.below(730);
        t.hasDue = !rng_.chance(0.003);
        t.term = pick(rng_, terms);
        t.dueDay = t.issueDay + t.term;

        // A few titles have a net amount but a gross of zero, so code that divides by the gross
        // meets that case in the demo data.
        if (rng_.chance(0.02)) {
            t.grossCents = 0;
            t.netCents = 5000 + static_cast<long long>(rng_.unit() * 200000);
        } else {
            const double u = rng_.unit();
            // Cubing the draw makes small amounts common and large ones rare: 0.5 gives 629375
            // cents, and the top stays just under 50000.00.
            t.grossCents = 5000 + static_cast<long long>(u * u * u * 4995000.0);
            if (rng_.chance(0.3))
                t.discountCents = t.grossCents * rng_.between(1, 5) / 100;
            if (rng_.chance(0.15))
                t.chargeCents = t.grossCents * rng_.between(5, 20) / 1000;
            // The percentages are cut to whole cents first. Gross 629375 with 3 percent discount
            // (18881) and 1 percent charge (6293) gives net 616787.
            t.netCents = t.grossCents - t.discountCents + t.chargeCents;
        }
        t.interestRate = firstBelow(rng_.unit(), {{0.7, 2.0}, {0.9, 1.0}}, 0.0);
        t.finePercent = rng_.chance(0.7) ? 2.0 : 0.0;
        t.discountPercent = rng_.chance(0.25) ? static_cast<double>(pick(rng_, {1, 2, 3, 5})) : 0.0;
        t.border = 0;
        // Cheques never go into a bordero. The bordero comes from the title's own company, and 0
        // means none.
        if (t.docType != "CHE" && rng_.chance(0.12)) {
            const auto& list = bordersByCompany_[t.company];
            t.border =
                list[static_cast<std::size_t>(rng_.below(static_cast<std::int64_t>(list.size())))];
        }
        return t;
    }

    // Settlements, never after the reference date.
    Settlement settle(const Title& t) {
        Settlement s;
        // Returns before any draw, so a title issued in the future takes nothing from the random
        // stream here.
        if (t.issueDay > today_)
            return s;
        const bool dueYet = t.hasDue && t.dueDay <= today_;
        const double rs = rng_.unit();
        int count = 0;
        // A cheque is either paid whole on its due day or not at all, and never without a due date
        // that has been reached.
        if (t.docType == "CHE") {
            if (dueYet && rs < 0.75) {
                s.full = true;
                count = 1;
                s.days.push_back(t.dueDay);
            }
        } else {
            // Once due, a title is fully paid in 55 percent of cases and partly in 15; before
            // that, in 15 and 10. A due title drawing 0.60 is part paid, and one drawing 0.72
            // stays open.
            const double pFull = dueYet ? 0.55 : 0.15;
            const double pPart = dueYet ? 0.15 : 0.10;
            if (rs < pFull) {
                s.full = true;
                count = static_cast<int>(rng_.between(1, 3));
            } else if (rs < pFull + pPart) {
                count = static_cast<int>(rng_.between(1, 2));
            }
            // Payments fall between the issue day and 90 days after the due day, or after the
            // issue day when there is no due date, but not beyond today.
            const std::int64_t last =
                std::min<std::int64_t>(today_, (t.hasDue ? t.dueDay : t.issueDay) + 90);
            for (int k = 0; k < count; ++k)
                s.days.push_back(rng_.between(t.issueDay, std::max(t.issueDay, last)));
            // Sorted so that rows are written in date order and the last element is the latest
            // payment, which storeTitle() takes as the closing date.
            std::sort(s.days.begin(), s.days.end());
        }
        if (count > 0) {
            if (s.full) {
                split(rng_, t.netCents, count, s.parts);
            } else {
                // A part payment leaves between 10% and 80% open.
                const long long paid = t.netCents * rng_.between(20, 90) / 100;
                split(rng_, std::max<long long>(1, paid), count, s.parts);
            }
        }
        return s;
    }

    // The description follows the origin code, and an empty origin gives the manual entry text.
    // The invoice and installment are those in the title number, so the two texts agree; a
    // contract number is the invoice modulo 977, so 100001 gives 347.
    static std::string history(const std::string& origin, long long invoice, int installment) {
        if (origin == "F")
            return "Venda conforme NF " + std::to_string(invoice) + " - parcela " +
                   std::to_string(installment);
        if (origin == "A")
            return "Adiantamento de cliente";
        if (origin == "T")
            return "Contrato de fornecimento " + std::to_string(invoice % 977);
        if (origin == "O")
            return "Título convertido do sistema anterior";
        if (origin == "P")
            return "Previsão de recebimento";
        if (origin == "D")
            return "Recebimentos diversos";
        return "Lançamento manual";
    }

    // Writes the 25 columns in table order. Each optional value must put either itself or a null,
    // because a skipped call would move all later values by one column.
    void storeTitle(RowWriter& tit, const Title& t, const Settlement& s, long long invoice) {
        tit.i(t.key).i(t.company).i(t.local);
        char number[32];
        const int installment = static_cast<int>(rng_.between(1, 3));
        // The first title has invoice 100001, giving for instance 100001-2. The modulo keeps six
        // digits, so the numbers wrap to 000000 at title 900000.
        std::snprintf(number, sizeof number, "%06lld-%d", invoice % 1000000, installment);
        tit.t(number).t(dateAt(t.issueDay));
        // Due date and term are null together, which takes two calls.
        if (t.hasDue)
            tit.t(dateAt(t.dueDay)).i(t.term);
        else
            tit.null().null();
        tit.t(history(t.origin, invoice, installment)).i(t.customer);
        t.agent ? tit.i(t.agent) : tit.null();
        t.account ? tit.i(t.account) : tit.null();
        tit.i(t.species).i(t.currency);
        tit.money(t.grossCents).money(t.netCents).money(t.chargeCents).money(t.discountCents);
        tit.d(t.interestRate).d(t.finePercent).d(t.discountPercent);
        t.docType.empty() ? tit.null() : tit.t(t.docType);
        tit.t(t.kind);
        t.origin.empty() ? tit.null() : tit.t(t.origin);
        t.border ? tit.i(t.border) : tit.null();
        // Part-paid titles keep a null closing date even though they have settlement rows.
        s.full && !s.days.empty() ? tit.t(dateAt(s.days.back())) : tit.null();
        tit.run();
    }

    void instructions(RowWriter& it, const Title& t) {
        // The date test comes first, so titles issued in the future make no draw; about a quarter
        // of the others get instructions.
        if (t.issueDay > today_ || !rng_.chance(0.25))
            return;
        const int n = static_cast<int>(rng_.between(1, 3));
        std::int64_t day = t.issueDay;
        for (int k = 0; k < n; ++k) {
            // Each instruction is dated up to 20 days after the one before, capped at today, so
            // dates never run backwards. Several may fall on the same day.
            day = std::min<std::int64_t>(today_, day + rng_.between(0, 20));
            it.i(t.key).i(rng_.between(1, 8)).t(dateAt(day)).run();
            ++summary_.instructions;
        }
    }

    void credentials() {
        // The count every hash is made with, and made anew with at a login that finds fewer.
        sink_.table("KOVRA.POLITICA_SENHA", 1).i(PasswordHash::defaultIterations()).run();
        RowWriter& login = sink_.table("KOVRA.USUARIO_SENHA", 4);
        std::vector<std::string> seen;
        // The same first-name-wins rule as in people(), over the same list, so each login written
        // there gets exactly one password row.
        for (const auto& u : users_) {
            if (std::find(seen.begin(), seen.end(), u.name) != seen.end())
                continue;
            seen.push_back(u.name);
            // Hashed separately for each user although the password is the same, so that each row
            // has its own salt.
            const PasswordHash h = PasswordHash::make(options_.demoPassword);
            login.t(u.name).t(h.salt).i(h.iterations).t(h.hash).run();
        }
        // Without a role password the table is not even opened, and no role row is written.
        if (!options_.rolePassword.empty()) {
            const PasswordHash h = PasswordHash::make(options_.rolePassword);
            RowWriter& role = sink_.table("KOVRA.ROLE_SENHA", 4);
            role.t("KOVRA_USER").t(h.salt).i(h.iterations).t(h.hash).run();
        }
    }

    RowSink& sink_;
    long long titles_;
    Random rng_;
    DemoOptions options_;
    std::int64_t today_;
    DemoSummary summary_;
    std::vector<Customer> customers_;
    // Indexed directly by region code 1 to 6, so slot 0 stays empty. An agent covering two regions
    // is in two lists.
    std::vector<int> agentsByRegion_[7];
    // Indexed by head company code 1 to 3; slot 0 is unused.
    std::vector<long long> bordersByCompany_[4];
    std::vector<UserRow> users_;
};

} // namespace

// finish() runs after the last row; if a step throws, it is not reached. The options are used as
// given, so resolveDemoOptions() should have been applied before.
DemoSummary generateDemoData(RowSink& sink, long long titles, std::uint64_t seed,
                             const DemoOptions& options) {
    Generator gen(sink, titles, seed, options);
    DemoSummary summary = gen.run();
    sink.finish();
    return summary;
}

// Takes just the password from the environment, and only when the caller gave none; the demo user
// and role password stay as passed in.
DemoOptions resolveDemoOptions(const DemoOptions& options, long long titles) {
    DemoOptions resolved = options;
    if (resolved.demoPassword.empty())
        resolved.demoPassword = DemoOptions::fromEnvironment().demoPassword;
    if (resolved.demoPassword.empty())
        throw std::runtime_error("demo database: no password for the demo login; set "
                                 "KOVRA_DEMO_PASSWORD (see scripts/demo-settings.env)");
    if (titles < 0)
        throw std::runtime_error("demo database: the number of titles cannot be negative");
    return resolved;
}

// Starts from the defaults of DemoOptions and replaces what is set. An empty user or demo password
// counts as unset, whereas an empty role password is taken over and makes credentials() skip the
// role row.
DemoOptions DemoOptions::fromEnvironment() {
    DemoOptions o;
    if (const char* v = std::getenv("KOVRA_ROLE_PASSWORD"))
        o.rolePassword = v;
    if (const char* v = std::getenv("KOVRA_DEMO_USER"); v && *v)
        o.demoUser = v;
    if (const char* v = std::getenv("KOVRA_DEMO_PASSWORD"); v && *v)
        o.demoPassword = v;
    return o;
}

} // namespace kovra

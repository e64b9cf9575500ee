/*
 * Produces report rows by arithmetic on the row number, so the same row always has the same values
 * and only the current row is held in memory. first() and next() move row_ and call compute(),
 * which refills values_; value() then reads from it by index. The constructor computes nothing, so
 * first() has to come before reading. Past the last row every field reads as null.
 */
#include "GeneratedPipeline.h"

using namespace pendrec;

namespace {

// The order is a contract: each name's position is the index compute() fills in values_, so
// LIQUIDO, at 13, goes with values_[13]. A field added in the middle shifts every later index
// there.
const char* const kFields[] = {"QUEBRA1",
                               "DESCRICAO_QUEBRA1",
                               "QUEBRA2",
                               "QUEBRA3",
                               "CODIGO_EMPRESA",
                               "CODIGO_EMPRESA_LOCAL",
                               "DATA_EMISSAO",
                               "DATA_VENCIMENTO",
                               "PRAZO",
                               "CIFRA2",
                               "VALOR_BRUTO",
                               "ACRESCIMO",
                               "DESCONTO",
                               "LIQUIDO",
                               "LIQUIDO_ATUALIZADO",
                               "SEQUENCIAL_TITULO_RECEBER",
                               "NUMERO_TITULO",
                               "RAZAO_SOCIAL_REPRESENTANTE",
                               "CODIGO_CLIENTE",
                               "RAZAO_SOCIAL_CLIENTE",
                               "CNPJ_CLIENTE",
                               "MOEDA_ESTRANGEIRA1_ATUALIZADO",
                               "MOEDA_ESTRANGEIRA2_ATUALIZADO"};
constexpr int kFieldCount = int(sizeof(kFields) / sizeof(kFields[0]));

// compute() picks from these two lists with fixed remainders, 4 here and 8 for the customers,
// which must follow any change in their lengths.
const char* const kAgents[] = {"Representações Paulista Ltda", "Agência Sul Comércio",
                               "Norte Vendas e Serviços", "Carlos Almeida ME"};
const char* const kCustomers[] = {"Comercial Andrade Ltda",      "Distribuidora Boa Vista S/A",
                                  "Mercado Central de Campinas", "Atacado São Jorge Ltda",
                                  "Farmácias Vida Nova",         "Construtora Horizonte S/A",
                                  "Padaria Pão Dourado",         "Metalúrgica Ipiranga Ltda"};

// Scales cents to ten-thousandths: 1234 cents, or 12.34, becomes 123400.
Variant money(std::int64_t cents) {
    return Variant(Currency{cents * 100});
}

} // namespace

GeneratedPipeline::GeneratedPipeline(std::int64_t rows) : rows_(rows) {}

void GeneratedPipeline::first() {
    row_ = 0;
    compute();
}

void GeneratedPipeline::next() {
    ++row_;
    compute();
}

QStringList GeneratedPipeline::fieldNames() const {
    QStringList out;
    for (const char* f : kFields)
        out << QLatin1String(f);
    return out;
}

Variant GeneratedPipeline::value(int index) const {
    return index >= 0 && index < int(values_.size()) ? values_[index] : Variant::null();
}

void GeneratedPipeline::compute() {
    // Everything is cleared to null first, so a row past the end keeps nothing from the one
    // before.
    values_.assign(kFieldCount, Variant::null());
    if (row_ >= rows_)
        return;
    const std::int64_t i = row_;
    // The three groups nest and only ever grow with i: 8 rows to a customer, 50 customers to a
    // day, 50 days to an account. Row 20000 therefore starts account 1, day 50 and customer 2500
    // together.
    const std::int64_t account = i / 20000, day = i / 400, customer = i / 8;
    // The gross amount runs from 1000 to 1000999 cents. The net below stays positive, as the
    // discount never exceeds 319 cents.
    const std::int64_t bruto = (i * 7919) % 1000000 + 1000; // cents
    const std::int64_t acresc = (i % 50) * 37, desc = (i % 30) * 11;
    const std::int64_t liquido = bruto + acresc - desc;
    // Adds one percent, cut to whole cents: row 1 has 8919 + 37 - 11 = 8945 net, and 8945 + 89 =
    // 9034 updated.
    const std::int64_t atualizado = liquido + liquido / 100;
    const int prazo = 30 + int(i % 60);
    const DateTime emissao = DateTime(45292.0 + double(day)); // from 2024-01-01
    values_[0] = Variant(int(account));
    values_[1] = Variant(QStringLiteral("1.1.2.01.%1 - Clientes Nacionais")
                             .arg(account + 1, 3, 10, QLatin1Char('0')));
    values_[2] = Variant(emissao);
    values_[3] = Variant(int(customer));
    values_[4] = Variant(1);
    values_[5] = Variant(int(1 + i % 3));
    values_[6] = Variant(emissao);
    values_[7] = Variant(DateTime(emissao.days() + prazo));
    values_[8] = Variant(prazo);
    values_[9] = Variant(QStringLiteral("R$"));
    values_[10] = money(bruto);
    values_[11] = money(acresc);
    values_[12] = money(desc);
    values_[13] = money(liquido);
    values_[14] = money(atualizado);
    values_[15] = Variant(int(100000 + i));
    values_[16] = Variant(QStringLiteral("NF-%1").arg(i, 7, 10, QLatin1Char('0')));
    values_[17] = Variant(QString::fromUtf8(kAgents[customer % 4]));
    values_[18] = Variant(int(1000 + customer));
    values_[19] = Variant(QString::fromUtf8(kCustomers[customer % 8]));
    // The offsets keep each part at a fixed width without padding: customer 1 gives
    // 11.101.107/0001-11.
    values_[20] = Variant(QStringLiteral("%1.%2.%3/0001-%4")
                              .arg(10 + customer % 89)
                              .arg(100 + customer % 900)
                              .arg(100 + (customer * 7) % 900)
                              .arg(10 + customer % 90));
    // Rows outside the multiples of 7 or 11 hold zero, not null; both amounts are filled only on
    // multiples of 77.
    values_[21] = money(i % 7 == 0 ? atualizado / 5 : 0);
    values_[22] = money(i % 11 == 0 ? atualizado / 6 : 0);
}

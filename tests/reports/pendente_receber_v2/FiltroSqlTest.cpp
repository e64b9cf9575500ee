// Texts from outside in the pickers' SQL: a head office's document enters as a string literal
// and the configured document label as a column name, run through the database engine on a
// generated ERP database.

#include "ErpFixture.h"

#include "platform/db/Query.h"
#include "reports/pendente_receber_v2/FiltroSql.h"

#include <gtest/gtest.h>

#include <QStringList>

using pendrec::db::Query;
using namespace pendrec::pendentes;

namespace {

ErpFixture& erp() {
    static ErpFixture fixture(60);
    return fixture;
}

// The customer codes the picker's query lists, and its column names.
struct Listed {
    QStringList codes;
    QStringList columns;
};

Listed run(const QString& sql) {
    Listed l;
    Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    q.open();
    for (int i = 0; i < q.fieldCount(); ++i)
        l.columns << q.field(i).fieldName();
    for (; !q.eof(); q.next())
        l.codes << q.field(0).value().toString();
    q.close();
    return l;
}

// Branches of a head office whose document holds quotes (and what would end the literal and
// add a condition of its own) are found, and only they; the label names the document column.
TEST(FiltroSql, QuotesInAHeadOfficesDocumentStayInsideTheLiteral) {
    const QString documento = QStringLiteral("12'34\" OR '1'='1");
    ErpFixture& db = erp();
    db.exec(QStringLiteral("INSERT INTO \"KOVRA_FIN.CLIENTE\" (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, "
                           "CGC_MATRIZ) VALUES (990001, 'Matriz', '12''34\" OR ''1''=''1', "
                           "'12''34\" OR ''1''=''1'), (990002, 'Filial A', '77', "
                           "'12''34\" OR ''1''=''1'), (990003, 'Filial B', '78', "
                           "'12''34\" OR ''1''=''1'), (990004, 'Outra', '79', '12''34')"));
    const QStringList expected = {QStringLiteral("990002"), QStringLiteral("990003")};
    ASSERT_EQ(db.rows(QStringLiteral("SELECT CODIGO_CLIENTE FROM \"KOVRA_FIN.CLIENTE\" WHERE "
                                     "CGC_MATRIZ = '12''34\" OR ''1''=''1' AND CGC <> CGC_MATRIZ "
                                     "ORDER BY CGC"))
                  .size(),
              std::size_t(expected.size()));

    const QString rotulo = QStringLiteral("CNPJ/CPF do cliente");
    const Listed l = run(FiltroSql::pesquisaCliente(false, &documento, rotulo));
    EXPECT_EQ(l.codes, expected);
    ASSERT_EQ(l.columns.size(), 4);
    EXPECT_EQ(l.columns[3], rotulo);
}

} // namespace

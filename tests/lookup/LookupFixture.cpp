/*
 * Gives the dialog tests a seeded database and a way to act inside a modal loop. Suite setup adds
 * the sample customers and attaches the demo database's handle to the program's database object.
 * whenShown has to be called before the dialog's blocking Open, because its timer fires only in an
 * event loop such as the one Open starts.
 */
#include "LookupFixture.h"

#include <QPointer>
#include <QTimer>

pendrec::forms::ScriptedDialogs* LookupFixture::dialogs = nullptr;
std::unique_ptr<DemoDatabase> LookupFixture::erp_;
std::unique_ptr<pendrec::db::Database> LookupFixture::database_;

namespace {

struct Cliente {
    int code;
    const char* name;
};
// Codes run from 90001 to 90014 and tests count on all fourteen. Pairs such as 90003/90004 and
// 90005/90006 differ where a LIKE wildcard stands, so an unescaped % or _ would match both.
const Cliente kClientes[] = {
    {90001, "D'AVILA COMERCIO LTDA"},
    {90002, "JOSE D'AVILA"},
    {90003, "100% ALGODAO"},
    {90004, "1000 ALGODOES"},
    {90005, "A_B MATERIAIS"},
    {90006, "AXB MATERIAIS"},
    {90007, "instituto ação"},
    {90008, "INSTITUTO AÇÃO"},
    {90009, "日本 TRADING"},
    {90010, "BARRA \\ INVERTIDA"},
    {90011, "COMENTARIO */ -- ; FIM"},
    {90012, "/* Clausula WHERE */ MARCADOR"},
    {90013, "PLAIN"},
    {90014, "ASPAS '' DUPLAS"},
};

} // namespace

void LookupFixture::SetUpTestSuite() {
    erp_ = std::make_unique<DemoDatabase>();
    // Skipped when the codes already exist, so they are not inserted twice.
    if (erp_->value("SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE > 90000")
            .toInt() == 0)
        for (const Cliente& c : kClientes)
            erp_->exec("INSERT INTO \"KOVRA_FIN.CLIENTE\" (CODIGO_CLIENTE, RAZAO_SOCIAL) "
                       "VALUES (?, ?)",
                       {c.code, QString::fromUtf8(c.name)});
    database_ = std::make_unique<pendrec::db::Database>(QStringLiteral("Data_Base"));
    database_->attach(erp_->handle());
}

void LookupFixture::TearDownTestSuite() {
    // Goes first because it was attached to the handle erp_ owns.
    database_.reset();
    erp_.reset();
}

QString LookupFixture::clientesSql() {
    return QStringLiteral("SELECT C.CODIGO_CLIENTE AS \"Código\", C.RAZAO_SOCIAL AS "
                          "\"Descrição\"\n  FROM KOVRA_FIN.CLIENTE C\n WHERE C.CODIGO_CLIENTE "
                          "> 90000\n ORDER BY 1");
}

void LookupFixture::whenShown(QDialog* dialog, std::function<void()> steps) {
    QPointer<QDialog> d(dialog);
    auto* poll = new QTimer();
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [poll, d, steps] {
        // The dialog was destroyed without being seen, so the steps never run.
        if (!d) {
            poll->deleteLater();
            return;
        }
        if (!d->isVisible())
            return;
        // Stopped before the steps, which may process events themselves and would otherwise be
        // started again.
        poll->stop();
        poll->deleteLater();
        // Keys reach the window's key table through the focused control of the active window.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        steps();
        if (d && d->isVisible())
            QTimer::singleShot(3000, d, [d] {
                if (d && d->isVisible()) {
                    ADD_FAILURE() << "dialog left open by the test";
                    d->reject();
                }
            });
    });
    poll->start();
}

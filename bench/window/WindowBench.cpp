// Benchmarks of the pending receivables window over a generated ERP database:
//   window_bench query  DB        the report query alone, every row fetched
//   window_bench print  DB OUT    "Imprime" into a PDF (PENDREC_PRINTER_PDF), end to end
//   window_bench preview DB       "Visualiza" until page 1 is in the preview window
//   window_bench screenshot DB OUT.png   the window on the screen (X server), for the docs
// Each prints one line "<what> <seconds> [extra]" for bench/window/run to aggregate.

#include "data/Routines.h"
#include "erp/sqlite/KovraErp.h"
#include "framework/TF_Preview.h"
#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/ParamParser.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/viewer/ReportViewer.h"
#include "reports/pendente_receber_v2/TDateEdit.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sqlite3.h>

using pendrec::data::InsereClausulaIn;
using pendrec::data::LimpaClausulaIn;
using pendrec::pendentes::TDateEdit;
using pendrec::pendentes::TF_RPendenteReceberV2;

namespace {

sqlite3* conecta(const char* path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return nullptr;
    kovra::registerRoutines(db);
    // The demo login comes from the deployment settings the run script exports.
    const char* user = std::getenv("KOVRA_DEMO_USER");
    const char* password = std::getenv("KOVRA_DEMO_PASSWORD");
    sqlite3_stmt* login = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT \"SYS.LOGIN\"(?, ?)", -1, &login, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(login, 1, user && *user ? user : "DEMO", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(login, 2, password ? password : "", -1, SQLITE_TRANSIENT);
        if (sqlite3_step(login) != SQLITE_ROW)
            std::fprintf(stderr, "login failed: %s\n", sqlite3_errmsg(db));
    }
    sqlite3_finalize(login);
    sqlite3_exec(db, "SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(1)", nullptr, nullptr, nullptr);
    // WINDOW_BENCH_PRAGMA: statements run on the connection first, to time the report under
    // connection settings a host may choose (for example "PRAGMA threads=1").
    if (const char* pragma = std::getenv("WINDOW_BENCH_PRAGMA"))
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    return db;
}

// The base date of the runs: WINDOW_BENCH_DATE (yyyy-mm-dd, or "today"), else 15/03/2024, the
// reference date the run script gives its databases.
QDate dataBase() {
    const QString v = qEnvironmentVariable("WINDOW_BENCH_DATE");
    if (v == QLatin1String("today"))
        return QDate::currentDate();
    const QDate d = QDate::fromString(v, Qt::ISODate);
    return d.isValid() ? d : QDate(2024, 3, 15);
}

// A control of the window found by its objectName, as the host's automation finds it; the run
// stops when the window has none of that name and type.
template <class T> T* controle(const QObject* janela, const char* nome) {
    T* c = janela->findChild<T*>(QLatin1String(nome));
    if (!c) {
        std::fprintf(stderr, "no %s named %s\n", T::staticMetaObject.className(), nome);
        std::exit(1);
    }
    return c;
}

TF_RPendenteReceberV2* janela(bool padrao) {
    auto* w = pendrec::forms::Form::create<TF_RPendenteReceberV2>(nullptr);
    w->show();
    QApplication::processEvents();
    if (padrao)
        return w;
    auto* empresa = controle<QComboBox>(w, "cbxEmpresa");
    const int todas = empresa->findData(0.0);
    empresa->setCurrentIndex(todas);
    emit empresa->activated(todas);
    controle<QCheckBox>(w, "cbxDataBase")->setChecked(true);
    controle<TDateEdit>(w, "edtDataBase")
        ->setText(dataBase().toString(QStringLiteral("dd/MM/yyyy")));
    return w;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_bench query|print|preview DB [OUT]\n");
        return 2;
    }
    const QString modo = QString::fromLocal8Bit(argv[1]);
    sqlite3* db = conecta(argv[2]);
    if (!db)
        return 1;
    pendrec::db::Database database(QStringLiteral("Data_Base"));
    database.attach(db);
    pendrec::forms::ScriptedDialogs dialogos;
    pendrec::forms::ScopedDialogService servico(&dialogos);

    TF_RPendenteReceberV2* w = janela(modo == QLatin1String("screenshot"));
    QElapsedTimer relogio;
    double aberta = -1;
    w->qryRelatorio()->setAfterOpen([&](pendrec::db::Query&) {
        if (aberta < 0)
            aberta = relogio.nsecsElapsed() / 1e9;
    });

    int status = 0;
    if (modo == QLatin1String("screenshot")) {
        // The window as shown on a real X server (run under xvfb-run, platform xcb).
        if (argc < 4)
            return 2;
        controle<QCheckBox>(w, "chkVencimento")->setChecked(true);
        w->move(20, 20);
        w->raise();
        w->activateWindow();
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        const QRect frame = w->frameGeometry();
        const QPixmap shot =
            w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        status = shot.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    } else if (modo == QLatin1String("query")) {
        // The rows as the report reads them, without drawing anything.
        w->qryRelatorio()->setUnidirectional(true);
        // WINDOW_BENCH_SQLFILE: another template to time in place of the window's own.
        if (qEnvironmentVariableIsSet("WINDOW_BENCH_SQLFILE")) {
            QFile f(qEnvironmentVariable("WINDOW_BENCH_SQLFILE"));
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            w->qryRelatorio()->setSql(QString::fromUtf8(f.readAll()));
        }
        relogio.start();
        w->qryRelatorioBeforeOpen(*w->qryRelatorio());
        const auto parsed = pendrec::db::ParamParser::parse(w->qryRelatorio()->sqlText());
        const auto t = pendrec::db::OracleDialect::translate(parsed.sql);
        if (qEnvironmentVariableIsSet("WINDOW_BENCH_SQL"))
            std::printf("%s\n-- %s\n", qPrintable(t.statements.at(0)),
                        qPrintable(parsed.names.join(',')));
        // Parameters as a run sets them, then every row read.
        w->qryRelatorio()->setBeforeOpen(nullptr);
        auto& q = *w->qryRelatorio();
        for (const char* nome :
             {"CODIGO_EMPRESA", "CODIGO_EMPRESA_LOCAL", "REGIAO", "REPRESENTANTE",
              "LISTAR_TITULOS_BORDERO", "GRUPO", "CONTA", "CLIENTE", "CODIGO_INDICE", "VENCIMENTO",
              "INSTRUCAO_COBRANCA", "CODIGO_INSTRUCAO_COBRANCA", "FILTRA_DATA_BASE"})
            q.paramByName(QLatin1String(nome)).setAsFloat(0);
        q.paramByName(QStringLiteral("imprimir_cheques")).setAsInteger(0);
        const QDate d = dataBase();
        const auto base = pendrec::DateTime::fromDate(d.year(), d.month(), d.day());
        for (const char* nome : {"DATA_BASE", "DATA_INICIAL", "DATA_FINAL"})
            q.paramByName(QLatin1String(nome)).setAsDateTime(base);
        q.paramByName(QStringLiteral("CLIENTE_MATRIZ")).setAsString(QString());
        LimpaClausulaIn(5);
        for (const char* letra : {"A", "O", "D", "F"})
            InsereClausulaIn(5, pendrec::Variant(QString::fromLatin1(letra)));
        if (qEnvironmentVariableIsSet("WINDOW_BENCH_NOGROUP")) {
            QString t = q.sqlText();
            const int a = t.indexOf(QStringLiteral("GROUP BY T.QUEBRA1"));
            const int b = t.indexOf(QStringLiteral("T.DESCRICAO_INSTRUCAO_COBRANCA) V"));
            t.remove(a, b + int(strlen("T.DESCRICAO_INSTRUCAO_COBRANCA")) - a);
            q.setSql(t);
        }
        timespec cpu0{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const double cpuInicio = cpu0.tv_sec + cpu0.tv_nsec / 1e9;
        relogio.restart();
        q.open();
        const double primeira = relogio.nsecsElapsed() / 1e9;
        // WINDOW_BENCH_DIGEST: a digest of every value of every row, in order, to compare the
        // output of two versions of the query.
        // WINDOW_BENCH_DUMP: the rows as text lines into that file.
        const bool digest = qEnvironmentVariableIsSet("WINDOW_BENCH_DIGEST");
        QFile dump(qEnvironmentVariable("WINDOW_BENCH_DUMP"));
        if (!dump.fileName().isEmpty() && !dump.open(QIODevice::WriteOnly))
            return 1;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        long n = 0;
        for (; !q.eof(); q.next()) {
            ++n;
            if (!digest && !dump.isOpen())
                continue;
            QByteArray line;
            for (int i = 0; i < q.fieldCount(); ++i)
                line += q.field(i).asString().toUtf8() + '|';
            hash.addData(line);
            if (dump.isOpen())
                dump.write(line + '\n');
        }
        const double todas = relogio.nsecsElapsed() / 1e9;
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("query-first-row %.3f all-rows %.3f rows %ld cpu %.3f\n", primeira, todas, n,
                    cpu.tv_sec + cpu.tv_nsec / 1e9 - cpuInicio);
        if (digest)
            std::printf("digest %s\n", hash.result().toHex().constData());
    } else if (modo == QLatin1String("print")) {
        if (argc < 4)
            return 2;
        qputenv("PENDREC_PRINTER_PDF", argv[3]);
        relogio.start();
        w->B_Imprime()->click();
        const double total = relogio.nsecsElapsed() / 1e9;
        std::printf("print %.3f query-open %.3f\n", total, aberta);
        status = dialogos.messages().isEmpty() ? 0 : 1;
    } else if (modo == QLatin1String("preview")) {
        double primeira = -1;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* p =
                qobject_cast<pendrec::framework::TF_Preview*>(QApplication::activeModalWidget());
            if (p && p->ppViewer1()->pageCount() >= 1) {
                if (primeira < 0)
                    primeira = relogio.nsecsElapsed() / 1e9;
                p->close();
            }
        });
        vigia.start(1);
        relogio.start();
        w->B_Visualiza()->click();
        std::printf("preview-page1 %.3f query-open %.3f after-open %.3f\n", primeira, aberta,
                    primeira - aberta);
        status = dialogos.messages().isEmpty() && primeira >= 0 ? 0 : 1;
    }
    for (const QString& m : dialogos.messages())
        std::fprintf(stderr, "message: %s\n", qPrintable(m));
    delete w;
    database.detach();
    sqlite3_close(db);
    return status;
}

// TF_PesquisaGlobal5 over a 1,000,000-row query (the titles of a 1,000-title demo database
// crossed with themselves):
//  - open: from the call of Open until the dialog is shown with its first screen of rows
//    painted;
//  - memory: growth of the process's peak resident size across the first Open;
//  - search: a "Contendo" search that matches no row.
// Prints medians over several runs; each run is a fresh Open of the same dialog.
// The search is on "Código", which mixes both titles, so the database cannot answer it from the
// customers alone: it reads all 1,000,000 rows.

#include "erp/sqlite/KovraErp.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace pendrec;
using namespace pendrec::lookup;
using Clock = std::chrono::steady_clock;

namespace {

const char* kSql =
    "SELECT T1.SEQUENCIAL_TITULO_RECEBER * 10000 + T2.SEQUENCIAL_TITULO_RECEBER AS \"Código\",\n"
    "       C.RAZAO_SOCIAL AS \"Descrição\", T2.NUMERO_TITULO AS \"Título\"\n"
    "  FROM KOVRA_FIN.TITULO_RECEBER T1\n"
    " CROSS JOIN KOVRA_FIN.TITULO_RECEBER T2\n"
    "  JOIN KOVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T2.CODIGO_CLIENTE";

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak resident size in MB (VmHWM).
double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication app(argc, argv);
    forms::Application::instance();

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("demo.db")).toStdString();
    kovra::DemoOptions options;
    options.rolePassword = "bench-role-password-0123456789";
    options.demoUser = "DEMO";
    options.demoPassword = "bench-demo-password";
    kovra::createDemoDatabase(path, 1000, 7, options);
    sqlite3* handle = nullptr;
    sqlite3_open(path.c_str(), &handle);
    kovra::registerRoutines(handle);
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(handle);

    {
        db::Query count(QStringLiteral("Data_Base"));
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM (") + QString::fromUtf8(kSql) +
                     QStringLiteral(")"));
        count.open();
        std::printf("rows in the query: %d\n", count.value(0).toInt());
    }

    auto* dlg = forms::Form::create<TF_PesquisaGlobal5>();
    auto* box = dlg->findChild<QLineEdit*>(QStringLiteral("Word_Search"));
    auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    std::vector<double> opens, searches;
    double growth = 0;
    for (int run = 0; run < runs; ++run) {
        const double before = peakMb();
        Clock::time_point start, shown, searched;
        auto* poll = new QTimer();
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (!dlg->isVisible() || dlg->DBGrid1()->model()->rowCount() == 0)
                return;
            poll->stop();
            dlg->DBGrid1()->grab(); // the first screen, painted
            shown = Clock::now();
            // The code mixes both titles, so no filter can be pushed below the join.
            combo->setCurrentIndex(0);
            box->setText(QStringLiteral("NO SUCH CODE"));
            const auto t0 = Clock::now();
            dlg->Pesquisar1Click();
            searched = Clock::now();
            searches.push_back(ms(searched - t0));
            if (run == 0)
                std::printf("search text: %s\nrows found: %d\n",
                            qPrintable(dlg->Query().sql().mid(3).join(u' ')),
                            dlg->DBGrid1()->model()->rowCount());
            dlg->Cancela1Click();
        });
        poll->start();
        start = Clock::now();
        dlg->Open(QString::fromUtf8(kSql), 1, 2, 3, pgWordSearch, QString());
        delete poll;
        opens.push_back(ms(shown - start));
        if (run == 0)
            growth = peakMb() - before;
    }
    // The same scan straight through SQLite (its own upper(), no dialect, no dialog), in the
    // same process and moment, to tell the machine's speed from the dialog's cost.
    std::vector<double> plain;
    for (int run = 0; run < runs; ++run) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            handle,
            "SELECT * FROM (SELECT T1.SEQUENCIAL_TITULO_RECEBER * 10000 + "
            "T2.SEQUENCIAL_TITULO_RECEBER AS \"Código\", C.RAZAO_SOCIAL AS \"Descrição\" FROM "
            "\"KOVRA_FIN.TITULO_RECEBER\" T1 CROSS JOIN \"KOVRA_FIN.TITULO_RECEBER\" T2 JOIN "
            "\"KOVRA_FIN.CLIENTE\" C ON C.CODIGO_CLIENTE = T2.CODIGO_CLIENTE) WHERE "
            "upper(\"Código\") LIKE '%NO SUCH CODE%'",
            -1, &st, nullptr);
        const auto t0 = Clock::now();
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        plain.push_back(ms(Clock::now() - t0));
        sqlite3_finalize(st);
    }
    std::printf("Open until the first rows show: median %.1f ms, first run %.1f ms (target 300 "
                "ms)  [%d runs]\n",
                median(opens), opens.front(), runs);
    std::printf("peak memory growth of the first Open: %.1f MB (target 50 MB)\n", growth);
    std::printf("\"Contendo\" search over every row: median %.1f ms (target 1000 ms)  [%d runs]\n",
                median(searches), runs);
    std::printf("the same scan in plain SQLite: median %.1f ms (dialog/plain %.2f)\n",
                median(plain), median(searches) / median(plain));
    forms::Form::free(dlg);
    database.detach();
    sqlite3_close(handle);
    forms::Application::destroyInstance();
    return 0;
}

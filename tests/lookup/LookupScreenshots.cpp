// Shows each search dialog over the demo ERP database and saves a picture of it:
//   xvfb-run -a -s "-screen 0 1280x1024x24" lookup_screenshots docs
// writes search-dialog.png, search-dialog-2.png, multi-select-dialog.png and
// parameter-search-dialog.png into the folder given.
#include "DemoDatabase.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

using namespace pendrec;
using namespace pendrec::lookup;

namespace {

const QString kClientes = QStringLiteral(
    "SELECT CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\", CIDADE AS \"Cidade\", "
    "UF FROM KOVRA_FIN.CLIENTE ORDER BY 2");

// Runs `before` once `dialog` shows, waits for it to paint, saves it and cancels it.
void snap(QDialog* dialog, const QString& file, std::function<void()> before) {
    // Open blocks its caller, so the picture is taken from a timer that the dialog's own event
    // loop serves. The timer has no parent and is deleted in its callback.
    auto* poll = new QTimer();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (!dialog->isVisible())
            return;
        // Stopped before the preparation runs, so no second picture is started if that processes
        // events.
        poll->stop();
        poll->deleteLater();
        dialog->activateWindow();
        forms::runGuarded(before);
        // The 400 ms leave time for painting and for work that the preparation delays itself, such
        // as the 50 ms timer of the multi-select dialog. Anything delayed longer would miss the
        // picture.
        QTimer::singleShot(400, dialog, [=] {
            if (!dialog->grab().save(file))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            // Ends the modal loop, so Open returns and main goes on to the next dialog, also after
            // a failed write.
            dialog->reject();
        });
    });
    poll->start();
}

} // namespace

// Shows four dialogs one after the other over a single database. Each snap call stands before its
// Open, which returns only once the picture has been tried and the dialog cancelled.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    forms::Application::instance();
    // File names are appended directly, hence the slash. The folder has to exist already, since
    // saving a picture does not create it.
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    DemoDatabase erp;
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(erp.handle());

    auto* p5 = forms::Form::create<TF_PesquisaGlobal5>();
    p5->findChild<QLineEdit*>(QStringLiteral("Word_Search"))->setText(QStringLiteral("ltda"));
    snap(p5, folder + QStringLiteral("search-dialog.png"), [p5] { p5->Pesquisar1Click(); });
    p5->Open(kClientes, 1, 2, 3, pgWordSearch, QString());

    auto* p2 = forms::Form::create<TF_PesquisaGlobal2>();
    snap(p2, folder + QStringLiteral("search-dialog-2.png"), [] {});
    p2->Open(kClientes, 1, 2, 1, pgWordSearch);

    auto* report = forms::Form::create<TF_PesquisaGlobal5Report>();
    // SEL is a constant 0, so the rows start without ticks. ATIVO is 0 for codes divisible by
    // four: code 8 is inactive and code 9 active, which puts both states in the picture.
    report->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT 0 AS SEL, CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\", "
        "CIDADE AS \"Cidade\", CASE WHEN MOD(CODIGO_CLIENTE, 4) = 0 THEN 0 ELSE 1 END AS ATIVO "
        "FROM KOVRA_FIN.CLIENTE ORDER BY 2");
    report->parametrosPesquisa.utilizaMultiplasSelecao = true;
    snap(report, folder + QStringLiteral("multi-select-dialog.png"), [report] {
        // Delayed so that the clicks follow the dialog's first search, which runs only once the
        // dialog is up.
        QTimer::singleShot(50, report, [report] {
            // Both states listed first: a search starts the ticks over.
            report->findChild<QAbstractButton*>(QStringLiteral("chkInativos"))->click();
            report->findChild<QToolButton*>(QStringLiteral("b_SelecionarTodos"))->click();
            forms::DBGrid* grid = report->cxGrid1DBTableView1();
            // One tick is taken away again so that the picture shows ticked and unticked rows
            // together.
            grid->model()->setData(grid->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
            grid->setCurrentRow(2);
        });
    });
    report->Open();

    auto* p = forms::Form::create<TF_PesquisaGlobal>();
    p->Query().setSql(
        QStringLiteral("SELECT CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\" FROM "
                       "KOVRA_FIN.CLIENTE WHERE UPPER(RAZAO_SOCIAL) LIKE :WordSearch ORDER BY 2"));
    p->WordSearch = true;
    snap(p, folder + QStringLiteral("parameter-search-dialog.png"), [p] {
        p->findChild<QLineEdit*>(QStringLiteral("Word_Search"))->setText(QStringLiteral("bela"));
        p->B_PesquisaClick();
        p->DBGrid1TitleClick(1);
    });
    p->Open();

    // The dialogs hold queries, so they are freed before the database is detached. The demo
    // database itself is destroyed last, when main returns.
    for (forms::Form* f : std::initializer_list<forms::Form*>{p5, p2, report, p})
        forms::Form::free(f);
    database.detach();
    forms::Application::destroyInstance();
    return 0;
}

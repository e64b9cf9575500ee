// Pictures of the pending receivables window as a clerk sees it, for the documentation. Run under
// a real X server with a window manager, so that the frames are the desktop's:
//   xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox & sleep 1; rpendente_screenshots docs'
// writes into the folder given: report-window.png (the filter panel with dates filled in),
// report-search-dialog.png (the customer picker after a search typed in lower case),
// report-preview.png (the preview with the find bar open) and report-print.pdf (the same
// report printed; the documentation's picture of its totals is cut from it with pdftoppm).
#include "ErpFixture.h"
#include "TestSupport.h"

#include "framework/FindBar.h"
#include "framework/TF_Preview.h"
#include "framework/TNumEdit.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "platform/forms/Application.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/viewer/ReportViewer.h"
#include "platform/variant/FormatSettings.h"
#include "reports/pendente_receber_v2/TDateEdit.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace pendrec;
using pendentes::TDateEdit;
using pendentes::TF_RPendenteReceberV2;
using namespace pendrec::lookup;

namespace {

// The window with its frame, as the screen shows it.
void snap(QWidget* w, const QString& file) {
    QApplication::processEvents();
    QTest::qWait(600);
    const QRect frame = w->frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::fprintf(stderr, "wrote %s\n", qPrintable(file));
}

// Runs `steps` once a window of type T is shown (from inside its modal loop).
template <class T> void whenShown(std::function<void(T*)> steps) {
    auto* poll = new QTimer();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [=] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) {
                poll->stop();
                poll->deleteLater();
                t->activateWindow();
                QTest::qWait(300);
                steps(t);
                return;
            }
    });
    poll->start();
}

template <class T> T* child(QObject* o, const char* name) {
    return o->findChild<T*>(QLatin1String(name));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    forms::Application::instance();
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    FormatSettings::process().decimalSeparator = QLatin1Char(',');
    FormatSettings::process().thousandSeparator = QLatin1Char('.');

    // Messages are written out and answered with the defaults; nothing may hang unattended.
    forms::ScriptedDialogs dialogos;
    dialogos.onMessage = [](const forms::ScriptedDialogs::Entry& e) {
        std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    };
    forms::ScopedDialogService servico(&dialogos);
    QTimer::singleShot(120000, [] {
        std::fprintf(stderr, "gave up after two minutes\n");
        std::_Exit(1);
    });
    ErpFixture erp(400);
    defineEmpresaAtual(erp, erp.scalar(QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM "
                                                      "\"KOVRA.EMPRESAS_PERMITIDAS\""))
                                ->toLongLong());
    F_PesquisaGlobal5 = forms::Form::create<TF_PesquisaGlobal5>(nullptr);
    TF_RPendenteReceberV2* w = abreJanela();
    w->move(60, 40);
    w->activateWindow();
    QTest::qWait(300);

    // The panel as a clerk fills it: due dates from the server, a base date typed.
    child<QCheckBox>(w, "chkVencimento")->setChecked(true);
    child<QCheckBox>(w, "cbxDataBase")->setChecked(true);
    auto* dataBase = child<TDateEdit>(w, "edtDataBase");
    dataBase->setFocus();
    QTest::keyClicks(dataBase, QStringLiteral("31052024"));
    child<framework::TNumEdit>(w, "NumEdit1")->setFocus();
    snap(w, pasta + QStringLiteral("/report-window.png"));

    // The customer picker: "farmácia" typed in lower case under "Maiúsculas".
    whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* d) {
        auto* texto = child<QLineEdit>(d, "Word_Search");
        child<QRadioButton>(d, "RadioMaiuscula")->setChecked(true);
        texto->setText(QStringLiteral("farmácia"));
        QTest::keyClick(texto, Qt::Key_F3);
        snap(d, pasta + QStringLiteral("/report-search-dialog.png"));
        d->reject();
    });
    auto* cliente = child<framework::TNumEdit>(w, "edtCliente");
    cliente->setFocus();
    QTest::keyClick(cliente, Qt::Key_F3);
    QTest::qWait(300);

    // The preview with the find bar open on a customer's name; every due date.
    child<QCheckBox>(w, "chkVencimento")->setChecked(false);
    whenShown<framework::TF_Preview>([&](framework::TF_Preview* p) {
        p->ppViewer1()->finishProducing();
        QTest::keyClick(p, Qt::Key_F, Qt::ControlModifier);
        auto* texto = child<QLineEdit>(p->Panel_Pesquisa(), "edtPesquisa");
        QTest::keyClicks(texto, QStringLiteral("farmacia"));
        QTest::qWait(800);
        snap(p, pasta + QStringLiteral("/report-preview.png"));
        QTest::keyClick(texto, Qt::Key_Escape);            // the bar
        QTest::keyClick(p->focusWidget(), Qt::Key_Escape); // the preview
    });
    w->B_Visualiza()->click();
    QTest::qWait(300);

    // The same report printed to a PDF file.
    qputenv("PENDREC_PRINTER_PDF", (pasta + QStringLiteral("/report-print.pdf")).toLocal8Bit());
    w->B_Imprime()->click();
    QTest::qWait(300);

    delete w;
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    return 0;
}

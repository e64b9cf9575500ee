// Shows a generated report in the preview window and saves a picture of the window:
//   xvfb-run -a -s "-screen 0 1280x1024x24" framework_preview_screenshot docs/preview-window.png
// With a search text after the file name, the find bar is open with that text found:
//   ... framework_preview_screenshot docs/preview-search.png "padaria pao"
// PREVIEW_LANGUAGE=3 shows the window in English (2 Spanish):
//   PREVIEW_LANGUAGE=3 ... framework_preview_screenshot docs/preview-english.png "padaria pao"
#include "framework/FindBar.h"
#include "framework/TF_Preview.h"
#include "platform/forms/Application.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Report.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/pipeline/MemoryPipeline.h"
#include "platform/report/viewer/ReportViewer.h"
#include "platform/variant/FormatSettings.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

using namespace pendrec;

// The exit code is 2 without an output name, 1 when no picture was saved and 0 on success. Execute
// blocks until the window closes, so the picture is taken by timers set before that call.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // Comes after the QApplication above and is destroyed explicitly at the end, while that object
    // still exists.
    forms::Application::instance();
    // An unset or non-numeric variable reads as 0, which leaves the language as it is. The choice
    // is made before the preview is created further down.
    if (const int language = qEnvironmentVariableIntValue("PREVIEW_LANGUAGE"))
        forms::LanguageDispatcher::main().setActiveLanguage(language);
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Brazilian number settings, as the library runs at its users'.
    FormatSettings::process().decimalSeparator = QLatin1Char(',');
    FormatSettings::process().thousandSeparator = QLatin1Char('.');

    // A small list of receivable titles, enough for a few pages.
    report::MemoryPipeline rows(QStringList{"TITULO", "CLIENTE", "VENCIMENTO", "VALOR"});
    const char* const clientes[] = {"Comercial Andrade Ltda", "Distribuidora Boa Vista S/A",
                                    "Mercado Central ME", "Transportes Rio Claro Ltda",
                                    "Padaria Pão Dourado"};
    for (int i = 1; i <= 140; ++i) {
        // For i = 1 the row is "NF 1001/2", clientes[1], 3 January 2024 and 1234.5 * 2 + 1 = 2470.
        // The date is passed as days since 30 December 1899, here 45294, the difference of two
        // Julian day numbers.
        rows.addRow({Variant(QStringLiteral("NF %1/%2").arg(1000 + i).arg(i % 3 + 1)),
                     Variant(QString::fromUtf8(clientes[i % 5])),
                     Variant(DateTime(QDate(2024, 1, 1).addDays(i * 2).toJulianDay() -
                                      QDate(1899, 12, 30).toJulianDay())),
                     Variant(1234.5 * (i % 7 + 1) + i)});
    }

    report::Report r;
    r.setPaperName(QStringLiteral("A4"));
    r.setPipeline(&rows);
    report::Band* header = r.pageHeader();
    header->setHeight(22);
    auto* title = header->add<report::Label>(QStringLiteral("lblTitulo"),
                                             QStringLiteral("Relatório de Pendentes a Receber V2"));
    title->setFont(QStringLiteral("Sans Serif"), 12, true);
    title->setGeometry(0, 2, 190, 7);
    // Header labels and detail fields both take their left edge, width and alignment from this
    // table, which keeps each caption over its values. The last column ends at 150 + 40 = 190, the
    // width of the title and of the line.
    const struct {
        const char* caption;
        double left;
        double width;
        Qt::Alignment align;
    } columns[] = {{"Título", 0, 30, Qt::AlignLeft},
                   {"Cliente", 32, 80, Qt::AlignLeft},
                   {"Vencimento", 115, 30, Qt::AlignLeft},
                   {"Valor", 150, 40, Qt::AlignRight}};
    for (const auto& c : columns) {
        auto* l = header->add<report::Label>(QStringLiteral("lbl%1").arg(c.caption),
                                             QString::fromUtf8(c.caption));
        l->setFont(QStringLiteral("Sans Serif"), 9, true);
        l->setAlignment(c.align);
        l->setGeometry(c.left, 14, c.width, 5);
    }
    header->add<report::Line>(QStringLiteral("linCabecalho"))->setGeometry(0, 20, 190, 1);

    report::Band* detail = r.detail();
    detail->setHeight(6);
    const char* const fields[] = {"TITULO", "CLIENTE", "VENCIMENTO", "VALOR"};
    // `fields` and `columns` are read with the same index, and the formats below are tied to
    // positions 2 and 3: reordering the columns means changing all of these together.
    for (int i = 0; i < 4; ++i) {
        auto* t = detail->add<report::DBText>(QStringLiteral("txt%1").arg(fields[i]),
                                              QString::fromLatin1(fields[i]));
        t->setFont(QStringLiteral("Sans Serif"), 9);
        t->setAlignment(columns[i].align);
        t->setGeometry(columns[i].left, 0.5, columns[i].width, 5);
        if (i == 3)
            t->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
        if (i == 2)
            t->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }

    report::Band* footer = r.pageFooter();
    footer->setHeight(8);
    auto* page = footer->add<report::SystemVariable>(QStringLiteral("sysPagina"));
    page->setFont(QStringLiteral("Sans Serif"), 8);
    page->setAlignment(Qt::AlignRight);
    page->setGeometry(140, 2, 50, 5);

    auto* preview = forms::Form::create<framework::TF_Preview>();
    // Stays 1 if the window closes before the picture is taken, so that case counts as a failure.
    int rc = 1;
    QTimer::singleShot(1500, preview, [&] {
        // A bare X server has no window manager to maximise the window: do what it would.
        if (QScreen* screen = preview->screen())
            preview->setGeometry(screen->availableGeometry());
        // All pages are produced first, so page 2 is there to go to and the search has the whole
        // report before it.
        preview->ppViewer1()->finishProducing();
        preview->ppViewer1()->gotoPage(2);
        if (argc > 2) {
            preview->Panel_Pesquisa()->open();
            preview->Panel_Pesquisa()
                ->findChild<QLineEdit*>(QStringLiteral("edtPesquisa"))
                ->setText(QString::fromLocal8Bit(argv[2]));
            // Steps on from the first match. A search for "padaria pao" has enough matches for
            // this: the rows with i % 5 == 4, 28 of the 140.
            for (int i = 0; i < 6; ++i)
                preview->Panel_Pesquisa()->findNext();
        }
        QApplication::processEvents();
        // The delay gives the event loop time to paint before the grab. The outer lambda has
        // returned by then, but the captures refer to locals of main, which stay alive while
        // Execute runs.
        QTimer::singleShot(500, preview, [&] {
            rc = preview->grab().save(output) ? 0 : 1;
            preview->close();
        });
    });
    preview->Execute(&r);
    forms::Form::free(preview);
    forms::Application::destroyInstance();
    if (rc != 0)
        std::fprintf(stderr, "could not write %s\n", argv[1]);
    return rc;
}

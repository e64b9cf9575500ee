/*
 * Opens the receivables window and gives the tests a way to check what it prints. The PDF readers
 * run the command-line tools pdftotext and pdfinfo, wait up to 30 seconds and parse what the tool
 * writes to standard output. A tool that gives nothing therefore yields an empty string or list
 * instead of an error. The money helper formats an expected amount for comparison with the
 * report's text.
 */
#include "TestSupport.h"

#include "ErpFixture.h"

#include "platform/variant/FormatSettings.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

pendrec::pendentes::TF_RPendenteReceberV2* abreJanela() {
    auto* w = pendrec::forms::Form::create<pendrec::pendentes::TF_RPendenteReceberV2>(nullptr);
    w->show();
    // Handles the events queued by show(), so that callers get a window that has already processed
    // them.
    QApplication::processEvents();
    return w;
}

QString textoPdf(const QString& path, bool layout) {
    QProcess p;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The "-" sends the text to standard output, where it is read below, instead of to a file.
    args << path << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<PalavraPdf> palavrasPdf(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Two alternatives in one pattern keep pages and words in document order. Groups 1 to 4 are
    // the coordinates and 5 is the word.
    static const QRegularExpression marca(
        QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    std::vector<PalavraPdf> out;
    int pagina = 0;
    for (auto it = marca.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++pagina;
            continue;
        }
        QString texto = m.captured(5);
        // "&amp;" goes last: "&amp;lt;" must end as "&lt;", not as "<".
        texto.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.push_back({texto, pagina, m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

QString tamanhoPaginaPdf(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+(.*)")).match(out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString dinheiro(double v) {
    // Worked in whole cents: -1234.5 gives 123450, then "1234", "1.234" and, with Brazilian
    // separators, "(1.234,50)".
    const long long centavos = std::llround(std::fabs(v) * 100.0);
    const auto& formato = pendrec::FormatSettings::process();
    QString inteiro = QString::number(centavos / 100);
    for (int i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, formato.thousandSeparator);
    const QString texto = inteiro + formato.decimalSeparator +
                          QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
    // An amount such as -0.004 rounds to zero cents and gets no parentheses.
    return v < 0 && centavos != 0 ? QLatin1Char('(') + texto + QLatin1Char(')') : texto;
}

void defineEmpresaAtual(ErpFixture& erp, long long empresa) {
    erp.exec(QStringLiteral("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(%1)").arg(empresa));
}

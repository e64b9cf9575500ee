#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <stdexcept>
#include <vector>

class ErpFixture;
namespace pendrec::pendentes {
class TF_RPendenteReceberV2;
}

// Creates the window as the plug-in does (creation handler run) and shows it.
pendrec::pendentes::TF_RPendenteReceberV2* abreJanela();

// The control of `janela` (a widget or a button group) whose objectName is `nome`, as the host's
// automation finds it. None of that name and type fails the running test, naming the control,
// and ends the test.
template <class T> T* controle(const QObject* janela, const QString& nome) {
    T* c = janela->findChild<T*>(nome);
    if (!c) {
        const std::string falta =
            "no " + std::string(T::staticMetaObject.className()) + " named " + nome.toStdString();
        ADD_FAILURE() << falta;
        throw std::runtime_error(falta);
    }
    return c;
}

// Text of a PDF file (pdftotext; "-layout" keeps the columns on their lines).
QString textoPdf(const QString& path, bool layout = true);
// One word of a PDF as pdftotext -bbox places it (points, origin at the page's top left).
struct PalavraPdf {
    QString texto;
    int pagina;
    double xMin, yMin, xMax, yMax;
};
std::vector<PalavraPdf> palavrasPdf(const QString& path);

// "Page size" line of pdfinfo, e.g. "842 x 595 pts (A4)".
QString tamanhoPaginaPdf(const QString& path);

// A number as the report prints money, "#,0.00;(#,0.00)" with the process separators.
QString dinheiro(double v);

// Makes a company the session's current company.
void defineEmpresaAtual(ErpFixture& erp, long long empresa);

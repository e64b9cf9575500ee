#pragma once

#include "Esperado.h"

#include "erp/sqlite/KovraErp.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// The filters both end-to-end report tests run with (all companies, base date 15/03/2024), as
// pendrec-host options and as the expected computation receives them, and the PDF line that
// carries the summary's national figures.
QStringList acoesBase();
FiltroEsperado filtroBase();
// The summary's national row: the last line with the national symbol and no caption.
QString linhaResumo(const QString& texto);

// The role password the end-to-end demo databases store, and their options: 300 titles of seed
// 7 at the reference date 2024-03-15 are what acoesBase() filters.
extern const char* const kRole;
kovra::DemoOptions opcoesDemo();

// One run of pendrec-host: exit status (-1 when it did not end in time), standard error, the
// output file and, for a PDF, its text.
struct Execucao {
    int status = -1;
    QString erro;
    QString pdf;
    QString texto;
};

// The host's environment: role and demo login settings, offscreen windows.
QProcessEnvironment ambiente();
// Starts pendrec-host on `banco` (a file or a URI) writing `saida` ("--pdf" or "--xlsx") to
// `arquivo`, with `acoes` after it.
void inicia(QProcess& host, const QString& banco, const QString& arquivo, const QStringList& acoes,
            const QProcessEnvironment& env = ambiente(),
            const QString& saida = QStringLiteral("--pdf"));
// Waits for it; the text is read only from a PDF.
Execucao termina(QProcess& host, const QString& arquivo);

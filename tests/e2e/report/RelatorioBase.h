#pragma once

#include "Esperado.h"

#include <QString>
#include <QStringList>

// The filters both end-to-end report tests run with (all companies, base date 15/03/2024), as
// pendrec-host options and as the expected computation receives them, and the PDF line that
// carries the summary's national figures.
QStringList acoesBase();
FiltroEsperado filtroBase();
// The summary's national row: the last line with the national symbol and no caption.
QString linhaResumo(const QString& texto);

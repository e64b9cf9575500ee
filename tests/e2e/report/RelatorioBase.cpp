#include "RelatorioBase.h"

#include <QRegularExpression>

QStringList acoesBase() {
    return {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
            QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
            QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};
}

FiltroEsperado filtroBase() {
    FiltroEsperado f;
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    f.filtraDataBase = true;
    return f;
}

QString linhaResumo(const QString& texto) {
    QString ultima;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("R$")) && !l.contains(QStringLiteral("Total")) &&
            QRegularExpression(QStringLiteral("^\\s+\\d+\\s+R\\$")).match(l).hasMatch())
            ultima = l;
    return ultima;
}

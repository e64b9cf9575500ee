#pragma once

#include "platform/variant/DateTime.h"
#include "platform/variant/Variant.h"

#include <QImage>
#include <QString>

namespace pendrec::data {

// Shared database routines. Each runs its own query on the alias "Data_Base" and frees it
// before returning. Database errors propagate (except in LogotipoEmpresa).

// Name of a company in upper case (only a-z are raised); "<Todas>" for a code <= 0 without
// touching the database; empty for a company that does not exist.
QString NomeEmpresa(double codigoEmpresa);

// Logo of the session's current company; a null image when there is none or it cannot be
// read. Never throws.
QImage LogotipoEmpresa();

// First column of the first row of "SELECT resultado FROM tabela WHERE chave = :1 [AND (extra)]"
// with the key value bound as text; Null when there is no row. The table, column and condition
// texts go into the SQL as they are: callers pass fixed texts only.
Variant BuscaValor(const QString& tabela, const QString& campoResultado, const QString& campoChave,
                   const QString& condicaoExtra, const Variant& valor);

// A column of the configuration row (KOVRA.CONFIG_KOVRA); Null when the table has no row.
// The column name goes into the SQL as it is.
Variant ValorConfiguracao(const QString& campo);

// The session's current company as an integer variant (0 when none).
Variant EmpresaAtual();

// The database server's current date and time.
DateTime DataHoraServidor();

// IN-list scratch table KOVRA.CLAUSULA_IN: clears a key / adds one value under it. The value's
// type chooses the column (numbers NUMERO, dates DATA, strings CARACTER); any other type throws
// "Tipo de dado inválido!" and writes nothing.
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const Variant& valor);

} // namespace pendrec::data

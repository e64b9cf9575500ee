/*
 * Runs small queries on one shared alias and hands the first row back as a plain value. The
 * reading routines copy the field out before closing their query, so no result depends on an open
 * cursor. The IN-list routines work on rows grouped by a caller-chosen key: inserting only adds,
 * so old rows under a key stay until LimpaClausulaIn removes them.
 */
#include "data/Routines.h"

#include "platform/db/Query.h"
#include "platform/forms/Error.h"

namespace pendrec::data {

using db::Query;

namespace {

const QString kAlias = QStringLiteral("Data_Base");

// Only the letters a to z are raised, as the database's own upper-casing of names would not
// touch accented letters either.
QString upperAscii(QString text) {
    // Lower and upper case lie 32 code units apart in ASCII; "São" becomes "SãO" because 'ã' is
    // outside the range.
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return text;
}

} // namespace

QString NomeEmpresa(double codigoEmpresa) {
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    Query q(kAlias);
    q.setSql(QStringLiteral(
        "select RAZAO_SOCIAL NOME from KOVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q.open();
    const QString name = q.fieldByName(QStringLiteral("NOME")).asString();
    q.close();
    return upperAscii(name);
}

QImage LogotipoEmpresa() {
    // The catch covers connecting and querying as well as decoding, so to the caller a database
    // failure looks the same as a company without a logo.
    try {
        Query q(kAlias);
        q.setSql(
            QStringList{QStringLiteral("SELECT LOGOTIPO FROM KOVRA_FIS.EMPRESA"),
                        QStringLiteral(" WHERE CODIGO_EMPRESA = KOVRA.PKG_KOVRA.GET_EMPRESA")});
        q.open();
        if (q.eof())
            return QImage();
        const db::Field& f = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (f.isNull())
            return QImage();
        // f refers into the query, so the bytes are taken before close().
        const QByteArray data = f.asBlob();
        q.close();
        QImage image;
        if (!image.loadFromData(data))
            return QImage();
        return image;
    } catch (...) {
        return QImage();
    }
}

Variant BuscaValor(const QString& tabela, const QString& campoResultado, const QString& campoChave,
                   const QString& condicaoExtra, const Variant& valor) {
    Query q(kAlias);
    QStringList sql{QStringLiteral("SELECT ") + campoResultado + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the extra condition from widening the key match.
    if (!condicaoExtra.isEmpty())
        sql << QStringLiteral("AND (") + condicaoExtra + QStringLiteral(")");
    q.setSql(sql);
    q.paramByName(QStringLiteral("1")).setAsString(valor.toString());
    q.open();
    Variant result = Variant::null();
    if (!q.eof() && q.fieldCount() > 0) {
        result = q.field(0).value();
        // A value that reports itself empty becomes Null, so the caller cannot tell it from a
        // missing row.
        if (result.isEmpty())
            result = Variant::null();
    }
    q.close();
    return result;
}

Variant ValorConfiguracao(const QString& campo) {
    Query q(kAlias);
    q.setSql(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM KOVRA.CONFIG_KOVRA"));
    q.open();
    Variant result = Variant::null();
    if (!q.eof()) {
        // The field is looked up by the same text that went into the SELECT, so campo must equal
        // the column's name in the result. BuscaValor reads by position and has no such limit.
        result = q.fieldByName(campo).value();
        if (result.isEmpty())
            result = Variant::null();
    }
    q.close();
    return result;
}

Variant EmpresaAtual() {
    Query q(kAlias);
    q.setSql(QStringLiteral("select KOVRA.PKG_KOVRA.Get_Empresa EMPRESA from dual"));
    q.open();
    const int company = q.fieldByName(QStringLiteral("EMPRESA")).asInteger();
    q.close();
    return Variant(company);
}

DateTime DataHoraServidor() {
    Query q(kAlias);
    // The quotes keep the alias in mixed case; Oracle would otherwise return it as DATA.
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    const DateTime now = q.fieldByName(QStringLiteral("Data")).asDateTime();
    q.close();
    return now;
}

void LimpaClausulaIn(int chave) {
    Query q(kAlias);
    q.setSql(QStringLiteral("DELETE KOVRA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const Variant& valor) {
    QString column;
    // Each case supplies the column name together with its closing parenthesis, which the INSERT
    // below leaves out. An Integer gives "( CHAVE , NUMERO )" followed by the VALUES part.
    switch (valor.type()) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
        column = QStringLiteral("NUMERO ) ");
        break;
    case VarType::Date:
        column = QStringLiteral("DATA )");
        break;
    case VarType::String:
    case VarType::UString:
        column = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw forms::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    Query q(kAlias);
    q.setSql(QStringList{QStringLiteral("INSERT INTO KOVRA.CLAUSULA_IN ( CHAVE , "), column,
                         QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    // The value travels as text even for NUMERO and DATA, so the database converts it; the text
    // from toString() has to match the session's national settings.
    q.paramByName(QStringLiteral("DADOS")).setAsString(valor.toString());
    q.execSql();
}

} // namespace pendrec::data

#include "platform/db/PgValue_p.h"

#include "platform/db/IsoDate.h"

#include <QLocale>
#include <cmath>
#include <libpq-fe.h>

namespace pendrec::db {

namespace {
// Type OIDs of pg_type, fixed by the server.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700, kVoid = 2278;

void readInteger(const char* p, int n, Variant* out) {
    bool ok = false;
    const qlonglong i = QByteArray::fromRawData(p, n).toLongLong(&ok);
    if (!ok)
        *out = Variant(QByteArray::fromRawData(p, n).toDouble());
    else if (i >= INT32_MIN && i <= INT32_MAX)
        *out = Variant(int(i));
    else
        *out = Variant(std::int64_t(i));
}

bool readDate(const char* p, int n, const PgDateStyle& style, Variant* out) {
    IsoDate d;
    // Fractions beyond milliseconds and a zone suffix are not kept.
    if (!style.parse(p, n, &d))
        return false;
    *out = Variant(DateTime(d.toDays()));
    return true;
}
} // namespace

void PgValue::read(const pg_result* cres, int row, int col, const PgDateStyle& dateStyle,
                   Variant* out) {
    auto* res = const_cast<PGresult*>(cres);
    if (PQgetisnull(res, row, col)) {
        *out = Variant::null();
        return;
    }
    const char* p = PQgetvalue(res, row, col);
    const int n = PQgetlength(res, row, col);
    switch (PQftype(res, col)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        readInteger(p, n, out);
        return;
    case kNumeric: {
        const QByteArrayView v(p, n);
        if (v.contains('.') || v.contains('e') || v.contains('E') || v.contains('N') ||
            v.contains('I'))
            *out = Variant(QByteArray(p, n).toDouble());
        else
            readInteger(p, n, out);
        return;
    }
    case kFloat4:
    case kFloat8:
        *out = Variant(QByteArray(p, n).toDouble());
        return;
    case kBool:
        *out = Variant(n > 0 && p[0] == 't');
        return;
    case kVoid:
        *out = Variant::null();
        return;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        if (!readDate(p, n, dateStyle, out))
            out->assignUtf8(p, n);
        return;
    case kBytea: {
        size_t len = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
        *out = Variant::fromBlob(QByteArray(reinterpret_cast<const char*>(b), qsizetype(len)));
        PQfreemem(b);
        return;
    }
    case kText:
    case kVarchar:
    case kBpchar:
        out->assignUtf8(p, n);
        return;
    default:
        // Domains over a timestamp (orafce's oracle.date) come back under their own type.
        if (!readDate(p, n, dateStyle, out))
            out->assignUtf8(p, n);
        return;
    }
}

namespace {
// The smallest integer type that holds a whole value. int4 is what functions take (LPAD,
// SUBSTR, ROUND's places, ADD_MONTHS, no int8 forms), and it compares with an int8 or numeric
// key without a cast on the column, so the key's index serves.
void whole(PgParam& p, qint64 i) {
    p.type = i >= INT32_MIN && i <= INT32_MAX ? kInt4 : kInt8;
    p.value = QByteArray::number(i);
}

PgParam typed(const Variant& v) {
    PgParam p;
    p.null = false;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        p.null = true;
        return p;
    case VarType::Boolean:
        whole(p, v.toBool() ? 1 : 0);
        return p;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: {
        // A whole value (a code held in a double) goes as an integer: as numeric it would make
        // the server compare an integer key as numeric, and no index serves that.
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            whole(p, qint64(d));
            return p;
        }
        p.type = kNumeric;
        p.value = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return p;
    }
    case VarType::UInt64: {
        const double d = v.toDouble();
        if (d > 9.2e18) {
            p.type = kNumeric;
            p.value = v.toString().toUtf8();
        } else {
            whole(p, qint64(v.toInt64()));
        }
        return p;
    }
    case VarType::Date: {
        char buf[19];
        IsoDate::fromDays(v.toDouble()).format(buf);
        p.type = kTimestamp;
        p.value = QByteArray(buf, 19);
        return p;
    }
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        const QString s = v.toString();
        p.null = s.isEmpty(); // Oracle reads an empty text as NULL
        p.value = s.toUtf8();
        return p;
    }
    case VarType::Array:
        p.type = kBytea;
        p.format = 1;
        p.value = v.toBlob(); // throws for an array of variants
        return p;
    default:
        whole(p, qint64(v.toInt64()));
        return p;
    }
}
} // namespace

PgParam PgValue::bind(const Variant& v) {
    PgParam p = typed(v);
    if (p.type != 0)
        p.fallback = p.type;
    return p;
}

} // namespace pendrec::db

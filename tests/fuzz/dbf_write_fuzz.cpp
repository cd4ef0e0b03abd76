// libFuzzer target for the table store's write path: any bytes as a table and its memo
// file, then a script of writes read from the rest of the input (values set, rows appended
// singly and in batches, rows marked and removed, pack, fields added and altered, the table
// reopened). Each step must give a result or a lorq::Error, never a crash or a read or write
// past a buffer.
#include "platform/core/error.h"
#include "platform/dbf/scan.h"
#include "platform/dbf/table.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace lorq;
using namespace lorq::dbf;

namespace {

// Hands out the fuzz input from front to back: p moves on as n, the number of bytes left, falls.
struct Input {
    const uint8_t* p;
    size_t n;
    // Gives 0 once the input is used up, so a half-read step still completes.
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    // Asking for more than is left gives just the rest, so callers may pass a size taken from the
    // input unchecked.
    QByteArray bytes(size_t k) {
        k = std::min(k, n);
        QByteArray b(reinterpret_cast<const char*>(p), qsizetype(k));
        p += k;
        n -= k;
        return b;
    }
};

// The kind is picked without looking at the field, so a date can be offered to a number field. The
// first argument of fromRaw runs from -100000 to 149390, and days stop at 28 so that every month
// has them.
Value valueFrom(Input& in) {
    switch (in.byte() % 6) {
    case 0: return QString::fromLatin1(in.bytes(in.byte() % 40));
    case 1: return Decimal::fromRaw(qint64(in.byte()) * 977 - 100000 + in.byte(), in.byte() % 5);
    case 2: return QDate(1900 + in.byte(), 1 + in.byte() % 12, 1 + in.byte() % 28);
    case 3: return bool(in.byte() & 1);
    case 4: return QStringLiteral("王小明備註");
    default: return Value();
    }
}

// Width and decimals are drawn apart from the type, so odd definitions such as width 1 with 3
// decimals occur. The 10 must stay equal to the length of types. The caller passes its step number
// as k, so the names differ between steps.
FieldDef defFrom(Input& in, int k) {
    static const FieldType types[] = {FieldType::Character, FieldType::Numeric, FieldType::Date, FieldType::Logical,
                                      FieldType::Memo,      FieldType::Integer, FieldType::Currency, FieldType::DateTime,
                                      FieldType::Double,    FieldType::Float};
    FieldDef d;
    d.name = QStringLiteral("f%1").arg(k);
    d.type = types[in.byte() % 10];
    d.width = 1 + in.byte() % 30;
    d.decimals = in.byte() % 4;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.dbf"));
    Input in{data, size};
    // The + 1 lets the table take all that is left and keeps the divisor above zero when nothing
    // is.
    const size_t tableSize = (size_t(in.byte()) << 8 | in.byte()) % (in.n + 1);
    const QByteArray table = in.bytes(tableSize);
    const QByteArray memo = in.bytes(in.byte() * 4u);
    {
        // The block closes both files, which writes out their data, before the table is opened.
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(table);
        QFile m(dir.filePath(QStringLiteral("w.fpt")));
        m.open(QIODevice::WriteOnly | QIODevice::Truncate);
        m.write(memo);
    }
    try {
        Table t = Table::open(path, OpenMode::Exclusive);
        for (int step = 0; step < 24 && in.n; ++step) {
            // Read again at each step, since earlier steps may change them. Both serve as
            // divisors, hence the tests for zero below.
            const int fields = t.fieldCount();
            const int rows = t.rowCount();
            // An Error ends only its step; the next one works on whatever the failed one left.
            try {
                switch (in.byte() % 10) {
                case 0:
                    if (rows && fields) t.setValue(in.byte() % rows, in.byte() % fields, valueFrom(in));
                    break;
                case 1:
                    if (fields) t.append({{t.field(in.byte() % fields).name, valueFrom(in)}});
                    break;
                case 2: {
                    Table::Batch batch(t);
                    for (int k = in.byte() % 8; k > 0 && fields; --k)
                        batch.append({in.byte() % fields}, {valueFrom(in)});
                    // An even byte leaves the batch to go out of scope uncommitted.
                    if (in.byte() & 1) batch.commit();
                    break;
                }
                case 3:
                    if (rows) t.markDeleted(in.byte() % rows);
                    break;
                case 4: t.pack(); break;
                case 5:
                    if (rows) t.deleteRows({in.byte() % rows});
                    break;
                case 6: t.addFields({{defFrom(in, step), valueFrom(in)}}); break;
                case 7:
                    if (fields) {
                        FieldDef d = defFrom(in, step);
                        // Cleared so that the definition carries no name; the first argument tells
                        // which field to alter.
                        d.name = QString();
                        t.alterField(t.field(in.byte() % fields).name, d);
                    }
                    break;
                case 8:
                    // Closed first, as the table was opened exclusively. Should the reopening
                    // throw, the inner catch takes it and the steps go on with the closed table.
                    t.close();
                    t = Table::open(path, OpenMode::Exclusive);
                    break;
                default:
                    if (fields) (void)Scan(t).where(t.field(0).name, QString::fromLatin1(in.bytes(4))).count();
                    break;
                }
            } catch (const Error&) {
            }
        }
        // Reads back what the steps left; an Error here ends the run quietly.
        for (int r = 0; r < t.rowCount() && r < 32; ++r)
            for (int c = 0; c < t.fieldCount(); ++c) (void)t.value(r, c);
    } catch (const Error&) {
    }
    return 0;
}

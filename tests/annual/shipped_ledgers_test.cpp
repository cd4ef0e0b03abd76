/*
 * Compares two released table files with the program's own schema, using a Python DBF reader so
 * that an error shared by the program's reader and writer can't hide.
 */
#include "data/schema.h"
#include "support/fixture.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace lorq;

// The annual tables come with the release, empty and in their full layout: the screens open
// them and never create them.
TEST(ShippedAnnualTables, AnOutsideReaderFindsThemEmptyWithTheirFields) {
    // Strict decoding makes a field that isn't valid cp950 raise an error, so the script ends with
    // a non-zero status. Each field is printed as name, type, length and decimals, the order the
    // indexes below depend on.
    const QString script = QStringLiteral(
        "import dbfread, sys, json\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict')\n"
        "print(json.dumps({'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],"
        " 'rows': len(list(t))}, ensure_ascii=False))\n");
    for (const char* name : {"dbf/d1", "d2"}) {
        SCOPED_TRACE(name);
        const data::TableSchema& sch = data::schema(QString::fromUtf8(name));
        const QString path = QStringLiteral(LORQ_TEST_RELEASE_DIR "/") + sch.path + QStringLiteral(".dbf");
        QByteArray out;
        // The output is passed on as the failure text, since a missing file or Python module would
        // otherwise show only as a status.
        ASSERT_EQ(test::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &out), 0)
            << out.constData();
        const QJsonObject doc = QJsonDocument::fromJson(out).object();
        EXPECT_EQ(doc[QStringLiteral("rows")].toInt(), 0);
        const QJsonArray fields = doc[QStringLiteral("fields")].toArray();
        // Must be fatal: the loop indexes the schema by the file's field count.
        ASSERT_EQ(fields.size(), sch.fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonArray f = fields[i].toArray();
            EXPECT_EQ(f[0].toString(), sch.fields[i].name);
            EXPECT_EQ(f[2].toInt(), sch.fields[i].width) << sch.fields[i].name.toStdString();
            EXPECT_EQ(f[3].toInt(), sch.fields[i].decimals) << sch.fields[i].name.toStdString();
        }
    }
}

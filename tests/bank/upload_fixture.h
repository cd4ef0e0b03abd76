/*
 * Builds eight small tables under the test root and hands them to the upload code as one set of
 * sources. SetUp creates and fills each table by name, then opens all eight again into a shared
 * vector that sources() reads by position. The table names resolve against the test root, so the
 * base fixture's SetUp has to run first, and a derived fixture calls this one before its own work.
 * A test that reopens the tables has to keep their order.
 */
#pragma once
// A month of remuneration data for the upload: civil servants, a teacher, a worker, a
// military member, non-fixed items and the ledgers of the other payments.
#include "bank/upload.h"
#include "data/schema.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <memory>
#include <vector>

namespace lorq::bank::test {

using dbf::Table;
using dbf::Value;

class UploadFixture : public lorq::test::RootFixture {
protected:
    using Row = QList<std::pair<QString, Value>>;
    static Value t(const char* s) { return Value(QString::fromUtf8(s)); }
    static Value n(const char* s) { return Value(Decimal::fromString(QString::fromUtf8(s))); }
    static QString table(const char* name) { return root::table(QStringLiteral("dbf/") + QString::fromUtf8(name)); }
    static Row row(std::initializer_list<std::pair<const char*, Value>> f) {
        Row r;
        for (const auto& [k, v] : f) r.append({QString::fromUtf8(k), v});
        return r;
    }
    // The table is created from the schema of the same name, closed, then opened exclusively for
    // the appends. It closes again when tb goes out of scope, before SetUp opens it for the tests.
    static void fill(const char* name, std::initializer_list<Row> rows) {
        Table::create(table(name), data::schema(QString::fromUtf8(name)).fields).close();
        Table tb = Table::open(table(name), dbf::OpenMode::Exclusive);
        for (const Row& r : rows) tb.append(r);
    }

    void SetUp() override {
        RootFixture::SetUp();
        fill("b1", {row({{"no", t("00001")}, {"姓名", t("王公務")}, {"身分證", t("A123456789")}, {"區月", t("公")}, {"月支", t("0590")},
                         {"區專", t("公")}, {"專業", t("5")}, {"主管", t("3")}}),
                    row({{"no", t("00002")}, {"姓名", t("李教師")}, {"身分證", t("B223456789")}, {"區月", t("教")}, {"月支", t("0625")}}),
                    row({{"no", t("00003")}, {"姓名", t("陳技工")}, {"身分證", t("C123456789")}, {"區月", t("工")}, {"月支", t("160")},
                         {"區專", t("工")}}),
                    row({{"no", t("00004")}, {"姓名", t("林軍人")}, {"身分證", t("A123456780")}, {"區月", t("軍")}, {"專業", t("上尉一級")}}),
                    row({{"no", t("00005")}, {"姓名", t("趙公務")}, {"身分證", t("A100000001")}, {"區月", t("公")}, {"月支", t("0415")},
                         {"專業", t("15")}})});
        auto pay = [](const char* no, const char* base, const char* pro, const char* chief, const char* regional) {
            return row({{"年月", t("11405")}, {"no", t(no)}, {"月支薪額", n(base)}, {"專業加給", n(pro)}, {"主管加給", n(chief)},
                        {"地域加給", n(regional)}});
        };
        // No. 00009 is paid but has no row in b1, and 00001 has a second row for 11404; neither
        // may reach the lines of 11405.
        fill("b4", {pay("00001", "40000", "20000", "5000", "1000"), pay("00002", "42000", "0", "5030", "0"),
                    pay("00003", "30000", "3000", "0", "0"), pay("00004", "35000", "0", "0", "0"),
                    pay("00005", "38000", "0", "0", "0"), pay("00009", "50000", "0", "0", "0"),
                    row({{"年月", t("11404")}, {"no", t("00001")}, {"月支薪額", n("39000")}})});
        auto item = [](const char* no, const char* name, const char* amount, int cls = 1) {
            return row({{"年月", t("11405")}, {"no", t(no)}, {"項", t(name)}, {"發扣", Value(Decimal(cls))}, {"金額", n(amount)}});
        };
        // The two equal rows of 00001 must give two lines, not one. Staff overtime is 3000 + 2000
        // = 5000, because the 1000 of 00009 stays out. The last row has 發扣 2, a deduction.
        fill("b3", {item("00001", "結婚補助", "12000"), item("00001", "結婚補助", "12000"), item("00002", "加班費", "3000"),
                    item("00003", "加班費", "2000"), item("00009", "加班費", "1000"), item("00001", "喪葬補助", "5000"),
                    item("00003", "值班費", "800", 2)});
        // All three posts carry 5030, so row order matters: the teacher's line takes the first 公
        // row.
        fill("a2", {row({{"區分", t("公")}, {"職務", t("主任")}, {"主管", n("5030")}}),
                    row({{"區分", t("公")}, {"職務", t("校長")}, {"主管", n("5030")}}),
                    row({{"區分", t("教")}, {"職務", t("組長")}, {"主管", n("5030")}})});
        // Just one of the two rows is for year 114, so one year-end line is expected.
        fill("c4", {row({{"年", t("114")}, {"no", t("00001")}, {"金額", n("60000")}}),
                    row({{"年", t("113")}, {"no", t("00002")}, {"金額", n("50000")}})});
        // The expected pay is 1234.50 x 2 = 2469; the 300 x 2 must not be added to it.
        fill("c5", {row({{"年月", t("11405")}, {"no", t("00001")}, {"單", n("1234.50")}, {"天", n("2")}, {"補單", n("300")}, {"補天", n("2")}})});
        fill("c6", {row({{"年月", t("11405")}, {"no", t("00003")}, {"獎金", n("45000")}})});
        // a1 and b2 add up to 1.5, which the line carries as 0015.
        fill("c7", {row({{"年月", t("11405")}, {"no", t("00002")}, {"金額", n("13500")}, {"a1", n("1")}, {"b2", n("0.5")}})});
        for (const char* name : {"b1", "b3", "b4", "a2", "c4", "c5", "c6", "c7"}) held.push_back(Table::open(table(name)));
    }
    void TearDown() override {
        held.clear();
        RootFixture::TearDown();
    }
    // The pointers lead into held, so the result is valid only until held is cleared or grows.
    upload::Sources sources() const {
        return {held[0], &held[1], &held[2], &held[3], &held[4], &held[5], &held[6], &held[7]};
    }
    std::vector<Table> held;
};

} // namespace lorq::bank::test

/*
 * Row sets held in memory are joined, grouped, sorted, filtered and saved here, with small fixed
 * data whose results can be worked out by hand. staff() and pay() build a new set on each call, so
 * no test can alter the rows of another.
 */
#include "platform/dbf/query.h"
#include "support/fixture.h"
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;

namespace {
RowSet staff() {
    RowSet s({FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("姓名"), 10),
              FieldDef::text(QStringLiteral("單位"), 10)});
    s.append({QStringLiteral("00003"), QStringLiteral("李四"), QStringLiteral("總務")});
    s.append({QStringLiteral("00001"), QStringLiteral("王一"), QStringLiteral("人事")});
    s.append({QStringLiteral("00002"), QStringLiteral("王二"), QStringLiteral("總務")});
    return s;
}
// The rows are out of key order, and one key differs only by its missing zeros, to show that keys
// match as text and not as numbers.
RowSet pay() {
    RowSet s({FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("金額"), 8)});
    s.append({QStringLiteral("1    "), Decimal(100)});
    s.append({QStringLiteral("00001"), Decimal(50)});
    s.append({QStringLiteral("00002"), Decimal(7)});
    s.append({QStringLiteral("00001"), Decimal(25)});
    return s;
}
class QueryTest : public lorq::test::TempDirFixture {};
} // namespace

TEST_F(QueryTest, JoinsOnTrimmedKeysGroupsAndOrdersByBig5Bytes) {
    RowSet j = staff().joined(pay(), u"no", u"no");
    ASSERT_EQ(j.size(), 3); // "1    " is not "00001"; 00003 has no pay
    EXPECT_EQ(j.trimmed(0, u"姓名"), QStringLiteral("王一"));
    EXPECT_EQ(j.number(1, u"金額"), Decimal(25)); // pairs in the stored order of the other side
    RowSet g = j.grouped({QStringLiteral("單位")}, {QStringLiteral("金額")});
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g.trimmed(0, u"單位"), QStringLiteral("人事"));
    // 王一 has 50 + 25; the 100 stored under "1    " joined nobody.
    EXPECT_EQ(g.number(0, u"金額"), Decimal(75));
    EXPECT_EQ(g.number(1, u"金額"), Decimal(7));
    // Byte order of Big5: 王 (A4FD) before 李 (A7F5); the sort is stable.
    RowSet o = staff().ordered({{QStringLiteral("姓名")}});
    EXPECT_EQ(o.trimmed(0, u"姓名"), QStringLiteral("王一"));
    EXPECT_EQ(o.trimmed(2, u"姓名"), QStringLiteral("李四"));
    // true sorts in descending order. The two 總務 rows tie and keep their stored order, 00003
    // before 00002.
    RowSet byUnit = staff().ordered({{QStringLiteral("單位"), true}});
    EXPECT_EQ(byUnit.trimmed(0, u"no"), QStringLiteral("00003"));
    EXPECT_EQ(byUnit.trimmed(1, u"no"), QStringLiteral("00002"));
}

TEST_F(QueryTest, ResultsBecomeScratchTables) {
    RowSet r = pay().filtered([](const RowSet::Ref& row) { return row.number(u"金額") > Decimal(10); });
    ASSERT_EQ(r.size(), 3);
    // Only the 7 is filtered out, leaving 100 + 50 + 25.
    EXPECT_EQ(r.sum(u"金額"), Decimal(175));
    QString path = file(QStringLiteral("sql/查詢.dbf"));
    r.writeTo(path);
    RowSet back = RowSet::load(path);
    ASSERT_EQ(back.size(), 3);
    // The last row is still the 25, so the order of rows survives the trip through the file.
    EXPECT_EQ(back.number(2, u"金額"), Decimal(25));
    EXPECT_EQ(back.selected({QStringLiteral("金額")}).fields().size(), 1);
}

#include "allowance_support.h"
#include "allowances/standard_change.h"
#include "platform/core/error.h"
#include <QFile>

using namespace lorq;
using namespace lorq::test;
using dbf::Table;

namespace {

class StandardMerge : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        fields = data::schema(u"a2").fields;
        write(u8("dbf/a2"),
              {{{u8("區分"), v("公")}, {u8("薪額"), v("800")}, {u8("月支"), n("61660")}, {u8("公保"), n("61660")}, {u8("健保"), n("28590")}},
               {{u8("區分"), v("公")}, {u8("薪額"), v("790")}, {u8("月支"), n("58000")}, {u8("公保"), n("58480")}, {u8("健保"), n("28800")}},
               {{u8("區分"), v("工")}, {u8("薪額"), v("150")}, {u8("職務"), v("技工")}, {u8("月支"), n("30000")}},
               {{u8("區分"), v("工")}, {u8("薪額"), v("150")}, {u8("職務"), v("工友")}, {u8("月支"), n("30000")}},
               {{u8("區分"), v("公")}, {u8("職務"), v("主任")}, {u8("主管"), n("4000")}, {u8("專業"), n("20000")}}});
        write(u8("標準/標"),
              {// the new amounts of a row still at the old standard
               {{u8("區分"), v("公")}, {u8("薪額"), v("800")}, {u8("月支"), n("63570")}, {u8("原月支"), n("61660")},
                {u8("公保"), n("63570")}, {u8("健保"), n("28590")}},
               // a base pay edited by hand: only the insured amounts move
               {{u8("區分"), v("公")}, {u8("薪額"), v("790")}, {u8("月支"), n("60290")}, {u8("原月支"), n("58480")},
                {u8("公保"), n("60290")}, {u8("健保"), n("28800")}},
               // 工 is matched on the grade alone: the first row only
               {{u8("區分"), v("工")}, {u8("薪額"), v("150")}, {u8("月支"), n("31000")}, {u8("原月支"), n("30000")}},
               // a post: the supervisory group moves with its own test
               {{u8("區分"), v("公")}, {u8("職務"), v("主任")}, {u8("主管"), n("4200")}, {u8("原主管"), n("4000")},
                {u8("主管免稅"), n("3000")}, {u8("專業"), n("21000")}, {u8("原專業"), n("19999")}},
               // rows a2 lacks: appended for 教, 職 and 保 only, with their own columns
               {{u8("區分"), v("教")}, {u8("薪額"), v("450")}, {u8("月支"), n("45000")}, {u8("專業"), n("30000")},
                {u8("主管"), n("99")}, {u8("原月支"), n("44000")}},
               {{u8("區分"), v("職")}, {u8("職務"), v("組長")}, {u8("專業"), n("5000")}, {u8("月支"), n("99")}},
               {{u8("區分"), v("保")}, {u8("薪額"), v("200")}, {u8("月支"), n("25000")}, {u8("專業"), n("99")}},
               {{u8("區分"), v("員")}, {u8("薪額"), v("280")}, {u8("月支"), n("28000")}},
               {{u8("區分"), v("軍")}, {u8("薪額"), v("100")}, {u8("月支"), n("28000")}}});
    }
    void write(const QString& path, const QList<Row>& rows) {
        Table t = Table::create(root::table(path), fields);
        for (const Row& r : rows) t.append(r);
    }
    QStringList a2Rows(const Table& a2) const {
        QStringList out;
        for (int r : a2.visibleRows()) {
            QStringList cells;
            for (const char* f : {"區分", "薪額", "職務"}) cells << a2.trimmed(r, u8(f));
            for (const char* f : {"月支", "原月支", "專業", "原專業", "主管", "原主管", "主管免稅", "公保", "健保"})
                cells << a2.number(r, u8(f)).toString();
            out << cells.join(u',');
        }
        return out;
    }
    QList<dbf::FieldDef> fields;
};

} // namespace

TEST_F(StandardMerge, OnlyGroupsStillAtTheReplacedStandardMoveAndTheRightCategoriesAreAppended) {
    Table a2 = Table::open(root::table(QStringLiteral("dbf/a2")));
    EXPECT_FALSE(allowances::standardMerged(a2));
    const QString backup = root::table(QStringLiteral("標準/a2_113"));
    const auto r = allowances::mergeStandard(a2, root::table(u8("標準/標")), backup);
    EXPECT_EQ(r.updated, 4);
    EXPECT_EQ(r.appended, 3);
    EXPECT_EQ(a2Rows(a2), (QStringList{
                              u8("公,800,,63570,61660,0,0,0,0,0,63570,28590"),
                              u8("公,790,,58000,0,0,0,0,0,0,60290,28800"), // hand-edited 月支 kept
                              u8("工,150,技工,31000,30000,0,0,0,0,0,0,0"),
                              u8("工,150,工友,30000,0,0,0,0,0,0,0,0"),
                              u8("公,,主任,0,0,20000,0,4200,4000,3000,0,0"), // 專業 kept: 原專業 differs
                              u8("教,450,,45000,44000,30000,0,0,0,0,0,0"),
                              u8("職,,組長,0,0,5000,0,0,0,0,0,0"),
                              u8("保,200,,25000,0,0,0,0,0,0,0,0"),
                          }));
    EXPECT_TRUE(allowances::standardMerged(a2)) << "the sentinel row is in place";
    ASSERT_TRUE(Table::exists(backup));
    EXPECT_EQ(Table::open(backup).rowCount(), 5) << "a2 as it was";
    // A second merge changes no amount that holds the new value, appends nothing and keeps
    // the first backup.
    const QStringList merged = a2Rows(a2);
    const auto again = allowances::mergeStandard(a2, root::table(u8("標準/標")), backup);
    EXPECT_EQ(again.appended, 0);
    EXPECT_EQ(a2Rows(a2).mid(0, 5), merged.mid(0, 5));
    EXPECT_EQ(a2.rowCount(), 8);
    EXPECT_EQ(Table::open(backup).rowCount(), 5);
}

TEST_F(StandardMerge, AMissingNewStandardIsNamedBeforeAnythingIsWritten) {
    QFile::remove(root::table(u8("標準/標")));
    Table a2 = Table::open(root::table(QStringLiteral("dbf/a2")));
    const QString backup = root::table(QStringLiteral("標準/a2_113"));
    try {
        allowances::mergeStandard(a2, root::table(u8("標準/標")), backup);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u8("標"))) << e.message().toStdString();
    }
    EXPECT_FALSE(Table::exists(backup));
}

TEST(ShippedStandard, TheShippedPayStandardsOfferTheMerge) {
    // The release's a2 is still at the replaced standard; its new standard holds the sentinel.
    Table a2 = Table::open(QStringLiteral(LORQ_TEST_RELEASE_DIR "/dbf/a2"));
    EXPECT_FALSE(allowances::standardMerged(a2));
    Table fresh = Table::open(QStringLiteral(LORQ_TEST_RELEASE_DIR) + u8("/標準/標"));
    EXPECT_TRUE(allowances::standardMerged(fresh));
}

// The shipped new standard carries the replaced standard's amounts: a grade still at them, of a
// civil servant or of a teacher, is moved to the new amount (公 750 and 教 680 both from 55,510 to
// 57,220), and one already at the new amount keeps it.
TEST_F(StandardMerge, TheShippedNewStandardMovesGradesStillAtTheReplacedStandard) {
    write(u8("dbf/a2"), {{{u8("區分"), v("公")}, {u8("薪額"), v("750")}, {u8("月支"), n("55510")}, {u8("公保"), n("55510")}},
                         {{u8("區分"), v("教")}, {u8("薪額"), v("680")}, {u8("月支"), n("55510")}, {u8("公保"), n("55510")}},
                         {{u8("區分"), v("教")}, {u8("薪額"), v("650")}, {u8("月支"), n("55690")}, {u8("公保"), n("55690")}}});
    Table a2 = Table::open(root::table(QStringLiteral("dbf/a2")));
    allowances::mergeStandard(a2, QStringLiteral(LORQ_TEST_RELEASE_DIR) + u8("/標準/標"),
                              root::table(QStringLiteral("標準/a2_113")));
    QStringList got;
    for (int r = 0; r < 3; ++r)
        got << a2.trimmed(r, u"薪額") + u':' + a2.number(r, u"月支").toString() + u'/' + a2.number(r, u"公保").toString();
    EXPECT_EQ(got, (QStringList{u8("750:57220/57220"), u8("680:57220/57220"), u8("650:55690/55690")}));
}

/*
 * Tables are created, changed, closed and reopened here to check what is stored and what is
 * refused. Most tests start from the same eight fields in a temporary b1.dbf, change it through
 * one handle and then look at raw bytes or a second handle. Scans by key are checked both over the
 * file and over an open table. The switch that hides deleted rows belongs to the program and not
 * to a table, so a test that turns it on must turn it off again.
 */
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/scan.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::dbf;

namespace {

// The order matters: tests address no as field 0 and expect 伺服器位置 at 7, and the counts 8 and 11
// below follow from this list. The name 伺服器位置 takes 10 bytes in Big5, the most a dbf field
// descriptor has room for.
QList<FieldDef> staffFields() {
    return {FieldDef::text(QStringLiteral("no"), 5),
            FieldDef::text(QStringLiteral("姓名"), 10),
            FieldDef::number(QStringLiteral("月支"), 6),
            FieldDef::number(QStringLiteral("保比"), 6, 4),
            FieldDef::date(QStringLiteral("到職")),
            FieldDef::logical(QStringLiteral("在職")),
            FieldDef::memo(QStringLiteral("註")),
            FieldDef::text(QStringLiteral("伺服器位置"), 40)};
}

class TableTest : public lorq::test::TempDirFixture {
protected:
    QString path() const { return file(QStringLiteral("b1.dbf")); }
};

} // namespace

TEST_F(TableTest, WritesAVisualFoxProTableThatReadsBack) {
    {
        Table t = Table::create(path(), staffFields());
        // 0x30 is the Visual FoxPro file type and 0x78 the mark for code page 950, by which other
        // programs know to decode the text as Big5.
        EXPECT_EQ(t.versionByte(), 0x30);
        EXPECT_EQ(t.codePageMark(), 0x78);
        t.append({{QStringLiteral("no"), QStringLiteral("00012")},
                  {QStringLiteral("姓名"), QStringLiteral("王小明")},
                  {QStringLiteral("月支"), Decimal(53075)},
                  {QStringLiteral("保比"), Decimal::fromString(u"0.0517")},
                  {QStringLiteral("到職"), QDate(2024, 8, 1)},
                  {QStringLiteral("在職"), true},
                  {QStringLiteral("註"), QStringLiteral("備註：調任")},
                  {QStringLiteral("伺服器位置"), QStringLiteral("smtp.example.org")}});
        t.append();
    }
    Table t = Table::open(QStringLiteral("%1/B1").arg(dir())); // name found ignoring case, no extension
    ASSERT_EQ(t.rowCount(), 2);
    ASSERT_EQ(t.fieldCount(), 8);
    EXPECT_EQ(t.fieldIndex(u"伺服器位置"), 7);
    // text() keeps the padding: three characters fill 6 of the 10 bytes, so four blanks follow.
    // trimmed() drops them.
    EXPECT_EQ(t.text(0, u"姓名"), QStringLiteral("王小明    "));
    EXPECT_EQ(t.trimmed(0, u"姓名"), QStringLiteral("王小明"));
    EXPECT_EQ(t.number(0, u"月支"), Decimal(53075));
    EXPECT_EQ(t.number(0, u"保比").toString(), QStringLiteral("0.0517"));
    EXPECT_EQ(t.date(0, u"到職"), QDate(2024, 8, 1));
    EXPECT_TRUE(t.logical(0, u"在職"));
    EXPECT_EQ(t.text(0, u"註"), QStringLiteral("備註：調任"));
    EXPECT_EQ(t.trimmed(0, u"伺服器位置"), QStringLiteral("smtp.example.org"));
    // A blank row reads as blanks and zeros.
    EXPECT_EQ(t.trimmed(1, u"姓名"), QString());
    EXPECT_EQ(t.number(1, u"月支"), Decimal(0));
    EXPECT_FALSE(t.date(1, u"到職").isValid());
    EXPECT_EQ(t.text(1, u"註"), QString());
}

TEST_F(TableTest, RefusesWhatDoesNotFitAndChangesNothing) {
    Table t = Table::create(path(), staffFields());
    int r = t.append({{QStringLiteral("月支"), Decimal(100)}});
    // The whole stored row is kept, so a partial change to any field would show.
    QByteArray before = t.rawRecord(r);
    struct Case {
        const char* why;
        QString field;
        Value value;
        const char* mustName;
    } cases[] = {
        {"a number wider than N(6)", QStringLiteral("月支"), Decimal(1234567), "月支"},
        {"a negative that needs a seventh column", QStringLiteral("月支"), Decimal(-123456), "月支"},
        {"four decimals leave one whole digit in N(6,4)", QStringLiteral("保比"), Decimal(12), "保比"},
        {"a character outside Big5", QStringLiteral("姓名"), QString::fromUtf8("王\xC3\xA9"), "姓名"},
        {"text in a number field", QStringLiteral("月支"), QStringLiteral("abc"), "月支"},
    };
    for (const auto& c : cases) {
        try {
            // no is given a valid value ahead of the bad one. If fields were stored as they were
            // checked, no would already be changed when the other is refused.
            t.setValues(r, {{QStringLiteral("no"), QStringLiteral("99999")}, {c.field, c.value}});
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const Error& e) {
            // The message must name both the table and the field, so that a user can find the
            // value at fault.
            EXPECT_TRUE(e.message().contains(QStringLiteral("b1"))) << c.why;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mustName))) << c.why;
        }
        EXPECT_EQ(t.rawRecord(r), before) << c.why << ": the row was changed";
    }
    // Nothing was appended by a refused append either.
    EXPECT_THROW(t.append({{QStringLiteral("月支"), Decimal(9999999)}}), Error);
    // 9999999 needs seven columns in N(6), and the refusal must come before the row is counted.
    EXPECT_EQ(t.rowCount(), 1);
    Table again = Table::open(path());
    EXPECT_EQ(again.rowCount(), 1);
}

TEST_F(TableTest, CutsLongTextAtACharacterBoundaryAndRoundsToTheFieldsDecimals) {
    Table t = Table::create(path(), staffFields());
    int r = t.append();
    t.setText(r, u"姓名", QStringLiteral("歐陽上官大明")); // 12 bytes into 10
    // Five characters fill the 10 bytes exactly, and the sixth is dropped whole.
    EXPECT_EQ(t.text(r, u"姓名"), QStringLiteral("歐陽上官大"));
    t.setText(r, u"姓名", QStringLiteral("A歐陽上官大明")); // 11 bytes: the last whole character goes
    // A and four characters take 9 bytes. The next character would end at byte 11, so a blank
    // fills the tenth byte instead of half a character.
    EXPECT_EQ(t.text(r, u"姓名"), QStringLiteral("A歐陽上官 "));
    t.setNumber(r, u"保比", Decimal::fromString(u"0.01915"));
    // The field holds four decimals, and the half in the fifth goes up.
    EXPECT_EQ(t.number(r, u"保比").toString(), QStringLiteral("0.0192"));
}

TEST_F(TableTest, UnassignedFieldsKeepTheirStoredBytes) {
    Table t = Table::create(path(), staffFields());
    int r = t.append();
    // A2CC does not survive decoding and encoding again.
    QByteArray odd = QByteArray::fromHex("a2cc") + QByteArray(8, ' ');
    // The bytes are set directly, since text would be encoded on the way in. Eight blanks complete
    // the field's width of 10.
    t.setRawBytes(r, t.fieldIndex(u"姓名"), odd);
    t.setNumber(r, u"月支", Decimal(5));
    t.setText(r, u"no", QStringLiteral("00001"));
    // Closing and reopening makes the comparison cover what was stored after two other fields of
    // the same row were written.
    t.close();
    Table again = Table::open(path());
    EXPECT_EQ(again.rawBytes(r, again.fieldIndex(u"姓名")), odd);
}

TEST_F(TableTest, DeletedRowsStayVisibleUntilTheSwitchHidesThemAndPackRemovesThem) {
    Table t = Table::create(path(), staffFields());
    for (int i = 0; i < 5; ++i) t.append({{QStringLiteral("no"), QStringLiteral("0000%1").arg(i)}});
    t.markDeleted(1);
    t.markDeleted(3);
    // Marking only flags a row: it still counts as visible while the switch is off.
    EXPECT_EQ(t.visibleRows().size(), 5);
    setHideDeleted(true);
    EXPECT_EQ(t.visibleRows(), (QList<int>{0, 2, 4}));
    // The switch must go back before the test ends, or later tests in this process would miss
    // deleted rows.
    setHideDeleted(false);
    t.pack();
    ASSERT_EQ(t.rowCount(), 3);
    // Rows 0, 2 and 4 remain and close up, so the old row 4 is now row 2.
    EXPECT_EQ(t.trimmed(2, u"no"), QStringLiteral("00004"));
    t.zap();
    EXPECT_EQ(t.rowCount(), 0);
    Table shared = Table::open(path());
    EXPECT_EQ(shared.rowCount(), 0);
}

TEST_F(TableTest, PackAndStructureChangesNeedTheTableExclusively) {
    { Table::create(path(), staffFields()); }
    Table t = Table::open(path(), OpenMode::Shared);
    EXPECT_THROW(t.pack(), Error);
    EXPECT_THROW(t.addFields({{FieldDef::number(QStringLiteral("x"), 3), Value()}}), Error);
}

TEST_F(TableTest, StructureChangesKeepRowsMemosAndBig5Text) {
    {
        Table t = Table::create(path(), staffFields());
        t.append({{QStringLiteral("姓名"), QStringLiteral("陳大文")},
                  {QStringLiteral("月支"), Decimal(28590)},
                  {QStringLiteral("註"), QStringLiteral("長備註")}});
        t.append({{QStringLiteral("姓名"), QStringLiteral("林")}, {QStringLiteral("月支"), Decimal(0)}});
    }
    Table t = Table::open(path(), OpenMode::Exclusive);
    // Each new field comes with the value that existing rows receive; an empty Value() leaves them
    // blank.
    t.addFields({{FieldDef::number(QStringLiteral("扣方"), 1), Decimal(1)},
                 {FieldDef::text(QStringLiteral("mail"), 50), Value()},
                 {FieldDef::memo(QStringLiteral("註2")), QStringLiteral("新")}});
    EXPECT_EQ(t.fieldCount(), 11);
    EXPECT_EQ(t.number(0, u"扣方"), Decimal(1));
    EXPECT_EQ(t.number(1, u"扣方"), Decimal(1));
    EXPECT_EQ(t.text(1, u"註2"), QStringLiteral("新"));
    // Number to text and back, as the bracket spread needs.
    t.alterField(u"月支", FieldDef::text(QStringLiteral("月支"), 8));
    // The number must arrive as plain digits, without decimals, or it could not be turned back
    // below.
    EXPECT_EQ(t.trimmed(0, u"月支"), QStringLiteral("28590"));
    t.alterField(u"月支", FieldDef::number(QStringLiteral("月支"), 10));
    EXPECT_EQ(t.number(0, u"月支"), Decimal(28590));
    // A change that a value no longer fits is refused and the table is unchanged.
    EXPECT_THROW(t.alterField(u"月支", FieldDef::number(QStringLiteral("月支"), 3)), Error);
    // 28590 has five digits and cannot go into N(3), so the width from the last accepted change
    // must still stand.
    EXPECT_EQ(t.field(t.fieldIndex(u"月支")).width, 10);
    t.renameField(u"註2", QStringLiteral("備"));
    t.close();
    // A fresh handle checks that the layout, the name given by the rename and the texts of both
    // memo fields were stored.
    Table again = Table::open(path());
    EXPECT_EQ(again.fieldCount(), 11);
    EXPECT_EQ(again.trimmed(0, u"姓名"), QStringLiteral("陳大文"));
    EXPECT_EQ(again.text(0, u"註"), QStringLiteral("長備註"));
    EXPECT_EQ(again.text(0, u"備"), QStringLiteral("新"));
    EXPECT_FALSE(again.hasField(u"註2"));
}

TEST_F(TableTest, TwoHandlesInOneProgramShareOneTable) {
    { Table::create(path(), staffFields()); }
    Table a = Table::open(path(), OpenMode::Exclusive);
    // An exclusive open shuts out other programs, not a second handle in this one.
    Table b = Table::open(path());
    a.append({{QStringLiteral("no"), QStringLiteral("00001")}});
    // b was opened before the append and is not reopened, yet it must see the new row at once.
    EXPECT_EQ(b.rowCount(), 1);
    EXPECT_EQ(b.trimmed(0, u"no"), QStringLiteral("00001"));
}

TEST_F(TableTest, ATableHeldByAnotherProgramCannotBeOpened) {
    { Table::create(path(), staffFields()); }
    QProcess p;
    p.start(lorq::test::binaryDir() + QStringLiteral("/tests/dbf_tool"), {QStringLiteral("hold"), path()});
    // The tool writes "held" when it has the table. Without this wait the open below could come
    // first and succeed.
    ASSERT_TRUE(p.waitForReadyRead(20000));
    ASSERT_TRUE(p.readAll().startsWith("held"));
    try {
        Table t = Table::open(path());
        ADD_FAILURE() << "opened a table another program holds exclusively";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("其他程式使用中"))) << e.message().toStdString();
    }
    p.kill();
    // The wait matters: kill() only asks for the end, and the lock may last until the process is
    // gone.
    p.waitForFinished();
    EXPECT_NO_THROW(Table::open(path(), OpenMode::Exclusive));
}

namespace {

// Keys are compared on the stored bytes, trimmed of blanks and NULs on both sides, however
// the field was padded; over an open table and over the file the same rows are taken.
TEST_F(TableTest, AScanTakesTheRowsWhoseTrimmedKeyMatchesHoweverTheFieldIsPadded) {
    {
        Table t = Table::create(path(), staffFields());
        // These become rows 0 to 7, in this order. The length 5 is given where a key contains
        // NULs, because the literal would otherwise end at the first one. In "\0\0001\0" the
        // second escape takes three octal digits, so the 1 is a character and row 6 has the key
        // "1".
        const QList<QByteArray> stored = {QByteArray("001  "), QByteArray("  001"), QByteArray("001\0\0", 5),
                                          QByteArray("0011 "), QByteArray(" 01  "), QByteArray("     "),
                                          QByteArray("\0\0001\0", 5), QByteArray("00100")};
        for (const QByteArray& b : stored) t.setRawBytes(t.append(), 0, b);
        // Row 8 is set as text, so its key is stored in Big5 while the scan is asked in Unicode.
        t.setText(t.append(), u"no", QStringLiteral("王"));
    }
    struct Case {
        QString key;
        QList<int> rows;
    };
    // Blanks around the asked key are ignored too, but the rest must match in full: 001 takes
    // neither 0011 nor 00100. An empty key takes the blank row. A key longer than the field, or
    // with a character outside Big5, takes no row and is neither cut nor an error.
    const Case cases[] = {{QStringLiteral("001"), {0, 1, 2}},
                          {QStringLiteral(" 001 "), {0, 1, 2}},
                          {QStringLiteral("01"), {4}},
                          {QStringLiteral("1"), {6}},
                          {QStringLiteral("00100"), {7}},
                          {QStringLiteral("001000"), {}},
                          {QString(), {5}},
                          {QStringLiteral("王"), {8}},
                          {QStringLiteral("㐀"), {}}};
    for (const Case& c : cases) {
        // This scan runs before the table is opened in this round, so no handle is open and the
        // rows come from the file.
        EXPECT_EQ(Scan(path()).where(u"no", c.key).rows(), c.rows) << c.key.toStdString() << " from the file";
        Table t = Table::open(path());
        EXPECT_EQ(Scan(t).where(u"no", c.key).rows(), c.rows) << c.key.toStdString() << " in memory";
        EXPECT_EQ(Scan(t).where(u"no", c.key).any(), !c.rows.isEmpty()) << c.key.toStdString();
    }
}

// A probe of a table this program holds alone answers from counts of the stored keys that
// every change made here keeps up: after each change, every probe agrees with a pass over the
// rows, with deleted rows shown and hidden.
TEST_F(TableTest, KeyProbesOfATableHeldAloneFollowEveryChange) {
    Table t = Table::create(path(), staffFields());
    // Rows 0 and 1 share the key 001 with different padding, row 2 is 002 and row 3 is blank.
    for (const QByteArray& b : {QByteArray("001  "), QByteArray("  001"), QByteArray("002  "), QByteArray("     ")})
        t.setRawBytes(t.append(), 0, b);
    // 003, 王 and 3 match nothing at first and are brought in by later changes; 001000 is too long
    // for the field and never matches.
    const QStringList keys = {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"), QString(),
                              QStringLiteral("王"), QStringLiteral("001000"), QStringLiteral("3")};
    // The counts serve only a table held alone, so without this the test could pass while
    // comparing plain passes.
    ASSERT_TRUE(t.isExclusive());
    // rows() visits the rows and is the reference for count() and any(). The name of the last
    // change goes into the failure text.
    auto agree = [&](const char* after) {
        for (bool hide : {false, true}) {
            setHideDeleted(hide);
            for (const QString& k : keys) {
                const auto passed = Scan(t).where(u"no", k).rows(); // a pass over every row
                EXPECT_EQ(Scan(t).where(u"no", k).count(), passed.size())
                    << after << ", key '" << k.toStdString() << "', hidden " << hide;
                EXPECT_EQ(Scan(t).where(u"no", k).any(), !passed.isEmpty()) << after << ", key " << k.toStdString();
            }
        }
        // The next change and the direct checks below must run with deleted rows shown.
        setHideDeleted(false);
    };
    // This probe comes before any change, so the later steps test counts that already exist and
    // have to be kept up.
    agree("the first probe");
    {
        // The two rows become 4 and 5 at the commit, and the block ends the batch before the table
        // is probed.
        Table::Batch batch = t.batch();
        batch.append({{QStringLiteral("no"), QStringLiteral("003")}});
        batch.append({{QStringLiteral("no"), QStringLiteral("001")}});
        batch.commit();
    }
    agree("a batch");
    t.append({{QStringLiteral("no"), QStringLiteral("王")}});
    agree("one row appended");
    // Row 0 moves from 001 to 002, so one count must fall as the other rises. The name set in row
    // 1 must leave the counts of no alone.
    t.setText(0, u"no", QStringLiteral("002"));
    t.setText(1, u"姓名", QStringLiteral("李四"));
    agree("keys changed in place");
    // Row 2 leaves 002 for the key "3", since the NULs around the digit are trimmed.
    t.setRawBytes(2, 0, QByteArray("\0\0003\0", 5));
    agree("raw bytes set");
    // Rows 1 and 4 hold 001 and 003. They still count while deleted rows are shown and drop out
    // when they are hidden.
    t.markDeleted(1);
    t.markDeleted(4);
    agree("rows marked deleted");
    t.markDeleted(4, false);
    agree("a row brought back");
    // Row 1 is still marked deleted but counts here, because the switch is off.
    EXPECT_EQ(Scan(t).where(u"姓名", u"李四").count(), 1); // counts of another field
    agree("another field probed");
    // Rows 0 and 5 hold 002 and 001. The rows after them move up, so counts tied to row numbers
    // would go wrong here.
    t.deleteRows({0, 5});
    agree("rows removed");
    // Packing drops the marked row that held the last 001, so that key must now find nothing.
    t.pack();
    agree("packed");
    t.addFields({{FieldDef::number(QStringLiteral("加"), 3), Value()}});
    agree("a field added");
    // The 003 from the batch was marked, brought back, moved and rewritten, and must still be
    // counted exactly once.
    EXPECT_EQ(Scan(t).where(u"no", u"003").count(), 1);
}

} // namespace

/*
 * Checks, on real table files under a test root, how maintenance clears pay data by period, keeps
 * the password and service code, and backs up and restores the data folder. The clearing tests
 * fill tables from shared key lists, pass the result of period to clearPeriod, then read back the
 * keys that are left. The password and backup tests work on row 0 of table a1, the service code
 * test on a file of its own. Handles end with a block or an explicit close before another step
 * reads or replaces the same table.
 */
#include "data/schema.h"
#include "master/maintenance.h"
#include "platform/core/error.h"
#include "platform/core/password.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lorq;
using namespace lorq::master;
using namespace Qt::StringLiterals;

namespace {

class Maintenance : public lorq::test::RootFixture {
protected:
    static QString pathOf(QStringView table) { return root::table(data::schema(table).path); }
    // A table of the registry under the root with one row per key in `field`.
    static void make(QStringView table, QStringView field, const QStringList& keys) {
        // Builds the table from its registry schema, so the test rows have the field layout the
        // program uses. Every row gets the same staff number; only the key tells rows apart.
        dbf::Table t = dbf::Table::create(pathOf(table), data::schema(table).fields);
        for (const QString& k : keys) t.append({{field.toString(), k}, {u"no"_s, u"00001"_s}});
    }
    // Gives the keys in row order with the padding cut, so a comparison also shows that the
    // surviving rows kept their order. An empty key comes back as an empty string and still counts
    // as a row.
    static QStringList keys(QStringView table, QStringView field) {
        dbf::Table t = dbf::Table::open(pathOf(table));
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r) out << t.trimmed(r, field);
        return out;
    }
};

// The keys surround the ranges under test: 11302 and 11306 lie just outside months 03 to 05, 9903
// and 9912 have a one-digit-shorter form, 11203 shares the month but not the year, and the empty
// key and "1" are the odd ones.
const QStringList kMonthKeys{u"11302"_s, u"11303"_s, u"11304"_s, u"11305"_s, u"11306"_s, u""_s, u"9903"_s,
                             u"9912"_s, u"11203"_s, u"1"_s};
const QStringList kYears{u"113"_s, u"112"_s, u""_s, u"99"_s};
// These tables are cleared by year and month, the ones in kYearTables by year alone, so a month
// range does not narrow what goes from the latter.
const QStringList kMonthTables{u"b3"_s, u"b4"_s, u"c3"_s, u"c5"_s, u"c6"_s, u"c7"_s};
const QStringList kYearTables{u"c4"_s, u"c8"_s, u"dbf/d1"_s, u"d2"_s};

} // namespace

// A bound is the year times 100 plus the month: 113 and 03 give 11303, 99 and 12 give 9912.
// Numbers are needed because as text "9912" would sort after "11303".
TEST(MaintenancePeriod, YearAndMonthsGiveNumericBounds) {
    struct Case {
        QString year, first, last;
        qint64 from, to;
    } cases[] = {
        {u"113"_s, u"03"_s, u"05"_s, 11303, 11305},
        {u"99"_s, u"01"_s, u"12"_s, 9901, 9912}, // four-character keys before year 100
        {u" 113 "_s, u"05"_s, u"03"_s, 11305, 11303}, // reversed range: holds no key
        {u""_s, u"01"_s, u"12"_s, 1, 12},             // empty year: no real key is that small
    };
    for (const Case& c : cases) {
        const auto p = maintenance::period(c.year, c.first, c.last);
        EXPECT_EQ(p.from, c.from) << c.year.toStdString();
        EXPECT_EQ(p.to, c.to) << c.year.toStdString();
        // The year also comes back as text with its blanks cut, next to the numeric bounds.
        EXPECT_EQ(p.year, c.year.trimmed());
    }
}

TEST_F(Maintenance, ClearRemovesThePeriodFromEveryMonthAndYearTableAndNothingElse) {
    struct Case {
        QString year, first, last;
        QStringList monthKeysLeft, yearsLeft;
    } cases[] = {
        {u"113"_s, u"03"_s, u"05"_s,
         {u"11302"_s, u"11306"_s, u""_s, u"9903"_s, u"9912"_s, u"11203"_s, u"1"_s},
         {u"112"_s, u""_s, u"99"_s}},
        // A first month after the last removes no month row; the year still goes.
        {u"113"_s, u"05"_s, u"03"_s, kMonthKeys, {u"112"_s, u""_s, u"99"_s}},
        {u"99"_s, u"01"_s, u"12"_s,
         {u"11302"_s, u"11303"_s, u"11304"_s, u"11305"_s, u"11306"_s, u""_s, u"11203"_s, u"1"_s},
         {u"113"_s, u"112"_s, u""_s}},
        // An empty year reaches the key "1" (value 1 lies in 1 to 12) and the empty years, no
        // standing deduction.
        {u""_s, u"01"_s, u"12"_s,
         {u"11302"_s, u"11303"_s, u"11304"_s, u"11305"_s, u"11306"_s, u""_s, u"9903"_s, u"9912"_s, u"11203"_s},
         {u"113"_s, u"112"_s, u"99"_s}},
    };
    // Each case starts from full tables again; rows removed by the case before would otherwise be
    // missing from the expected lists.
    for (const Case& c : cases) {
        for (const QString& t : kMonthTables) make(t, u"年月", kMonthKeys);
        for (const QString& t : kYearTables) make(t, u"年", kYears);
        // b5 and c9 hold the very same month keys but are outside the clear, so they must come
        // through every case unchanged.
        make(u"b5", u"年月", kMonthKeys);
        make(u"c9", u"年月", kMonthKeys);

        maintenance::clearPeriod(maintenance::period(c.year, c.first, c.last));

        for (const QString& t : kMonthTables) EXPECT_EQ(keys(t, u"年月"), c.monthKeysLeft) << t.toStdString();
        for (const QString& t : kYearTables) EXPECT_EQ(keys(t, u"年"), c.yearsLeft) << t.toStdString();
        EXPECT_EQ(keys(u"b5", u"年月"), kMonthKeys);
        EXPECT_EQ(keys(u"c9", u"年月"), kMonthKeys);
    }
}

// The screen holds the fixed-pay table for its sole use; the clear packs it through that handle.
TEST_F(Maintenance, ClearPacksTheFixedPayTableThroughTheHeldHandle) {
    for (const QString& t : kMonthTables) make(t, u"年月", kMonthKeys);
    // Opened for exclusive use, so the clear has to work through this handle and not open b4 a
    // second time.
    dbf::Table held = dbf::Table::open(pathOf(u"b4"), dbf::OpenMode::Exclusive);
    maintenance::clearPeriod(maintenance::period(u"113"_s, u"02"_s, u"06"_s), &held);
    // The handle belongs to the caller: the clear must hand it back open, with its row count
    // already up to date. Months 02 to 06 cover 11302 to 11306, five of the ten keys, which leaves
    // five.
    ASSERT_TRUE(held.isOpen());
    EXPECT_EQ(held.rowCount(), 5);
    // The exclusive handle has to go before keys opens the same table.
    held.close();
    EXPECT_EQ(keys(u"b4", u"年月"), (QStringList{u""_s, u"9903"_s, u"9912"_s, u"11203"_s, u"1"_s}));
}

TEST_F(Maintenance, PasswordIsCheckedExactlyAndStoredAsDigest) {
    dbf::Table a1 = dbf::Table::open(pathOf(u"a1"));
    // Blanks around the password are cut before it is stored, which is why the entry without them
    // matches below.
    maintenance::storePassword(a1, u" 新密碼1 "_s);
    EXPECT_TRUE(password::isDigest(a1.trimmed(0, u"pass")));
    EXPECT_FALSE(a1.text(0, u"pass").contains(u"新密碼1"_s));
    // Leading blanks of an entry do not count, but one character more or less fails, and so does
    // an empty entry.
    struct Case {
        QString entry;
        bool ok;
    } cases[] = {{u"新密碼1"_s, true}, {u"  新密碼1"_s, true}, {u"新密碼12"_s, false}, {u"新密碼"_s, false}, {u""_s, false}};
    for (const Case& c : cases) EXPECT_EQ(maintenance::passwordMatches(a1, c.entry), c.ok) << c.entry.toStdString();
    // A password of blanks alone is refused with an error, and the one stored before stays valid.
    EXPECT_THROW(maintenance::storePassword(a1, u"  "_s), Error);
    EXPECT_TRUE(maintenance::passwordMatches(a1, u"新密碼1"_s));
}

TEST_F(Maintenance, ServiceCodeMatchesOnlyExactlyAndIsNeverKeptInClear) {
    // As long as no code is set, no entry matches, not even an empty one.
    EXPECT_FALSE(maintenance::serviceCodeMatches(u""_s));
    EXPECT_FALSE(maintenance::serviceCodeMatches(u"x"_s));
    maintenance::setServiceCode(u"s3rv1ce"_s);
    EXPECT_FALSE(lorq::test::readFile(maintenance::serviceCodeFile()).contains("s3rv1ce"));
    // Outer blanks are ignored, while a longer entry, a shorter one or other letter case fails.
    struct Case {
        QString entry;
        bool ok;
    } cases[] = {{u"s3rv1ce"_s, true}, {u" s3rv1ce "_s, true}, {u"s3rv1ce2"_s, false}, {u"s3rv"_s, false},
                 {u"S3RV1CE"_s, false}, {u""_s, false}};
    for (const Case& c : cases) EXPECT_EQ(maintenance::serviceCodeMatches(c.entry), c.ok) << c.entry.toStdString();
    // A clear code written into the file by hand does not open anything.
    QFile f(maintenance::serviceCodeFile());
    // WriteOnly empties the file first, so "plain" replaces the stored code entirely.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain");
    f.close();
    EXPECT_FALSE(maintenance::serviceCodeMatches(u"plain"_s));
}

TEST_F(Maintenance, BackupThenRestoreBringsTheArchivedTablesBackAndKeepsTheOthers) {
    const QString back = root() + u"/備份/"_s;
    ASSERT_TRUE(QDir().mkpath(back));
    // Blanks around the folder are cut and the archive name is added to it; a folder of blanks
    // alone gives an empty path.
    const QString archive = maintenance::backupArchive(u" "_s + back + u"  "_s);
    EXPECT_EQ(archive, QDir(back).filePath(u"lorq.rar"_s));
    EXPECT_EQ(maintenance::backupArchive(u"  "_s), QString());
    // An archive written elsewhere under capitals is found too.
    const QString other = root() + u"/其他/"_s;
    ASSERT_TRUE(QDir().mkpath(other));
    QFile capitals(other + u"LORQ.RAR"_s);
    ASSERT_TRUE(capitals.open(QIODevice::WriteOnly));
    capitals.close();
    EXPECT_EQ(QFileInfo(maintenance::backupArchive(other)).fileName(), u"LORQ.RAR"_s);
    {
        // Marks the state to be archived with a password and a folder. The block ends the handle
        // before the backup reads the table file.
        dbf::Table a1 = dbf::Table::open(pathOf(u"a1"));
        maintenance::storePassword(a1, u"archived"_s);
        a1.setText(0, u"back", back);
    }
    maintenance::backup(archive);
    // Another reader sees every table of the data folder in the archive.
    if (lorq::test::have(u"unzip"_s)) {
        // The archive is in zip format although its name ends in rar, so unzip can list it. The
        // check is skipped on a machine without that tool.
        QByteArray listing;
        ASSERT_EQ(lorq::test::run(u"unzip"_s, {u"-l"_s, archive}, &listing), 0);
        EXPECT_TRUE(listing.contains("a1.dbf"));
        EXPECT_TRUE(listing.contains("a2.dbf"));
    }
    {
        // Changes both marks after the backup, so that the restore has something to undo.
        dbf::Table a1 = dbf::Table::open(pathOf(u"a1"));
        maintenance::storePassword(a1, u"later"_s);
        a1.setText(0, u"back", u""_s);
    }
    make(u"c9", u"年月", {u"11401"_s}); // a table made after the backup, never shipped
    maintenance::restore(archive);
    // Opened anew, since the restore has replaced the file on disk.
    dbf::Table a1 = dbf::Table::open(pathOf(u"a1"));
    EXPECT_TRUE(maintenance::passwordMatches(a1, u"archived"_s));
    EXPECT_EQ(a1.trimmed(0, u"back"), back);
    a1.close();
    // A restore writes back what the archive holds and does not delete a table that is absent from
    // it.
    EXPECT_EQ(keys(u"c9", u"年月"), QStringList{u"11401"_s});
}

// A backup or restore that fails is reported, and leaves the earlier archive or data as they were.
TEST_F(Maintenance, FailedBackupOrRestoreThrowsAndChangesNothing) {
    // The target path treats the a1 table file as a folder, so the archive cannot be created.
    EXPECT_THROW(maintenance::backup(pathOf(u"a1") + u"/lorq.rar"_s), Error);
    const QString broken = root() + u"/lorq.rar"_s;
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an archive at all");
    f.close();
    // The whole file is compared byte for byte, so even a partial write by either failed restore
    // would show.
    const QByteArray before = lorq::test::readFile(pathOf(u"a1"));
    EXPECT_THROW(maintenance::restore(broken), Error);
    EXPECT_THROW(maintenance::restore(root() + u"/missing.rar"_s), Error);
    EXPECT_EQ(lorq::test::readFile(pathOf(u"a1")), before);
}

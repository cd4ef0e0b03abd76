/*
 * Works the staff record screen through the fixture's helpers and checks the amounts it previews,
 * the lists it offers and the workbook it exports. A test usually enters a name, chooses
 * categories and picks entries from the numbered lists, whose content and target box change with
 * the last control used. Table values have to be written before the screen opens or after it is
 * released. Messages and program starts are caught by recorder objects and checked afterwards, and
 * the workbook is read back through LibreOffice.
 */
#include "master/xa4_support.h"
#include "platform/core/big5.h"
#include "platform/services/launcher.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

using namespace lorq;
using Answer = prompt::Answer;

namespace {

class Xa4PreviewTest : public test::Xa4Fixture {
protected:
    void setUnit(const QList<std::pair<QString, dbf::Value>>& values) {
        // Opened exclusively for this call alone, so callers use it before open() or after the
        // screen has been released.
        dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Exclusive);
        a1.setValues(0, values);
    }
    // A shown amount as a number.
    int64_t amount(const QString& box) const { return Decimal::fromString(text(box)).toInt64(); }
};

// LibreOffice's own reading of a workbook, as UTF-8 CSV lines. A private profile keeps
// concurrent runs apart.
QStringList readWithLibreOffice(const QString& path) {
    // Holds both the profile and the CSV, and removes them when the function returns, by which
    // time the lines have been read.
    QTemporaryDir work;
    // LibreOffice takes the profile location as a file URL, not as a plain path.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    QByteArray out;
    // The filter options are codes: 44 is the comma between cells, 34 the double quote around text
    // and 76 the UTF-8 character set. Without the last one the Chinese cells could come out in
    // another encoding.
    const int rc = test::run(QStringLiteral("soffice"),
                             {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                              QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                              QStringLiteral("--outdir"), work.path(), path},
                             &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    // The converter names its output after the workbook, so 基本資料.xls becomes 基本資料.csv in the work
    // directory. The file is checked besides the exit code, because a code of 0 does not prove
    // that a CSV was written.
    QFile f(QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "LibreOffice wrote no CSV: " << out.toStdString();
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // The line break after the last row leaves one empty element when the text is split. It is
    // dropped so that the number of lines equals the number of rows.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

TEST_F(Xa4PreviewTest, BasePayFollowsTheGradeAndItsMultiplier) {
    auto s = open();
    // The name comes first here and in the tests below, since the screen does not accept every
    // control without one: the override box, for one, unticks itself.
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("保"));
    EXPECT_EQ(listCaption(1), QStringLiteral("月支薪額"));
    EXPECT_EQ(entries(list(1)), QStringList{QStringLiteral("一")});
    EXPECT_EQ(combo(QStringLiteral("區專"))->currentIndex(), -1) << "保 has no professional allowance category";
    pick(1, QStringLiteral("一"));
    EXPECT_EQ(text(QStringLiteral("月支")), QStringLiteral("一"));
    EXPECT_EQ(amount(QStringLiteral("月支額")), 25001);
    type(QStringLiteral("月支比"), QStringLiteral("0.5"));
    // Rounding half to even would give 12500, so the odd amount 25001 tells the two ways of
    // rounding apart.
    EXPECT_EQ(amount(QStringLiteral("月支額")), 12501) << "12500.5 rounded half away from zero";
    // 無 empties the grade and the amount.
    choose(QStringLiteral("區月"), QStringLiteral("無"));
    EXPECT_EQ(text(QStringLiteral("月支")), QString());
    EXPECT_EQ(amount(QStringLiteral("月支額")), 0);
}

TEST_F(Xa4PreviewTest, PoliceCategoryOffersItsPostsAndTheCeiling) {
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("警"));
    EXPECT_EQ(combo(QStringLiteral("區專"))->currentText(), QStringLiteral("警")) << "an empty professional category follows";
    EXPECT_EQ(listCaption(2), QStringLiteral("專業加給"));
    EXPECT_EQ(entries(list(2)), (QStringList{QStringLiteral("警員"), QStringLiteral("巡佐")}));
    EXPECT_EQ(combo(QStringLiteral("區主"))->currentIndex(), -1) << "only 軍 公 教 職 fill the supervisory category";
    EXPECT_EQ(listCaption(3), QString());
    pick(1, QStringLiteral("警一"));
    EXPECT_EQ(text(QStringLiteral("上限")), QStringLiteral("625")) << "a 警 grade raises a ceiling below 625";
    // A click on the ceiling offers the grades of the category once a pay class is chosen.
    click(QStringLiteral("上限"));
    // The caption is still that of the base pay grades, which shows that the click left list 1 as
    // it was.
    EXPECT_EQ(listCaption(1), QStringLiteral("月支薪額")) << "without a pay class nothing is offered";
    choose(QStringLiteral("支薪"), QStringLiteral("編制內人員"));
    click(QStringLiteral("上限"));
    EXPECT_EQ(listCaption(1), QStringLiteral("薪額上限"));
    // List 1 now serves the ceiling, so the same entry 警一 that was picked as a grade before goes
    // into 上限 and replaces the 625.
    pick(1, QStringLiteral("警一"));
    EXPECT_EQ(text(QStringLiteral("上限")), QStringLiteral("警一"));
    choose(QStringLiteral("區專"), QStringLiteral("警"));
    EXPECT_EQ(listCaption(2), QStringLiteral("專業加給"));
    pick(2, QStringLiteral("巡佐"));
    EXPECT_EQ(amount(QStringLiteral("專業額")), 21000);
    // Technical and danger allowances of the 警 posts.
    QComboBox* danger = combo(QStringLiteral("警勤"));
    // The danger allowance offers the same two posts as the professional list, 警員 and 巡佐.
    EXPECT_EQ(danger->count(), 2);
    choose(QStringLiteral("技術"), QStringLiteral("警員"));
    choose(QStringLiteral("警勤"), QStringLiteral("巡佐"));
    EXPECT_EQ(amount(QStringLiteral("技術額")), 2000);
    EXPECT_EQ(amount(QStringLiteral("警勤額")), 4000);
    // Entering clears the choice at once, but the amount is checked only after leave(), when the
    // empty choice has been taken over and the 4000 has gone back to 0.
    enter(QStringLiteral("警勤"));
    EXPECT_EQ(danger->currentIndex(), -1) << "entering the box empties it";
    leave();
    EXPECT_EQ(amount(QStringLiteral("警勤額")), 0);
}

// A professional pick sets the grade ceiling by the category and the post: for 公 by the
// post grade, which the shipped 公 post keys write after their series ("薦9").
TEST_F(Xa4PreviewTest, ProfessionalPicksSetTheGradeCeiling) {
    {
        // Adds posts of the categories 職 and 工 for the cases below. The block closes the exclusive
        // table before the screen opens.
        dbf::Table a2 = dbf::Table::open(root::table(QStringLiteral("dbf/a2")), dbf::OpenMode::Exclusive);
        for (const auto& [cat, post] : {std::pair{u"職", u"科員"}, {u"工", u"工友"}, {u"工", u"技工"}})
            a2.append({{QStringLiteral("區分"), QString::fromUtf16(cat)}, {QStringLiteral("職務"), QString::fromUtf16(post)},
                       {QStringLiteral("專業"), Decimal(1000)}});
    }
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    // The base pay category has to be 公 here, because a 公 post sets the ceiling only under that
    // category, as the end of the test shows.
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    // 薦8 and 薦9 stand on either side of the step from 630 to 710. 雇員 follows 簡14 so that a pick is
    // also seen to lower the ceiling from 710 to 630, not just to raise it.
    const struct {
        const char16_t* category;
        const char16_t* post;
        const char16_t* ceiling;
    } cases[] = {
        {u"公", u"委5", u"630"}, {u"公", u"薦8", u"630"}, {u"公", u"薦9", u"710"}, {u"公", u"簡14", u"710"},
        {u"公", u"雇員", u"630"}, {u"職", u"科員", u"475"}, {u"工", u"工友", u"150"}, {u"工", u"技工", u"170"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.post).toStdString());
        choose(QStringLiteral("區專"), QString::fromUtf16(c.category));
        pick(2, QString::fromUtf16(c.post));
        EXPECT_EQ(text(QStringLiteral("上限")), QString::fromUtf16(c.ceiling));
    }
    // A 公 post under another base-pay category leaves the ceiling as it is.
    choose(QStringLiteral("區月"), QStringLiteral("保"));
    choose(QStringLiteral("區專"), QStringLiteral("公"));
    pick(2, QStringLiteral("薦9"));
    // The last case had left 170 in the box. It is blank by now, and 薦9, which gave 710 under 公,
    // does not fill it.
    EXPECT_EQ(text(QStringLiteral("上限")), QString());
}

TEST_F(Xa4PreviewTest, InsuredAmountsOfTheLabourAndCivilCodes) {
    // Raw 90 with two decimals is 0.90. It is fixed here so that the expected bracket does not
    // depend on the shipped share; of the two codes tried, only 公保 uses it.
    setUnit({{QStringLiteral("健_比率"), Decimal::fromRaw(90, 2)}});
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("800"));
    // Fatal, because the insured amounts below are all worked out from this base pay.
    ASSERT_EQ(amount(QStringLiteral("月支額")), 61660);
    choose(QStringLiteral("保險"), QStringLiteral("勞保"));
    // 61660 unscaled: the first bracket of the shipped list that reaches it, and the labour ceiling.
    EXPECT_EQ(amount(QStringLiteral("健保額")), 63800);
    // Each insurance has its own limit: the health amount goes up to the next bracket above 61660,
    // while the labour amount stops at 45800.
    EXPECT_EQ(amount(QStringLiteral("保險額")), 45800);
    choose(QStringLiteral("保險"), QStringLiteral("公保"));
    // 61660 × 0.9 = 55494: the bracket 55400 is below it, so 57800.
    EXPECT_EQ(amount(QStringLiteral("健保額")), 57800);
    EXPECT_EQ(amount(QStringLiteral("保險額")), 61660) << "the grade's 公保";
}

TEST_F(Xa4PreviewTest, ATickedOverrideKeepsItsAmountsWhileTheGradeChanges) {
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("800"));
    choose(QStringLiteral("保險"), QStringLiteral("公保"));
    // Ticking the box opens the insured amount for typing and turns lists 1 and 3 over to the
    // insured amounts of the two insurances.
    click(QStringLiteral("保費設定"));
    ASSERT_TRUE(find<QCheckBox>(QStringLiteral("保費設定"))->isChecked());
    EXPECT_FALSE(box(QStringLiteral("保險額"))->isReadOnly());
    EXPECT_EQ(listCaption(1), QStringLiteral("公保保額"));
    EXPECT_EQ(entries(list(1)).first(), QStringLiteral("63570")) << "highest first: the top teacher point";
    EXPECT_FALSE(entries(list(1)).contains(QStringLiteral("43000"))) << "not the military amounts";
    EXPECT_EQ(listCaption(3), QStringLiteral("健保保額"));
    EXPECT_EQ(entries(list(3)).first(), QStringLiteral("28590")) << "lowest first";
    pick(1, QStringLiteral("58480"));
    pick(3, QStringLiteral("60800"));
    // Choosing the category again gives list 1 back to the grades; until then a pick from it would
    // go to the insured amount.
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("790"));
    EXPECT_EQ(amount(QStringLiteral("月支額")), 58480);
    EXPECT_EQ(amount(QStringLiteral("保險額")), 58480);
    EXPECT_EQ(amount(QStringLiteral("健保額")), 60800);
    // The base pay of grade 790 equals the insured amount picked above, 58480, so that step alone
    // cannot tell a kept amount from a new one. Grade 800 would bring 61660, and the box must
    // still show 58480.
    pick(1, QStringLiteral("800"));
    EXPECT_EQ(amount(QStringLiteral("保險額")), 58480) << "the preview changes neither amount";
    // Unticking returns both amounts to the preview.
    click(QStringLiteral("保費設定"));
    // The amount is worked out again from grade 800, which is still chosen, and the box is closed
    // to typing once more.
    EXPECT_EQ(amount(QStringLiteral("保險額")), 61660);
    EXPECT_TRUE(box(QStringLiteral("保險額"))->isReadOnly());
}

TEST_F(Xa4PreviewTest, AStoredMilitaryCodeOffersTheMilitaryInsuredAmounts) {
    // Seeded before open() as a stored record, so that typing the name below loads this person
    // together with the code 軍保.
    seed({{{QStringLiteral("姓名"), QStringLiteral("軍人")}, {QStringLiteral("保險"), QStringLiteral("軍保")}}});
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("軍人"));
    EXPECT_EQ(combo(QStringLiteral("保險"))->currentText(), QStringLiteral("軍保")) << "an earlier release's code stays";
    click(QStringLiteral("保費設定"));
    EXPECT_EQ(listCaption(1), QStringLiteral("軍保保額"));
    // The list follows the insurance code: 軍保 offers its single amount 43000, the one that is left
    // out of the list for 公保.
    EXPECT_EQ(entries(list(1)), QStringList{QStringLiteral("43000")});
    pick(1, QStringLiteral("43000"));
    EXPECT_EQ(amount(QStringLiteral("保險額")), 43000);
}

TEST_F(Xa4PreviewTest, TheOverrideBoxUnticksItselfWithoutAName) {
    auto s = open();
    // No name has been typed, so the screen takes the tick back within the same click.
    click(QStringLiteral("保費設定"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("保費設定"))->isChecked());
}

TEST_F(Xa4PreviewTest, SeniorityOfTheRegionalAllowanceIsCountedToToday) {
    // Both fields belong to the first level chosen below: 3000 is the allowance itself and raw 10
    // with two decimals is the cap of 0.10 on the addition for seniority.
    setUnit({{QStringLiteral("地"), Decimal(3000)}, {QStringLiteral("地上"), Decimal::fromRaw(10, 2)}});
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("地加級別"), QStringLiteral("第一級"));
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("800"));
    EXPECT_EQ(amount(QStringLiteral("地域加給")), 3000) << "no date of joining";
    // Each full period of 365 days adds 2 % of the base pay 61660 to the 3000. One period makes
    // 1233.2, shown as 1233; six would make 12 %, and the cap of 10 % holds the addition at 6166.
    // The first two dates lie one day apart, on either side of the first full period.
    const struct {
        const char16_t* joined;
        const char16_t* shown;
        int64_t regional;
    } cases[] = {
        {u"113/03/11", u"113/03/11", 3000},        // 364 days before 114/03/10
        {u"113/03/10", u"113/03/10", 3000 + 1233}, // 365 days: 2 % of 61660
        {u"1080310", u"108/03/10", 3000 + 6166},   // six periods, held at the cap 0.1
    };
    for (const auto& c : cases) {
        type(QStringLiteral("日"), QString::fromUtf16(c.joined));
        // The date may be typed without strokes; on leaving, 1080310 is rewritten as 108/03/10.
        EXPECT_EQ(text(QStringLiteral("日")), QString::fromUtf16(c.shown));
        type(QStringLiteral("月支比"), QStringLiteral("1")); // the date takes effect at the next preview
        EXPECT_EQ(amount(QStringLiteral("地域加給")), c.regional) << QString::fromUtf16(c.joined).toStdString();
    }
    // Created just before the refused date, so that the one message counted below can come from
    // nothing else.
    prompt::Script script;
    type(QStringLiteral("日"), QStringLiteral("113/02/30"));
    ASSERT_EQ(script.asked.size(), 1) << "a date that does not exist is refused";
    // The box falls back to the last accepted date, the one from the third case, and does not stay
    // empty or keep the wrong text.
    EXPECT_EQ(text(QStringLiteral("日")), QStringLiteral("108/03/10"));
}

TEST_F(Xa4PreviewTest, TheExtraPensionContributionIsCapped) {
    auto s = open();
    prompt::Script script;
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("800"));
    choose(QStringLiteral("保險"), QStringLiteral("公保(年金)"));
    EXPECT_TRUE(box(QStringLiteral("私退撫自付"))->isVisible()) << "an annuity code shows the box";
    find<QCheckBox>(QStringLiteral("新制退撫"))->click();
    EXPECT_TRUE(box(QStringLiteral("私退撫自付"))->isVisible());
    // 61660 × 2 × 0.15 = 18498; × 0.35 = 6474.3 → 6474 (the shipped multiple, rate and share).
    type(QStringLiteral("私退撫自付"), QStringLiteral("7000"));
    // The amount above the limit is reported once and replaced by the limit, so the box ends at
    // 6474 and not at the 7000 typed or at its earlier value.
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, QStringLiteral("退撫自付提撥金額超過上限，上限金額為6474元"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(amount(QStringLiteral("私退撫自付")), 6474);
    type(QStringLiteral("私退撫自付"), QStringLiteral("6474"));
    EXPECT_EQ(script.asked.size(), 1) << "the limit itself passes";
    // The second click unticks the box. It hides the contribution although the annuity code is
    // still chosen, and sets the amount to 0 so that no hidden contribution remains.
    find<QCheckBox>(QStringLiteral("新制退撫"))->click();
    EXPECT_FALSE(box(QStringLiteral("私退撫自付"))->isVisible());
    EXPECT_EQ(amount(QStringLiteral("私退撫自付")), 0);
}

TEST_F(Xa4PreviewTest, LabourPensionNewSystemStartsFromTheInsuredAmount) {
    auto s = open();
    type(QStringLiteral("姓名"), QStringLiteral("甲"));
    choose(QStringLiteral("區月"), QStringLiteral("公"));
    pick(1, QStringLiteral("800"));
    choose(QStringLiteral("保險"), QStringLiteral("勞保"));
    EXPECT_FALSE(box(QStringLiteral("勞退比"))->isVisible());
    find<QAbstractButton>(QStringLiteral("勞退_1"))->click();
    EXPECT_TRUE(box(QStringLiteral("勞退比"))->isVisible());
    // Compared as a number, so the count of decimals shown does not matter.
    EXPECT_EQ(text(QStringLiteral("勞退比")).toDouble(), 0.06);
    // The starting amount is the capped labour insurance amount, not the base pay of 61660. List 1
    // then offers other monthly wages, and a pick replaces it.
    EXPECT_EQ(amount(QStringLiteral("勞退額")), 45800);
    EXPECT_EQ(listCaption(1), QStringLiteral("月提工資"));
    pick(1, QStringLiteral("30300"));
    EXPECT_EQ(amount(QStringLiteral("勞退額")), 30300);
    find<QAbstractButton>(QStringLiteral("勞退_2"))->click();
    EXPECT_FALSE(box(QStringLiteral("勞退比"))->isVisible());
    // Leaving the new system hides the rate and also clears it.
    EXPECT_EQ(text(QStringLiteral("勞退比")).toDouble(), 0.0);
}

TEST_F(Xa4PreviewTest, ExportHoldsTheBrowsedRecordsInBrowseOrder) {
    ASSERT_TRUE(test::have(QStringLiteral("soffice")));
    const QStringList names = {QStringLiteral("張三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("陳六")};
    QList<QList<std::pair<QString, dbf::Value>>> people;
    for (const QString& n : names) people << person(n);
    // The records are numbered in the order of names, which the check of the column no relies on
    // further down.
    seed(people);
    prompt::Script script;
    launcher::Recorder launches;
    auto s = open();
    // Sorting by name before the export makes the browse order differ from the stored order, so
    // the workbook must follow the former.
    click(QStringLiteral("姓名排序"));
    click(QStringLiteral("匯出"));
    const QString path = root::file(QStringLiteral("基本資料.xls"));
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(script.asked.size(), 1) << "no spreadsheet program named";
    EXPECT_EQ(script.asked[0].text, QStringLiteral("「個人基本資料」檔案產出於 ") + QDir::toNativeSeparators(path) + QStringLiteral("!!"));
    EXPECT_EQ(script.asked[0].icon, prompt::Icon::Information);
    // With no program named in the unit record, the export ends with the message alone and starts
    // nothing.
    EXPECT_TRUE(launches.launches.isEmpty());

    QStringList sorted = names;
    // The expected order is that of the Big5 codes; a plain QString comparison would sort by
    // Unicode and could give another order.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return big5::compare(a, b) < 0; });
    const QStringList lines = readWithLibreOffice(path);
    // One heading line and the four people.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    // Splitting at each comma works only while no cell contains one, which holds for these seeded
    // people. The columns are then found by their heading, so the test does not depend on their
    // position.
    const QStringList heading = lines[0].split(u',');
    EXPECT_EQ(heading.size(), 70);
    const int name = int(heading.indexOf(QStringLiteral("姓名")));
    const int no = int(heading.indexOf(QStringLiteral("no")));
    ASSERT_GE(name, 0);
    ASSERT_GE(no, 0);
    for (int i = 0; i < 4; ++i) {
        const QStringList cells = lines[i + 1].split(u',');
        EXPECT_EQ(cells[name], sorted[i]);
        // The number comes from the position in the seeding order, padded to five digits: 李四 was
        // seeded second and must carry 00002 wherever the sorting puts the row. This shows that a
        // row is moved as a whole.
        EXPECT_EQ(cells[no], QStringLiteral("%1").arg(names.indexOf(sorted[i]) + 1, 5, 10, QLatin1Char('0')));
    }

    // With the spreadsheet program of the unit record in place, it opens the file instead.
    QTemporaryDir programs;
    const QString excel = programs.filePath(QStringLiteral("excel"));
    {
        QFile f(excel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is empty but marked executable, so that it can pass for an installed program.
        // It is not run, because the recorder takes the start.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The screen has to let go of its tables first, since setUnit() opens the unit record
    // exclusively.
    s->release();
    setUnit({{QStringLiteral("excel"), excel}});
    // Drops the message of the first export, so that the check below speaks for the second one
    // alone.
    script.asked.clear();
    auto again = open();
    click(QStringLiteral("匯出"));
    EXPECT_TRUE(script.asked.isEmpty());
    ASSERT_EQ(launches.launches.size(), 1);
    EXPECT_EQ(launches.launches[0].program, excel);
    EXPECT_EQ(launches.launches[0].arguments, QStringList{path});
}

TEST_F(Xa4PreviewTest, PictureOfTheScreenWithAPersonLoaded) {
    // The record holds the grade, the post and their multipliers but no base or professional
    // amount, so the amounts checked below have to be worked out when the person is loaded.
    seed({{{QStringLiteral("姓名"), QStringLiteral("王大明")},
           {QStringLiteral("身分證"), QStringLiteral("A123456789")},
           {QStringLiteral("單位"), QStringLiteral("人事室")},
           {QStringLiteral("職稱"), QStringLiteral("科員")},
           {QStringLiteral("職等"), QStringLiteral("委任第五職等")},
           {QStringLiteral("支薪"), QStringLiteral("1")},
           {QStringLiteral("日"), QDate(2015, 8, 1)},
           {QStringLiteral("縣市"), QStringLiteral("臺北市")},
           {QStringLiteral("鄉鎮"), QStringLiteral("中正區")},
           {QStringLiteral("郵號"), QStringLiteral("100")},
           {QStringLiteral("地址"), QStringLiteral("重慶南路一段一二二號")},
           {QStringLiteral("區月"), QStringLiteral("公")},
           {QStringLiteral("月支"), QStringLiteral("590")},
           {QStringLiteral("月支比"), Decimal(1)},
           {QStringLiteral("區專"), QStringLiteral("公")},
           {QStringLiteral("專業"), QStringLiteral("委5")},
           {QStringLiteral("專業比"), Decimal(1)},
           {QStringLiteral("主管比"), Decimal(1)},
           {QStringLiteral("上限"), QStringLiteral("630")},
           {QStringLiteral("保險"), QStringLiteral("公保")},
           {QStringLiteral("保比"), Decimal(1)},
           {QStringLiteral("健保口"), Decimal(2)},
           {QStringLiteral("眷1"), QStringLiteral("王小明")},
           {QStringLiteral("身1"), QStringLiteral("A223456788")},
           {QStringLiteral("扣方"), Decimal(1)},
           {QStringLiteral("勞退"), Decimal(3)},
           {QStringLiteral("行庫"), QStringLiteral("臺灣銀行")},
           {QStringLiteral("帳號"), QStringLiteral("012345678901")}}});
    auto s = open();
    // List 1 offers the surnames and list 2 the people under the one picked, so the two picks have
    // to come in this order to load the record.
    pick(1, QStringLiteral("王"));
    pick(2, QStringLiteral("王大明"));
    ASSERT_EQ(s->currentNumber(), QStringLiteral("00001"));
    EXPECT_EQ(amount(QStringLiteral("月支額")), 43620);
    EXPECT_EQ(amount(QStringLiteral("專業額")), 22060);
    EXPECT_EQ(combo(QStringLiteral("支薪"))->currentText(), QStringLiteral("編制內人員"));
    // The stored year 2015 is shown as 104, counted from 1911.
    EXPECT_EQ(text(QStringLiteral("日")), QStringLiteral("104/08/01"));
    // The checks come before the picture, and the fatal one on the number keeps an empty screen
    // from being saved as the picture of a loaded person.
    const QString file = test::screensDir() + QStringLiteral("/xa4_person.png");
    EXPECT_TRUE(s->grab().save(file)) << file.toStdString();
}

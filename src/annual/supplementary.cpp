/*
 * Works out a pay month's supplementary premium data from the salary tables and writes it as CSV
 * files, a fixed-width upload file and a spreadsheet. computeSupplementary comes first: it fills a
 * SupplementaryMonth with the persons and their insurance group, the item totals and the premium
 * lines, and the writers take that result as input. employerPremium needs only item rows, insured
 * amounts and a rate, so it can run again after an amount changes. The writers look up personal
 * data in b1 again, and breakdownRows also collects the item amounts afresh through amountsOf.
 */
#include "annual/supplementary.h"
#include "annual/gathering.h"
#include "annual/statements.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/table.h"
#include "platform/xls/workbook.h"
#include <QDir>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }
// These marks are compared with the start of the 保險 code in b1 and stored as the group in 保 of the
// person list.
const QString kPublic = QStringLiteral("公");
const QString kLabour = QStringLiteral("勞");
constexpr int kItemAmountWidth = 12;

QString scratch(const QString& name) {
    QDir().mkpath(root::file(QStringLiteral("sql")));
    return root::table(QStringLiteral("sql/") + name);
}

// One amount of an item per row of the month, with the row's staff number.
struct Amount {
    // Trimmed, so it compares directly with other trimmed staff numbers. A person with several
    // rows yields several Amounts, which the callers add up.
    QString no;
    Decimal value;
};

// Each item has its own table, month test and amount column. A name without a branch here gives an
// empty list, so an item added to supplementaryItems needs a branch as well or it shows as zero.
QList<Amount> amountsOf(const QString& item, const QString& key) {
    QList<Amount> out;
    const auto take = [&](QStringView table, const std::function<bool(const RowSet&, int)>& inMonth,
                          const std::function<Decimal(const RowSet&, int)>& amount) {
        const RowSet s = loadIfThere(table);
        for (int r = 0; r < s.size(); ++r)
            if (inMonth(s, r)) out.append({s.trimmed(r, u"no"), amount(s, r)});
    };
    const auto monthly = [&](const RowSet& s, int r) { return s.trimmed(r, u"年月") == key; };
    // The lambda keeps just the pointer, which stays valid because the callers pass string
    // literals.
    const auto field = [](const char* f) {
        return [f](const RowSet& s, int r) { return s.number(r, QString::fromUtf8(f)); };
    };
    // Two branches differ from the plain month test: b3 counts only rows of format 50, and c4
    // holds the year apart, so 113 in 年 and 01 in 年月 are joined to match key 11301. c6 serves two
    // items through different columns.
    if (item == u"固定薪資") take(u"b4", monthly, field("所得"));
    else if (item == u"非固應發")
        take(u"b3", [&](const RowSet& s, int r) { return monthly(s, r) && s.trimmed(r, u"格式") == u"50"; }, field("應稅"));
    else if (item == u"小時加班") take(u"c3", monthly, field("應稅"));
    else if (item == u"未休假補助") take(u"c5", monthly, field("應稅"));
    else if (item == u"教育補助") take(u"c7", monthly, field("應稅"));
    else if (item == u"年終獎金")
        take(u"c4", [&](const RowSet& s, int r) { return s.trimmed(r, u"年") + s.trimmed(r, u"年月") == key; }, field("應稅"));
    else if (item == u"考績獎金") take(u"c6", monthly, field("應稅_金"));
    else if (item == u"晉級差額") take(u"c6", monthly, field("應稅_晉"));
    return out;
}

// Callers hand over finished bytes, so an Error raised while lines are being built comes before
// the target is touched. QSaveFile replaces the earlier file only on commit.
void saveBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Error(QStringLiteral("無法寫入檔案「%1」：%2").arg(QDir::toNativeSeparators(path), out.errorString()));
}

QString folderOr(const QString& folder) { return trim(folder).isEmpty() ? root::path() : trim(folder); }

// A comma-separated line: a value with a comma, a quote or a line break stands in quotes,
// a quote inside doubled.
QByteArray csvLine(const QStringList& values, const QString& what) {
    // The value 5"A, for example, is written as "5""A", and a value without special characters
    // stays bare.
    QStringList cells;
    for (const QString& v : values) {
        if (v.contains(u',') || v.contains(u'"') || v.contains(u'\n') || v.contains(u'\r'))
            cells << u'"' + QString(v).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        else
            cells << v;
    }
    return big5::encodeOrThrow(cells.join(u','), what) + "\r\n";
}

// Indexes from find belong to this object's own b1 and must not be used with another row set.
// Filling the hash backwards makes the first row of a repeated number the one found. An unknown
// number gives -1, which has to be tested before a row is read.
struct StaffInfo {
    RowSet b1;
    QHash<QString, int> byNo;
    StaffInfo() : b1(loadIfThere(u"b1")) {
        for (int r = b1.size() - 1; r >= 0; --r) byNo.insert(b1.trimmed(r, u"no"), r);
    }
    int find(const QString& no) const { return byNo.value(trim(no), -1); }
};

QString unitText(const char* field) {
    const RowSet a1 = loadIfThere(u"a1");
    return a1.isEmpty() ? QString() : trim(a1.text(0, QString::fromUtf8(field)));
}

} // namespace

// These names serve as 項 values in the item rows, as branch names in amountsOf and as column names
// in breakdownRows, so a changed spelling has to be changed in amountsOf too. Their order is the
// order of the item rows and of the columns. The longest, 未休假補助, takes ten bytes in Big5, the
// width given to 項.
QStringList supplementaryItems() {
    return {QStringLiteral("固定薪資"), QStringLiteral("非固應發"), QStringLiteral("小時加班"), QStringLiteral("未休假補助"),
            QStringLiteral("教育補助"), QStringLiteral("年終獎金"), QStringLiteral("考績獎金"), QStringLiteral("晉級差額")};
}

// The QMap drops repeated years and returns the rest in ascending order. A 年月 of 11305 gives 113,
// while 10112 gives 101 and falls below the lower bound.
QStringList supplementaryYears() {
    QMap<int, QString> years;
    const RowSet b4 = loadIfThere(u"b4");
    for (int r = 0; r < b4.size(); ++r) {
        const QString key = b4.text(r, u"年月");
        if (!key.startsWith(u'1')) continue;
        bool ok = false;
        const int y = key.left(3).toInt(&ok);
        if (ok && y >= 102) years.insert(y, key.left(3));
    }
    return years.values();
}

// The order of the parts matters: the person list settles each number's group, and the item split
// then reads that group. The premium lines are independent of both and come from the premium
// columns of b4, b3 and c4. The key joins year and month as text, so the month needs its leading
// zero: 113 and 5 would give 1135, which does not match 11305.
SupplementaryMonth computeSupplementary(const QString& year, const QString& month, bool combined) {
    SupplementaryMonth m;
    m.year = trim(year);
    m.month = trim(month);
    m.key = m.year + m.month;
    m.combined = combined;
    const StaffInfo staff;
    const RowSet b4 = loadIfThere(u"b4");

    // The persons and their insurance group.
    m.persons = RowSet({FieldDef::text(QStringLiteral("no"), 5), data::schema(u"b4").field(u"健額"),
                        FieldDef::text(QStringLiteral("保"), 2)});
    // Holds the trimmed numbers already placed, which the passes below skip. The first pass that
    // takes a person therefore decides the group, and only the first matching b4 row supplies the
    // insured amount.
    QSet<QString> listed;
    const auto add = [&](const QString& no, const Decimal& insured, const QString& group) {
        m.persons.append({no, insured, group});
        listed.insert(trim(no));
    };
    const auto codeOf = [&](const QString& no) {
        const int s = staff.find(no);
        return s < 0 ? QString() : staff.b1.trimmed(s, u"保險");
    };
    const auto insuredRows = [&](const std::function<bool(const QString& no)>& keep, const QString& group) {
        for (int r = 0; r < b4.size(); ++r)
            if (b4.trimmed(r, u"年月") == m.key && b4.number(r, u"健額") > Decimal(0) && !listed.contains(b4.trimmed(r, u"no")) &&
                keep(b4.trimmed(r, u"no")))
                add(b4.trimmed(r, u"no"), b4.number(r, u"健額"), group);
    };
    if (combined) {
        // Combined, everyone goes under 公: first the insured b4 rows whose number is in b1, then
        // the remaining staff with a 保險 code, at an insured amount of zero.
        insuredRows([&](const QString& no) { return staff.find(no) >= 0; }, kPublic);
        for (int r = 0; r < staff.b1.size(); ++r)
            if (!listed.contains(staff.b1.trimmed(r, u"no")) && !staff.b1.trimmed(r, u"保險").isEmpty())
                add(staff.b1.trimmed(r, u"no"), Decimal(), kPublic);
    } else {
        // Insured 公 persons come first, then insured 勞 persons, then remaining staff with a code
        // under its first character, and last anyone else with a b4 row of the month under a blank
        // group. The last two passes enter zero, so a person insured under another code adds
        // nothing to either insured total.
        insuredRows([&](const QString& no) { return codeOf(no).startsWith(kPublic); }, kPublic);
        insuredRows([&](const QString& no) { return codeOf(no).startsWith(kLabour); }, kLabour);
        for (int r = 0; r < staff.b1.size(); ++r)
            if (!listed.contains(staff.b1.trimmed(r, u"no")) && !staff.b1.trimmed(r, u"保險").isEmpty())
                add(staff.b1.trimmed(r, u"no"), Decimal(), staff.b1.trimmed(r, u"保險").left(1));
        for (int r = 0; r < b4.size(); ++r)
            if (b4.trimmed(r, u"年月") == m.key && !listed.contains(b4.trimmed(r, u"no"))) add(b4.trimmed(r, u"no"), Decimal(), QString());
    }
    QHash<QString, QString> groupOf;
    for (int i = 0; i < m.persons.size(); ++i) {
        const QString g = m.persons.trimmed(i, u"保");
        if (g == kPublic) m.insuredPublic += m.persons.number(i, u"健額");
        if (g == kLabour) m.insuredLabour += m.persons.number(i, u"健額");
        if (!groupOf.contains(m.persons.trimmed(i, u"no"))) groupOf.insert(m.persons.trimmed(i, u"no"), g);
    }

    // The items.
    QList<FieldDef> itemFields{FieldDef::text(QStringLiteral("項"), 10), FieldDef::number(QStringLiteral("公"), kItemAmountWidth),
                               FieldDef::number(QStringLiteral("勞"), kItemAmountWidth)};
    if (combined) itemFields << FieldDef::number(QStringLiteral("軍"), kItemAmountWidth);
    m.items = RowSet(itemFields);
    for (const QString& item : supplementaryItems()) {
        Decimal all, labour, known;
        for (const Amount& a : amountsOf(item, m.key)) {
            all += a.value;
            if (staff.find(a.no) >= 0) known += a.value;
            if (groupOf.value(a.no) == kLabour) labour += a.value;
        }
        // With separate groups, 公 takes whatever was not paid to a 勞 person, including amounts of
        // people with another group or none: 100,000 in all with 30,000 to 勞 leaves 70,000.
        // Combined, 公 takes what was paid to numbers found in b1, and the other columns stay zero.
        QList<Value> row{item, combined ? known : all - labour, combined ? Decimal() : labour};
        if (combined) row << Decimal();
        m.items.append(row);
    }

    // The persons' premiums.
    m.list = RowSet({FieldDef::text(QStringLiteral("no"), 5), FieldDef::number(QStringLiteral("補保"), 5),
                     FieldDef::text(QStringLiteral("項"), 20), FieldDef::number(QStringLiteral("應稅"), 10),
                     FieldDef::text(QStringLiteral("格式"), 2), data::schema(u"b1").field(u"姓名")});
    // A line holds number, premium, item, amount and format, and the name follows as the sixth
    // value once the person is found. This has to match the fields of m.list, and the loops below
    // reach the number as l[0] and the format as l[4].
    QList<QList<Value>> lines;
    for (int r = 0; r < b4.size(); ++r)
        if (b4.trimmed(r, u"年月") == m.key && b4.number(r, u"補充保費") > Decimal(0))
            lines.append({b4.text(r, u"no"), b4.number(r, u"補充保費"), QStringLiteral("固定薪資"), b4.number(r, u"所得"), QString()});
    const RowSet b3 = loadIfThere(u"b3");
    for (int r = 0; r < b3.size(); ++r)
        if (b3.trimmed(r, u"年月") == m.key && b3.number(r, u"補保") > Decimal(0))
            lines.append({b3.text(r, u"no"), b3.number(r, u"補保"), b3.value(r, u"項"), b3.number(r, u"應稅"), b3.trimmed(r, u"格式")});
    // Fixed pay comes in without a format and a b3 row may lack one; both become 50 here. The c4
    // lines are added after this loop and carry 50 already.
    for (auto& l : lines)
        if (trim(dbf::asText(l[4])).isEmpty()) l[4] = QStringLiteral("50");
    const RowSet c4 = loadIfThere(u"c4");
    for (int r = 0; r < c4.size(); ++r)
        if (c4.trimmed(r, u"年") + c4.trimmed(r, u"年月") == m.key && c4.number(r, u"補保") > Decimal(0))
            lines.append({c4.text(r, u"no"), c4.number(r, u"補保"), QStringLiteral("年終獎金"), c4.number(r, u"應稅"), QStringLiteral("50")});
    for (auto& l : lines) {
        const int s = staff.find(dbf::asText(l[0]));
        // Lines whose number is not in b1 are left out, so each row of m.list has a staff record
        // behind it.
        if (s < 0) continue;
        l << staff.b1.value(s, u"姓名");
        m.list.append(l);
    }
    // writePayeeCsv, the summed form of writePremiumCsv and writeUploadFile go through the list in
    // this name order.
    m.list.sortBy({{QStringLiteral("姓名")}});

    // The tables under sql repeat what the result carries; the item rows go out under two names.
    m.persons.writeTo(scratch(QStringLiteral("xx1")));
    m.items.writeTo(scratch(QStringLiteral("補單")));
    m.items.writeTo(scratch(QStringLiteral("x4")));
    m.list.writeTo(scratch(QStringLiteral("補保明")));
    return m;
}

// Adds up the 公 and 勞 columns and treats each group alone: salary less insured amount, times the
// rate, rounded to a whole amount with halves away from zero. A salary of 1,000,000 with 800,000
// insured and a rate of 0.02 gives 4,000. No table is read, so changed item rows take effect by
// calling this again.
EmployerPremium employerPremium(const RowSet& items, const Decimal& insuredPublic, const Decimal& insuredLabour,
                                const Decimal& rate) {
    EmployerPremium p;
    p.salaryPublic = items.sum(u"公");
    p.salaryLabour = items.sum(u"勞");
    const auto premium = [&](const Decimal& salary, const Decimal& insured) {
        const Decimal v = ((salary - insured) * rate).roundHalfAway(0);
        // Salary below the insured amount gives zero, and the shortfall does not lower the other
        // group's premium: 700,000 against 800,000 at 0.02 comes out as 0, not -2,000.
        return v.isNegative() ? Decimal() : v;
    };
    p.premiumPublic = premium(p.salaryPublic, insuredPublic);
    p.premiumLabour = premium(p.salaryLabour, insuredLabour);
    return p;
}

// Whatever is not 50 falls into 65, a blank included, which is why computeSupplementary fills in
// missing formats.
QString premiumCategory(const QString& format) { return trim(format) == u"50" ? QStringLiteral("63") : QStringLiteral("65"); }

// Gives the last day of the month, with the year counted from 1911: 113 and 02 mean February 2024,
// a leap year, hence 1130229. A month that is not a number reads as 0 and is clamped to January.
QString paymentDate(const QString& year, const QString& month) {
    const int y = trim(year).toInt(), mo = trim(month).toInt();
    const QDate first(y + 1911, std::clamp(mo, 1, 12), 1);
    return QStringLiteral("%1%2%3").arg(y, 3, 10, QChar(u'0')).arg(first.month(), 2, 10, QChar(u'0')).arg(first.daysInMonth(), 2, 10, QChar(u'0'));
}

// The same seven-digit form for a given day: 5 March 2024 gives 1130305.
QString rocDate7(const QDate& d) {
    return QStringLiteral("%1%2%3").arg(d.year() - 1911, 3, 10, QChar(u'0')).arg(d.month(), 2, 10, QChar(u'0')).arg(d.day(), 2, 10, QChar(u'0'));
}

// Lists the persons of the premium list, not the whole staff, with their data taken from b1.
QString writePayeeCsv(const SupplementaryMonth& m, const QString& folder) {
    const StaffInfo staff;
    const QString path = QDir(folderOr(folder)).filePath(QStringLiteral("所得人基本資料.csv"));
    const QString what = QStringLiteral("所得人基本資料.csv");
    QByteArray bytes = csvLine({QStringLiteral("統一編號"), QStringLiteral("所得人身分證號"), QStringLiteral("所得人姓名"),
                                QStringLiteral("所得人地址")},
                               what);
    const QString unit = unitText("統一編號");
    QSet<QString> seen;
    for (int i = 0; i < m.list.size(); ++i) {
        const int s = staff.find(m.list.text(i, u"no"));
        if (s < 0) continue;
        const QStringList line{unit, staff.b1.trimmed(s, u"身分證"), staff.b1.trimmed(s, u"姓名"),
                               staff.b1.trimmed(s, u"郵號") + staff.b1.trimmed(s, u"縣市") + staff.b1.trimmed(s, u"鄉鎮") +
                                   staff.b1.trimmed(s, u"地址")};
        // The whole line is the duplicate test, so a person with three premium lines appears once,
        // while two staff records of one person with different addresses both stay. Joining on
        // 0x1F keeps commas inside a value from making different lines look alike.
        if (seen.contains(line.join(QChar(0x1F)))) continue;
        seen.insert(line.join(QChar(0x1F)));
        bytes += csvLine(line, what);
    }
    saveBytes(path, bytes);
    return path;
}

// With perRow each premium line stays on its own. Otherwise lines with the same ID and category
// are added up: 20,000 and 5,000 in category 63 become one line of 25,000 at the place of the
// first. Rounding follows the adding, when the line is written.
QString writePremiumCsv(const SupplementaryMonth& m, bool perRow, const QString& folder) {
    const StaffInfo staff;
    const QString path = QDir(folderOr(folder)).filePath(QStringLiteral("扣繳補充保險費.csv"));
    const QString what = QStringLiteral("扣繳補充保險費.csv");
    QByteArray bytes = csvLine({QStringLiteral("投保單位代號"), QStringLiteral("統一編號"), QStringLiteral("所得人身分證號"),
                                QStringLiteral("姓名"), QStringLiteral("所得給付日期"), QStringLiteral("類別"),
                                QStringLiteral("所得給付金額")},
                               what);
    const QString unit = unitText("統一編號"), date = paymentDate(m.year, m.month);
    struct Line {
        QString id, name, category;
        Decimal amount;
    };
    QList<Line> lines;
    // Maps ID and category to an index in lines rather than a pointer, because appending may move
    // the elements.
    QHash<QString, int> summed;
    for (int i = 0; i < m.list.size(); ++i) {
        const int s = staff.find(m.list.text(i, u"no"));
        if (s < 0) continue;
        Line l{staff.b1.trimmed(s, u"身分證"), staff.b1.trimmed(s, u"姓名"), premiumCategory(m.list.text(i, u"格式")),
               m.list.number(i, u"應稅")};
        if (!perRow) {
            const QString k = l.id + u'|' + l.category;
            if (const auto it = summed.constFind(k); it != summed.cend()) {
                lines[*it].amount += l.amount;
                continue;
            }
            summed.insert(k, int(lines.size()));
        }
        lines.append(l);
    }
    if (perRow) // by name, then category; the list is already by name
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            if (int c = big5::compare(a.name, b.name)) return c < 0;
            return a.category < b.category;
        });
    for (const Line& l : lines)
        bytes += csvLine({QStringLiteral("  "), unit, l.id, l.name, date, l.category, l.amount.roundHalfAway(0).toString()}, what);
    saveBytes(path, bytes);
    return path;
}

// Writes a type 1 record, the type 2 details and a closing type 3 record with count and sums for
// each category that has lines. The field widths of each type add up to 200, so a changed width
// has to be balanced in the blank filler. commit is reached only after the amounts have passed
// their checks.
QString writeUploadFile(const SupplementaryMonth& m, const QDate& today, const QString& folder) {
    const QString unit = unitText("統一編號");
    // The business number names the file and stands in every record: eight ASCII digits.
    if (unit.size() != 8 || !std::all_of(unit.begin(), unit.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        throw Error(QStringLiteral("單位基本資料的「統一編號」須為 8 位數字（目前為「%1」），無法產出補充保費申報媒體文字檔。").arg(unit));
    const QString now = rocDate7(today), date = paymentDate(m.year, m.month);
    // Business number 12345678 on 5 March 2024 gives DPR123456781130305001.txt.
    const QString path = QDir(folderOr(folder)).filePath(QStringLiteral("DPR") + unit + now + QStringLiteral("001.txt"));
    const StaffInfo staff;
    textfile::Writer out(path);
    using textfile::Align;
    // Fills the number with zeros to its width. A negative amount is refused before conversion,
    // and the Error of numberField is replaced by one that names the person, the field and its
    // width.
    const auto number = [&](const Decimal& v, int width, const QString& person, const char* field) {
        if (v.isNegative())
            throw Error(QStringLiteral("%1的「%2」為負數（%3），無法產出補充保費申報媒體文字檔。").arg(person, QString::fromUtf8(field), v.toString()));
        try {
            return textfile::numberField(v.roundedInt(), width, textfile::Fill::Zeros, out.what());
        } catch (const Error&) {
            throw Error(QStringLiteral("%1的「%2」（%3）超過申報檔欄位的 %4 位，無法產出補充保費申報媒體文字檔。")
                            .arg(person, QString::fromUtf8(field), v.toString())
                            .arg(width));
        }
    };
    for (const QString& category : {QStringLiteral("63"), QStringLiteral("65")}) {
        QList<int> rows;
        Decimal taxable, premium;
        for (int i = 0; i < m.list.size(); ++i)
            if (premiumCategory(m.list.text(i, u"格式")) == category) {
                rows << i;
                taxable += m.list.number(i, u"應稅");
                premium += m.list.number(i, u"補保");
            }
        // A category without lines gets no records, not even the opening one.
        if (rows.isEmpty()) continue;
        out.raw("1").text(unit, 8).text(category, 2).text(m.key, 5).text(m.key, 5).text(now, 7).text(QString(), 8)
            .text(QString(), 30).text(unitText("校名"), 50).text(QString(), 84).endLine();
        int seq = 0;
        for (int i : rows) {
            // Numbering starts again in each category: the first two lines of 63 are 630000001 and
            // 630000002. The text stands in the record twice, in fields of 9 and 30.
            const QString line = category + QStringLiteral("%1").arg(++seq, 7, 10, QChar(u'0'));
            const int s = staff.find(m.list.text(i, u"no"));
            const QString person = m.list.trimmed(i, u"姓名");
            out.raw("2").text(unit, 8).text(category, 2).text(line, 9).raw("R").text(date, 7)
                .text(s < 0 ? QString() : staff.b1.trimmed(s, u"身分證"), 10).text(line, 30)
                .raw(number(m.list.number(i, u"應稅"), 14, person, "應稅")).raw(number(m.list.number(i, u"補保"), 10, person, "補保"))
                .text(QString(), 40).text(QString(), 1).text(person, 50).text(QString(), 1).text(QString(), 16).endLine();
        }
        out.raw("3").text(unit, 8).text(category, 2).raw(number(Decimal(qint64(rows.size())), 9, QString(), "筆數"))
            .raw(number(taxable, 20, QString(), "應稅合計")).raw(number(premium, 16, QString(), "補保合計"))
            .text(unitText("電話"), 15).text(QString(), 50).text(QString(), 79).endLine();
    }
    out.commit();
    return path;
}

// Builds a table of persons against items in stages: group blocks with subtotals, then the amounts
// added cell by cell, then the merging for the combined view, and last names, unit and class. The
// number column is needed to match rows throughout and is dropped at the end.
RowSet breakdownRows(const SupplementaryMonth& m) {
    const StaffInfo staff;
    const QStringList columns = supplementaryItems();
    QList<FieldDef> f{FieldDef::text(QStringLiteral("no"), 5), FieldDef::text(QStringLiteral("保"), 2),
                      data::schema(u"b1").field(u"姓名"), FieldDef::number(QStringLiteral("健保投保額"), 10)};
    for (const QString& c : columns) f << FieldDef::number(c, kItemAmountWidth);
    RowSet rows(f);
    const auto blankRow = [&](const QString& no, const QString& group, const QString& name, const Decimal& insured) {
        QList<Value> r{no, group, name, insured};
        for (int i = 0; i < columns.size(); ++i) r << Decimal();
        return r;
    };
    // Persons of a group in b1, by ascending insured amount, then the group's subtotal.
    QHash<QString, QString> groupOf;
    // The 公 block comes first and gets its subtotal even without members, because rows added later
    // are placed in front of it. Without 勞 members there is no 勞 block.
    for (const QString& group : {kPublic, kLabour}) {
        QList<int> members;
        for (int i = 0; i < m.persons.size(); ++i)
            if (m.persons.trimmed(i, u"保") == group && staff.find(m.persons.text(i, u"no")) >= 0) members << i;
        if (group == kLabour && members.isEmpty()) break;
        std::stable_sort(members.begin(), members.end(),
                         [&](int a, int b) { return m.persons.number(a, u"健額") < m.persons.number(b, u"健額"); });
        for (int i : members) {
            const int s = staff.find(m.persons.text(i, u"no"));
            rows.append(blankRow(m.persons.trimmed(i, u"no"), group, staff.b1.text(s, u"姓名"), m.persons.number(i, u"健額")));
            groupOf.insert(m.persons.trimmed(i, u"no"), group);
        }
        rows.append(blankRow(QString(), group, QStringLiteral("小計"), group == kPublic ? m.insuredPublic : m.insuredLabour));
    }
    QSet<QString> inList;
    for (int i = 0; i < m.persons.size(); ++i) inList.insert(m.persons.trimmed(i, u"no"));

    // Searched anew at each use, since an inserted row shifts the positions. Gives -1 for a group
    // without a block.
    const auto subtotal = [&](const QString& group) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows.trimmed(r, u"姓名") == u"小計" && rows.trimmed(r, u"保") == group) return r;
        return -1;
    };
    for (const QString& column : columns) {
        for (const Amount& a : amountsOf(column, m.key)) {
            // 非固應發 counts for anyone paid it in the month; the other items need the number to be
            // in the person list.
            if (column != u"非固應發" && !inList.contains(a.no)) continue;
            int at = -1;
            for (int r = 0; r < rows.size(); ++r)
                if (rows.trimmed(r, u"no") == a.no) {
                    at = r;
                    break;
                }
            if (at < 0) {
                // A person paid this item without a row yet: placed before the 公 subtotal.
                at = subtotal(kPublic);
                QList<Value> fresh = blankRow(a.no, QString(), QString(), Decimal());
                // After the rebuild the new row stands at index at and the 公 subtotal one further
                // down, so at can be used below as it is.
                RowSet grown(rows.fields());
                for (int r = 0; r < rows.size(); ++r) {
                    if (r == at) grown.append(fresh);
                    grown.append(rows.row(r));
                }
                rows = grown;
            }
            rows.set(at, column, rows.number(at, column) + a.value);
            // A row without a group counts toward 公, as in the item split of computeSupplementary.
            // An amount of 500 raises both the person's cell and the subtotal by 500.
            const QString g = rows.trimmed(at, u"保").isEmpty() ? kPublic : rows.trimmed(at, u"保");
            const int sub = subtotal(g);
            if (sub >= 0) rows.set(sub, column, rows.number(sub, column) + a.value);
        }
    }
    // The combined view replaces the subtotals with one 總計 row; adding them in would count the
    // amounts twice. The sum starts at column 3, after number, group and name, and so covers 健保投保額
    // as well as the items.
    if (m.combined) {
        RowSet kept(rows.fields());
        QList<Value> total = blankRow(QString(), QString(), QStringLiteral("總計"), Decimal());
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.trimmed(r, u"姓名") == u"小計" && rows.trimmed(r, u"no").isEmpty()) continue;
            QList<Value> row = rows.row(r);
            row[1] = QString();
            for (int c = 3; c < row.size(); ++c) total[c] = dbf::asNumber(total[c]) + dbf::asNumber(row[c]);
            kept.append(row);
        }
        kept.append(total);
        rows = kept;
    }
    // Names the rows inserted for amounts, which were created without one. Subtotal and total rows
    // have no number and are passed over, and a number not in b1 stays without a name.
    for (int r = 0; r < rows.size(); ++r)
        if (rows.trimmed(r, u"姓名").isEmpty() && !rows.trimmed(r, u"no").isEmpty()) {
            for (int s = 0; s < staff.b1.size(); ++s)
                if (staff.b1.trimmed(s, u"no") == rows.trimmed(r, u"no")) {
                    rows.set(r, u"姓名", staff.b1.value(s, u"姓名"));
                    break;
                }
        }
    // Unit and pay class name in front of the persons found with a listed class.
    const RowSet a9 = loadIfThere(u"a9");
    QList<FieldDef> out{data::schema(u"b1").field(u"單位"), data::schema(u"a9").field(u"支薪")};
    // The number leaves the fields here and the values through mid(1) below, which relies on it
    // being the first column.
    for (const FieldDef& d : rows.fields())
        if (d.name != u"no") out << d;
    RowSet result(out);
    // Unit and class are set together: without a match in a9 both stay blank, even when b1 holds a
    // unit. Subtotal and total rows have no number and stay blank too.
    for (int r = 0; r < rows.size(); ++r) {
        QString unitName, className;
        const int s = rows.trimmed(r, u"no").isEmpty() ? -1 : staff.find(rows.text(r, u"no"));
        if (s >= 0)
            for (int c = 0; c < a9.size(); ++c)
                if (a9.trimmed(c, u"inx") == staff.b1.trimmed(s, u"支薪") && !staff.b1.trimmed(s, u"支薪").isEmpty()) {
                    unitName = staff.b1.text(s, u"單位");
                    className = a9.text(c, u"支薪");
                    break;
                }
        QList<Value> row{unitName, className};
        row << rows.row(r).mid(1);
        result.append(row);
    }
    return result;
}

// The rows go to the scratch table zz5 before the export, so the table and the spreadsheet hold
// the same content.
QString writeBreakdown(const SupplementaryMonth& m, const QString& folder) {
    const RowSet rows = breakdownRows(m);
    rows.writeTo(scratch(QStringLiteral("zz5")));
    const QString path = QDir(folderOr(folder)).filePath(QStringLiteral("單位負擔個人明細.xls"));
    xls::exportRows(rows, path);
    return path;
}

} // namespace lorq::annual

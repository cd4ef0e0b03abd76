/*
 * Builds one year's withholding statements from the stored tables, as rows for a printed list and
 * as a pipe-separated media file. Both paths run through join, which picks and orders the
 * statements, and shapeOf, which lays each one out as a row; after that each adds its own columns
 * or fields. Both save their rows under tax/憑單, so that table holds whichever shape was made last.
 * Self contributions are gathered separately per staff number and looked up while rows or records
 * are filled.
 */
#include "annual/statements.h"
#include "annual/gathering.h"
#include "data/schema.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/core/textfile.h"
#include "platform/dbf/table.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace lorq::annual {

using dbf::FieldDef;
using dbf::RowSet;
using dbf::Value;

namespace {

QString trim(QStringView s) { return text::trim(s); }

constexpr int kResidenceWidth = 130; // postal code, county, town and address of the staff record
constexpr int kHeadWidth = 44;       // title, an ideographic space and the head's name

// One statement: a d2 row of the year with a payment, of a person in b1 whose unit is in a7.
struct Statement {
    // Row indexes into Joined::d2 and Joined::b1, so a Statement has meaning only together with
    // the Joined that holds it.
    int d2 = -1, staff = -1;
    QString unitOrder;
};

struct Joined {
    RowSet d2, b1, a7, a1;
    QList<Statement> rows;
};

// A d2 row drops out without a message when its payment is zero or less, its number is not in b1,
// or the unit of that b1 row is not in a7.
Joined join(const QString& year) {
    Joined j;
    j.d2 = loadIfThere(u"d2");
    j.b1 = loadIfThere(u"b1");
    j.a7 = loadIfThere(u"a7");
    j.a1 = loadIfThere(u"a1");
    QHash<QString, int> staff;
    // Walking backwards lets the first b1 row of a number win, since insert overwrites: if rows 2
    // and 7 hold the same number, 7 goes in first and 2 replaces it. The units below follow the
    // same rule.
    for (int r = j.b1.size() - 1; r >= 0; --r) staff.insert(j.b1.trimmed(r, u"no"), r);
    QHash<QString, QString> units;
    for (int r = j.a7.size() - 1; r >= 0; --r) units.insert(j.a7.trimmed(r, u"單位"), j.a7.text(r, u"inx"));
    const QString y = trim(year);
    for (int r = 0; r < j.d2.size(); ++r) {
        if (j.d2.trimmed(r, u"年") != y || j.d2.number(r, u"得") <= Decimal(0)) continue;
        const auto s = staff.constFind(j.d2.trimmed(r, u"no"));
        if (s == staff.cend()) continue;
        const auto u = units.constFind(j.b1.trimmed(*s, u"單位"));
        if (u == units.cend()) continue;
        j.rows.append({r, *s, *u});
    }
    // By format, pay class, unit order and name.
    std::stable_sort(j.rows.begin(), j.rows.end(), [&](const Statement& a, const Statement& b) {
        // Each key decides only when the ones before it are equal. Statements equal in all four
        // keep their d2 order because the sort is stable, and the serial numbers given later
        // follow this order.
        if (int c = big5::compare(j.d2.text(a.d2, u"格式"), j.d2.text(b.d2, u"格式"))) return c < 0;
        if (int c = big5::compare(j.b1.text(a.staff, u"支薪"), j.b1.text(b.staff, u"支薪"))) return c < 0;
        if (int c = big5::compare(a.unitOrder, b.unitOrder)) return c < 0;
        return big5::compare(j.b1.text(a.staff, u"姓名"), j.b1.text(b.staff, u"姓名")) < 0;
    });
    return j;
}

// Reads the first a1 row. Without one the unit columns stay empty, and mediaFileName then refuses
// the empty business number.
QString unitText(const Joined& j, const char* field) {
    return j.a1.isEmpty() ? QString() : j.a1.text(0, QString::fromUtf8(field));
}

// The common columns of both shapes up to 戶籍; the media shape adds 支薪 after it.
RowSet shapeOf(const Joined& j, bool media) {
    // The fields here and the values appended to each row below have to agree position by
    // position. A column added in one place needs its value at the same place in the other, and 支薪
    // depends on the media flag in both.
    QList<FieldDef> f = j.d2.fields();
    const auto b1f = [&](const char* n) { return data::schema(u"b1").field(QString::fromUtf8(n)); };
    const auto a1f = [&](const char* n) { return data::schema(u"a1").field(QString::fromUtf8(n)); };
    f << b1f("姓名") << b1f("身分證") << b1f("證號別") << b1f("錯誤") << b1f("業別")
      << FieldDef::text(QStringLiteral("戶籍"), kResidenceWidth);
    if (media) f << b1f("支薪");
    f << b1f("單位") << a1f("校名") << FieldDef::text(QStringLiteral("負責"), kHeadWidth) << a1f("總分處") << a1f("地址")
      << a1f("統一編號") << a1f("媒體");
    RowSet out(f);
    const QString head = trim(unitText(j, "職稱")) + QChar(0x3000) + trim(unitText(j, "負責人"));
    for (const Statement& s : j.rows) {
        QList<Value> row = j.d2.row(s.d2);
        const auto b = [&](const char* n) { return j.b1.value(s.staff, QString::fromUtf8(n)); };
        const auto bt = [&](const char* n) { return j.b1.trimmed(s.staff, QString::fromUtf8(n)); };
        row << b("姓名") << b("身分證") << b("證號別") << b("錯誤") << b("業別");
        // The media shape widens the postal code at this point, while the printed shape keeps it
        // as stored with two blanks behind it.
        row << (media ? fullWidth(bt("郵號")) + bt("縣市") + bt("鄉鎮") + bt("地址")
                      : bt("郵號") + QStringLiteral("  ") + bt("縣市") + bt("鄉鎮") + bt("地址"));
        if (media) row << b("支薪");
        row << b("單位") << unitText(j, "校名") << head << unitText(j, "總分處") << unitText(j, "地址")
            << unitText(j, "統一編號") << unitText(j, "媒體");
        out.append(row);
    }
    return out;
}

QString statementTable() {
    QDir().mkpath(root::file(QStringLiteral("tax")));
    return root::table(QStringLiteral("tax/憑單"));
}

// A missing part counts as zero, so total and the running sums in contributionsOf can start from
// an empty optional.
Decimal partSum(const std::optional<Decimal>& p) { return p ? *p : Decimal(); }

} // namespace

// Codes 0x21 to 0x7E lie exactly 0xFEE0 below their full-width forms, so A (0x41) becomes Ａ
// (0xFF21). The blank does not follow that offset and is handled apart; 0x7F and above pass this
// loop unchanged.
QString fullWidth(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ') out += QChar(0x3000);
        else if (u > 0x20 && u < 0x7F) out += QChar(char16_t(u + 0xFEE0));
        else out += c;
    }
    // Upper-casing after the shift also catches letters that came in full-width, such as ａ. The
    // swap of marks then runs over the finished string, so it covers marks that were already
    // full-width in the input.
    out = out.toUpper();
    for (QChar& c : out) switch (c.unicode()) {
        case 0xFF02: c = QChar(0x201D); break;
        case 0xFF07: c = QChar(0x2019); break;
        case 0xFF3B: c = QChar(0x3014); break;
        case 0xFF3D: c = QChar(0x3015); break;
        case 0xFF3E: c = QChar(0xFE3F); break;
        case 0xFF40: c = QChar(0x2035); break;
        default: break;
        }
    return out;
}

Decimal Contributions::total() const { return partSum(fixedPay) + partSum(award) + partSum(backPay); }

// An entry is made only for a nonzero amount of the year, so a missing key means that nothing was
// found. A part can still add up to zero, as with 500 and -500, and then exists. The keys are
// untrimmed, so look them up with text, not trimmed.
QHash<QString, Contributions> contributionsOf(const QString& year) {
    const QString y = trim(year);
    QHash<QString, Contributions> out;
    // A prefix test: year 113 takes 11301 as well as 11312. The blank test keeps out rows without
    // a month.
    const auto ofYear = [&](const RowSet& s, int r) {
        const QString key = s.text(r, u"年月");
        return !trim(key).isEmpty() && text::beginsWith(key, y);
    };
    const auto add = [](std::optional<Decimal>& part, const Decimal& v) { part = partSum(part) + v; };
    const RowSet b4 = loadIfThere(u"b4");
    for (int r = 0; r < b4.size(); ++r) {
        const Decimal v = b4.number(r, u"自提勞退") + b4.number(r, u"退自");
        if (ofYear(b4, r) && !v.isZero()) add(out[b4.text(r, u"no")].fixedPay, v);
    }
    const RowSet c6 = loadIfThere(u"c6");
    for (int r = 0; r < c6.size(); ++r) {
        // The change in 撫自 is multiplied by 月_退: 1,100 against 1,000 with 月_退 at 3 adds 300. A
        // drop gives a negative amount.
        const Decimal diff = c6.number(r, u"後_撫自") - c6.number(r, u"前_撫自");
        if (ofYear(c6, r) && !diff.isZero()) add(out[c6.text(r, u"no")].award, diff * c6.number(r, u"月_退"));
    }
    const RowSet c9 = loadIfThere(u"c9");
    for (int r = 0; r < c9.size(); ++r) {
        const Decimal v = c9.number(r, u"退自");
        if (ofYear(c9, r) && !v.isZero()) add(out[c9.text(r, u"no")].backPay, v);
    }
    return out;
}

RowSet statementList(const QString& year) {
    const Joined j = join(year);
    RowSet list = shapeOf(j, false);
    list.addField(FieldDef::text(QStringLiteral("號"), 7));
    list.addField(FieldDef::number(QStringLiteral("自"), 12, 3));
    const QHash<QString, Contributions> own = contributionsOf(year);
    for (int i = 0; i < list.size(); ++i) {
        // Serials follow the order set in join, starting at 0000001.
        list.set(i, u"號", QStringLiteral("%1").arg(i + 1, 7, 10, QChar(u'0')));
        const bool salary = list.trimmed(i, u"格式") == u"50";
        if (salary) list.set(i, u"業別", QString());
        // A person without an entry yields an empty Contributions, whose total is zero. Formats
        // other than 50 get zero even when the person has contributions.
        list.set(i, u"自", salary ? own.value(list.text(i, u"no")).total() : Decimal());
    }
    list.writeTo(statementTable());
    return list;
}

QString mediaFileName(const QString& businessNumber, const QString& year) {
    const QString no = trim(businessNumber);
    // Compared with '0' to '9' because QChar::isDigit would also accept full-width digits.
    const bool digits = no.size() == 8 && std::all_of(no.begin(), no.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        throw Error(QStringLiteral("單位基本資料的「統一編號」須為 8 位數字（目前為「%1」），無法製作所得稅媒體檔。").arg(no));
    bool ok = false;
    const int y = trim(year).toInt(&ok);
    if (!ok || y < 0 || y > 999) throw Error(QStringLiteral("所得年度「%1」不正確，無法製作所得稅媒體檔。").arg(trim(year)));
    // The year becomes a three-digit extension, so 99 gives .099; the range check above keeps it
    // from growing to four digits.
    return no + u'.' + QStringLiteral("%1").arg(y, 3, 10, QChar(u'0'));
}

namespace {

// The fields of one media record, with their widths; 0 marks the two fields without width.
constexpr int kWidths[32] = {3, 8, 8, 1, 2, 10, 1, 10, 10, 10, 4, 1, 7, 1, 1, 3,
                             50, 100, 10, 10, 10, 10, 10, 0, 1, 1, 1, 2, 2, 0, 4, 30};

// Columns run f1, s1, f2, s2 and so on; f24 and f30 are left out for their zero width, while s24
// and s30 stay. The widths add up to 321, so with 31 separators a record takes 352. This order has
// to match the values that writeMediaFile puts into rec.
QList<FieldDef> recordFields() {
    QList<FieldDef> f;
    for (int i = 0; i < 32; ++i) {
        if (kWidths[i] > 0) f << FieldDef::text(QStringLiteral("f%1").arg(i + 1), kWidths[i]);
        if (i < 31) f << FieldDef::text(QStringLiteral("s%1").arg(i + 1), 1);
    }
    return f;
}

} // namespace

// The file name is checked first, and the media file and its copy are saved only after the last
// record is built, so an Error about one person leaves earlier media files as they were.
MediaFile writeMediaFile(const QString& year, const QString& folder, bool overThousand, const QDate& today) {
    const QString y = trim(year);
    const Joined j = join(y);
    const QString name = mediaFileName(unitText(j, "統一編號"), y);
    RowSet media = shapeOf(j, true);
    // A payment of exactly 1,000 is dropped and 1,001 stays. Filtering before the loop keeps the
    // record serials free of gaps.
    if (overThousand) media = media.filtered([](const RowSet::Ref& r) { return r.number(u"得") > Decimal(1000); });
    media.writeTo(statementTable());

    const QHash<QString, Contributions> own = contributionsOf(y);
    const QString dest = trim(folder).isEmpty() ? root::path() : trim(folder);
    const QString big5Path = QDir(dest).filePath(name);
    const QString utf8Path = big5Path + QStringLiteral(".u8");

    QList<QList<Value>> records;
    QByteArray bytes;
    for (int i = 0; i < media.size(); ++i) {
        const QString person = trim(media.text(i, u"姓名"));
        const QString what = QStringLiteral("所得稅媒體檔（%1，格式 %2）").arg(person, media.trimmed(i, u"格式"));
        const QString format = media.trimmed(i, u"格式");
        // Rewords the Error of numberField so that the message names the person and the column.
        // The net amount passes through here too, so a tax above the payment stops the file: 1,000
        // paid with 1,200 tax gives -200.
        const auto amount = [&](const Decimal& v, textfile::Fill fill, const char* field) {
            if (v.isNegative())
                throw Error(QStringLiteral("%1的「%2」為負數（%3），無法製作所得稅媒體檔。")
                                .arg(person, QString::fromUtf8(field), v.roundHalfAway(0).toString()));
            try {
                return textfile::numberField(v.roundedInt(), 10, fill, what);
            } catch (const Error&) {
                throw Error(QStringLiteral("%1的「%2」（%3）超過媒體檔欄位的 10 位，無法製作所得稅媒體檔。")
                                .arg(person, QString::fromUtf8(field), v.roundHalfAway(0).toString()));
            }
        };
        const Decimal paid = media.number(i, u"得"), tax = media.number(i, u"稅");
        QString business = media.trimmed(i, u"業別");
        if (format == u"90") business = QStringLiteral("D");
        if (format == u"9B") business = QStringLiteral("98");
        QByteArray field20(10, ' ');
        const auto c = own.constFind(media.text(i, u"no"));
        // The test is on the presence of a fixed pay part, but the amount written is the total of
        // all three parts. Otherwise the field keeps its ten blanks.
        if (format == u"50" && c != own.cend() && c->fixedPay) field20 = amount(c->total(), textfile::Fill::Zeros, "自提退休金");

        // Indexes start at 0, so f[0] is column f1. f[23] and f[29] are not assigned and stay
        // empty, matching the zero widths in kWidths; the other entries have to keep the widths
        // given there.
        QList<QByteArray> f(32);
        const auto txt = [&](QStringView v, int width) { return textfile::textField(v, width, textfile::Align::Left, what); };
        f[0] = txt(unitText(j, "總分處"), 3);
        f[1] = textfile::numberField(i + 1, 8, textfile::Fill::Zeros, what);
        f[2] = txt(unitText(j, "統一編號"), 8);
        f[3] = " ";
        f[4] = txt(format, 2);
        f[5] = txt(media.trimmed(i, u"身分證").toUpper(), 10);
        f[6] = txt(media.trimmed(i, u"證號別"), 1);
        f[7] = amount(paid, textfile::Fill::Blanks, "給付總額");
        f[8] = amount(tax, textfile::Fill::Blanks, "扣繳稅額");
        f[9] = amount(paid - tax, textfile::Fill::Blanks, "給付淨額");
        f[10] = txt(business, 4);
        f[11] = " ";
        f[12] = QByteArray(7, ' ');
        f[13] = "B";
        f[14] = " ";
        // The postal code is full-width already and passes unchanged; this call widens the rest of
        // the address.
        f[15] = txt(media.trimmed(i, u"年"), 3);
        // First and last month of the year in one text: 113 gives 1130111312.
        f[16] = txt(media.trimmed(i, u"姓名"), 50);
        f[17] = txt(fullWidth(media.trimmed(i, u"戶籍")), 100);
        f[18] = txt(media.trimmed(i, u"年") + QStringLiteral("01") + media.trimmed(i, u"年") + QStringLiteral("12"), 10);
        f[19] = field20;
        for (int k : {20, 21, 22}) f[k] = QByteArray(10, ' ');
        for (int k : {24, 25, 26}) f[k] = " ";
        f[27] = f[28] = "  ";
        f[30] = txt(today.toString(QStringLiteral("MMdd")), 4);
        f[31] = QByteArray(30, ' ');

        QList<Value> rec;
        QByteArray line;
        // An empty field still gets its separator, so f24 and f30 show as two pipes in a row.
        for (int k = 0; k < 32; ++k) {
            line += f[k];
            if (kWidths[k] > 0) rec << big5::decode(f[k]);
            if (k < 31) {
                line += '|';
                rec << QStringLiteral("|");
            }
        }
        bytes += line + "\r\n";
        records << rec;
    }
    QDir().mkpath(root::file(QStringLiteral("sql")));
    dbf::writeTable(root::table(QStringLiteral("sql/資料")), recordFields(), records);

    // The Big5 file, then its UTF-8 copy (the last line end's LF dropped, one LF behind).
    const auto save = [](const QString& path, const QByteArray& data) {
        // QSaveFile puts the new content in place on commit, so a failed write keeps the earlier
        // file.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
            throw Error(QStringLiteral("無法寫入所得稅媒體檔「%1」：%2").arg(QDir::toNativeSeparators(path), out.errorString()));
    };
    QDir().mkpath(dest);
    save(big5Path, bytes);
    QString unicode = big5::decode(bytes);
    // The LF cut here is put back by the write below. Without statements nothing is cut, and the
    // copy holds just the byte order mark and one LF.
    if (!unicode.isEmpty()) unicode.chop(1);
    save(utf8Path, QByteArray("\xEF\xBB\xBF") + unicode.toUtf8() + "\n");

    MediaFile result{big5Path, utf8Path, int(media.size()), {}};
    // The folder stands before the name only when the clerk chose one.
    const QString shownName = trim(folder).isEmpty() ? name : QDir::toNativeSeparators(big5Path);
    const QString rule(54, u'-');
    // The lines are joined with a bare CR and a BEL character ends the text, so splitting on LF
    // finds a single line.
    result.message = QStringList{QStringLiteral("         「所得稅媒體磁片」製作完畢"), rule,
                                 QStringLiteral("    媒體檔案名稱：") + shownName + QStringLiteral(".U8"),
                                 rule, QStringLiteral("  請進入「財政部所得稅申報軟體」審核"), rule}
                         .join(u'\r') +
                     QChar(7);
    return result;
}

} // namespace lorq::annual

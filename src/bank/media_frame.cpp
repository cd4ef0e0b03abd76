/*
 * Turns one run's payees into the fixed-width Big5 lines of a bank key's writer and puts them in a
 * file. A writer is data: fields for head, detail and tail records, a naming rule and optional
 * hooks. run() prepares its own copy of the parameters and payees, builds every line in memory,
 * settles the name and then writes, so a value that does not fit stops the run before the file is
 * touched. The field helpers hold no run data; they read it from the Context when a line is built.
 */
#include "bank/media_layout.h"
#include "bank/paths.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/textfile.h"
#include "platform/services/prompt.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace lorq::bank::media {

namespace {

const QString kTitle = QStringLiteral("薪資作業系統");

// The writers' table, in its order: every key has its writer.
const QStringList& tableKeys() {
    // Adjacent literals join with nothing between them, so each row but the last ends in a blank;
    // without it two keys would fuse into one.
    static const QStringList k = QString::fromUtf8(
        "三峽農會 芎林農會 蘇澳農會 台北農會 外埔農會 梧棲農會 田中農會 大村農會 花市農會 太平農會 台中聯信 "
        "台中三信 華僑銀行 新竹五信 中央信託 合作金庫 二林農會 崙背農會 世華銀行 郵政儲金 台中二信 新竹三信 "
        "農民銀行 玉山銀行 第一銀行 陽信銀行 亞太銀行 日盛銀行 台灣銀行 泛亞銀行 星展銀行 寶華銀行 兆豐商銀 "
        "台南企銀 京城商銀 華南銀行 台銀網銀 渣打商銀 新竹商銀 新竹企銀 大安銀行 中國信託 中華商銀 台新銀行 "
        "台灣中小 高雄銀行 臺灣銀行 台中商銀 台東企銀 交通銀行 富邦銀行 新光銀行 霧峰農會 溪湖農會 麥寮農會 "
        "土地銀行 大里農會 中國商銀 安泰銀行 整批匯款 國泰世華 彰化銀行")
                                  .split(u' ');
    return k;
}

const QList<Writer>& registry() {
    // Built on the first call and left unchanged afterwards: findWriter() hands out addresses into
    // this list, and a later append could move the writers.
    static const QList<Writer> all = [] {
        QList<Writer> w;
        for (auto family : {farmers71Writers, shortDetailWriters, checkDigitWriters, ownDetailWriters,
                            trailerWriters, twoDateWriters, spreadsheetWriters, wideWriters, controlRecordWriters,
                            totalsHeaderWriters, mirroredWriters, farmers150Writers, threeRecordWriters,
                            verificationWriters})
            w += family();
        return w;
    }();
    return all;
}

const Writer& writerOf(const QString& key) {
    const Writer* w = findWriter(key);
    if (!w)
        throw Error(QStringLiteral("金融單位「%1」沒有媒體檔製作程式，未製作媒體檔案").arg(key));
    return *w;
}

QString person(const Context& c) {
    if (!c.payee) return QStringLiteral("轉帳合計");
    return QStringLiteral("「%1」（%2）").arg(c.payee->name.trimmed(), c.payee->no.trimmed());
}

// The field callbacks throw Overflow without knowing whose value it was; here it becomes an Error
// with the person and the caption. Encoding comes before fitting because widths count bytes, and a
// Chinese character takes two in Big5.
QByteArray fieldBytes(const Field& f, const Context& c) {
    QString v;
    try {
        v = f.value(c);
    } catch (const Overflow& o) {
        if (o.negative)
            throw Error(QStringLiteral("%1的「%2」為負數 %3，媒體檔案沒有正負號的位置，未製作媒體檔案")
                            .arg(person(c), f.caption, o.value));
        throw Error(QStringLiteral("%1的「%2」%3 超過媒體檔案的欄位寬度 %4 位，未製作媒體檔案")
                        .arg(person(c), f.caption, o.value)
                        .arg(o.digits > 0 ? o.digits : f.width));
    }
    std::optional<QByteArray> b = big5::encode(v);
    if (!b)
        throw Error(QStringLiteral("%1的「%2」含有 Big5 字集以外的字元，未製作媒體檔案").arg(person(c), f.caption));
    return big5::fit(*b, f.width);
}

QByteArray buildLine(const Writer& w, const Record& r, const Context& c) {
    QByteArray out;
    for (const Field& f : r) out += fieldBytes(f, c);
    return big5::fit(out, w.lineWidth);
}

// Looks at the last path component, so a dot in a folder name does not count: "a.b/PAY" has no
// extension, "out/PAY.DAT" has one. Without a separator sep is -1 and the whole name is searched.
bool hasExtension(const QString& path) {
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(sep + 1).contains(u'.');
}

struct Prepared {
    Params params;
    QList<Payee> payees;
};

Prepared prepare(const Writer& w, const Input& in) {
    Prepared p{in.params, in.payees};
    if (w.defaults) w.defaults(p.params);
    // The sort is stable, so payees with equal accounts keep the caller's order.
    if (w.byAccount)
        std::stable_sort(p.payees.begin(), p.payees.end(),
                         [](const Payee& a, const Payee& b) { return big5::compare(a.account, b.account) < 0; });
    return p;
}

QList<QByteArray> build(const Writer& w, const Input& in, const Prepared& p) {
    // The detail lines are built first, so that a payee's value that does not fit is
    // reported with the payee's name rather than as the total that carries it.
    const int first = int(w.head.size()) + 1;
    QList<QByteArray> details;
    int seq = 0;
    for (const Payee& payee : p.payees) {
        Context c{in, p.params, p.payees, &payee, seq + 1, first + seq};
        details << buildLine(w, w.detail, c);
        ++seq;
    }
    QList<QByteArray> out;
    int line = 0;
    for (const Record& r : w.head) {
        Context c{in, p.params, p.payees, nullptr, 0, ++line};
        out << buildLine(w, r, c);
    }
    out += details;
    line += int(details.size());
    for (const Record& r : w.tail) {
        Context c{in, p.params, p.payees, nullptr, 0, ++line};
        out << buildLine(w, r, c);
    }
    return out;
}

// The path is the file to write, handedBack the name reported to the caller. Under
// DefaultExtension "out/PAY" is written as "out/PAY.txt" but handed back as "out/PAY".
Naming nameFor(const Writer& w, const Params& p) {
    switch (w.rule) {
    case Rule::Exact:
        return {p.fileName, p.fileName};
    case Rule::DefaultExtension:
        return {hasExtension(p.fileName) ? p.fileName : p.fileName + QStringLiteral(".txt"), p.fileName};
    case Rule::Own: {
        const QString built = w.ownName(p);
        const QString path = w.ownTxt && !hasExtension(built) ? built + QStringLiteral(".txt") : built;
        return {path, built};
    }
    }
    return {};
}

// The files a run removes besides replacing its own.
QStringList removals(const Writer& w, const Params& p, const Naming& n) {
    QStringList r;
    if (w.rule == Rule::Exact) r << p.fileName + QStringLiteral(".txt");
    if (w.removeAlso) r += w.removeAlso(p, n.handedBack);
    // A hook may name the very file just written; it is taken off the list because run() deletes
    // what remains.
    r.removeAll(n.path);
    return r;
}

Result run(const QString& key, const Input& in, bool message) {
    const Writer& w = writerOf(key);
    Prepared p = prepare(w, in);
    Input real = in;
    // prepare() worked on the paths as given. The resolved folder and file name now go into both
    // copies, replacing whatever a defaults hook set there, while its other changes stay in
    // p.params alone.
    real.params.folder = outputFolder(in.params.folder);
    real.params.fileName = realPath(in.params.fileName);
    p.params.folder = real.params.folder;
    p.params.fileName = real.params.fileName;
    const QList<QByteArray> lines = build(w, real, p);
    const Naming n = nameFor(w, p.params);
    const QString& given = p.params.fileName;
    // A profile without a file name leaves the bare output folder here. Writers with their own
    // name rule do not depend on this value, so for them an empty result is what counts.
    const bool noName = given.isEmpty() || given.endsWith(u'/') || given.endsWith(u'\\');
    if (n.path.isEmpty() || (w.rule != Rule::Own && noName))
        throw Error(QStringLiteral("未指定媒體檔案名稱（金融單位資料的檔名是空的），未製作媒體檔案"));
    if (QFileInfo(n.path).isDir())
        throw Error(QStringLiteral("「%1」是資料夾，不能作為媒體檔案名稱，未製作媒體檔案").arg(QDir::toNativeSeparators(n.path)));
    ensureDriveA(n.path);
    Context c{real, p.params, p.payees, nullptr, 0, 0};
    Result r;
    // A file written beside the text file goes first: the text file is the one the clerk
    // is shown, so it is made last.
    if (w.extra) r.others = w.extra(c, n.path);
    {
        // The lines are already Big5 bytes, and each ends in CR LF, the last one too. commit()
        // comes before the older files are removed, so a failed write leaves those in place.
        textfile::Writer out(n.path);
        for (const QByteArray& l : lines) out.raw(l).raw(QByteArrayLiteral("\r\n"));
        out.commit();
    }
    r.path = n.path;
    r.fileName = n.handedBack;
    for (const QString& old : removals(w, p.params, n))
        if (QFileInfo(old).isFile()) QFile::remove(old);
    if (w.check) r.checkValue = w.check(c, lines);
    if (message)
        prompt::ask({kTitle, endMessage(key), prompt::Buttons::Ok, prompt::Icon::Warning, prompt::Answer::Ok});
    return r;
}

} // namespace

const Writer* findWriter(const QString& key) {
    for (const Writer& w : registry())
        if (w.key == key) return &w;
    return nullptr;
}

// 29 February 2024 falls in ROC year 113 and gives "130229"; each part is zero-filled to two
// digits, so year 100 gives "00".
QString sixDigits(const QDate& d) {
    return QStringLiteral("%1%2%3")
        .arg(roc::rocYear(d.year()) % 100, 2, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'));
}

QStringList keys() {
    QStringList k;
    for (const QString& key : tableKeys())
        if (findWriter(key)) k << key;
    return k;
}

bool hasWriter(const QString& key) { return findWriter(key) != nullptr; }

Result write(const QString& key, const Input& input) { return run(key, input, true); }
Result writeQuietly(const QString& key, const Input& input) { return run(key, input, false); }

QList<QByteArray> lines(const QString& key, const Input& input) {
    const Writer& w = writerOf(key);
    return build(w, input, prepare(w, input));
}

Naming naming(const QString& key, const Params& params) {
    const Writer& w = writerOf(key);
    Params p = params;
    if (w.defaults) w.defaults(p);
    return nameFor(w, p);
}

QString endMessage(const QString& key) {
    const Writer* w = findWriter(key);
    const QString name = w && !w->shownName.isEmpty() ? w->shownName : key;
    const bool file = w && w->fileWord;
    return QStringLiteral("「%1%2」製作完畢!!").arg(name, file ? QStringLiteral("媒體檔案") : QStringLiteral("媒體磁片")) +
           QChar(7);
}

// ---- Value forms -------------------------------------------------------------------------

namespace forms {

QString rocDate7(const QString& six) { return QStringLiteral("1") + six; }
QString rocDate8(const QString& six) { return QStringLiteral("01") + six; }
// The offset adds 11 to the two-digit year and 2000 for the century: 130229 + 20110000 = 20240229.
// This holds for ROC years 100 to 199.
QString gregorianDate8(const QString& six) {
    return QStringLiteral("%1").arg(leadingNumber(six) + 20110000, 8, 10, QChar(u'0'));
}

// Stops at the first non-digit, so " 0012-345" gives "0012"; blanks alone or a leading letter give
// an empty string.
QString leadingDigits(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    qsizetype j = i;
    while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
    return text.mid(i, j - i).toString();
}

qint64 leadingNumber(QStringView text) {
    QString d = leadingDigits(text);
    // Only the last eighteen digits matter to the sums that read a number this way.
    if (d.size() > 18) d = d.right(18);
    return d.isEmpty() ? 0 : d.toLongLong();
}

} // namespace forms

// Negatives are refused before padding because the minus sign would end up among the zeros.
// zeros(1500, 8) gives "00001500"; a value with too many digits throws rather than losing its
// front.
QString zeros(qint64 value, int digits) {
    if (value < 0) throw Overflow{QString::number(value), true, digits};
    const QString s = QString::number(value);
    if (s.size() > digits) throw Overflow{s, false, digits};
    return s.rightJustified(digits, u'0');
}

// Works on text, so a long account cannot overflow a number. Leading zeros are dropped before the
// length check: "000123-4" at 5 digits becomes "123", then "00123". An account with no leading
// digits gives all zeros.
QString zeroAccount(QStringView account, int digits) {
    QString d = forms::leadingDigits(account);
    while (d.size() > 1 && d.startsWith(u'0')) d.remove(0, 1);
    if (d.isEmpty()) d = QStringLiteral("0");
    if (d.size() > digits) throw Overflow{account.toString().trimmed(), false, digits};
    return d.rightJustified(digits, u'0');
}

// ---- Field helpers -----------------------------------------------------------------------

Field lit(const QString& text, int width) {
    return {width < 0 ? big5::width(text) : width, QStringLiteral("固定值"), [text](const Context&) { return text; }};
}
Field blank(int width) {
    return {width, QStringLiteral("空白"), [](const Context&) { return QString(); }};
}

QString param(const Params& p, P which) {
    switch (which) {
    case P::Code: return p.code;
    case P::Date: return p.date;
    case P::Memo: return p.memo;
    case P::UnitAccount: return p.unitAccount;
    case P::UnitCode: return p.unitCode;
    case P::BusinessNo: return p.businessNo;
    case P::Remark: return p.remark;
    }
    return {};
}

QString caption(P which) {
    switch (which) {
    case P::Code: return QStringLiteral("代號");
    case P::Date: return QStringLiteral("轉帳日期");
    case P::Memo: return QStringLiteral("轉帳摘要");
    case P::UnitAccount: return QStringLiteral("單位帳號");
    case P::UnitCode: return QStringLiteral("單位代號");
    case P::BusinessNo: return QStringLiteral("統一編號");
    case P::Remark: return QStringLiteral("備註");
    }
    return {};
}

Field param(P which, int width) {
    return {width, caption(which), [which](const Context& c) { return param(c.params, which); }};
}
Field transferDate() {
    return {6, QStringLiteral("轉帳日期"), [](const Context& c) { return c.params.date; }};
}
Field runDate() {
    return {6, QStringLiteral("製作日期"), [](const Context& c) { return sixDigits(c.input.today); }};
}
Field roc7() {
    return {7, QStringLiteral("轉帳日期"), [](const Context& c) { return forms::rocDate7(c.params.date); }};
}
Field roc8() {
    return {8, QStringLiteral("轉帳日期"), [](const Context& c) { return forms::rocDate8(c.params.date); }};
}
Field greg8() {
    return {8, QStringLiteral("轉帳日期"), [](const Context& c) { return forms::gregorianDate8(c.params.date); }};
}
// Reads the payee without a null check, as the account, id, name and mail fields do, so these
// belong in detail records. The width includes the suffix: amount(9, "00") is 11 wide and writes
// 1500 as "00000150000".
Field amount(int digits, const QString& suffix) {
    return {digits + int(suffix.size()), QStringLiteral("金額"),
            [digits, suffix](const Context& c) { return zeros(c.payee->amount, digits) + suffix; }};
}
Field spaceAmount(int width) {
    return {width, QStringLiteral("金額"), [width](const Context& c) {
                const qint64 v = c.payee->amount;
                // This Overflow carries no digit count, so fieldBytes() reports the field width as
                // the limit.
                if (v < 0) throw Overflow{QString::number(v), true};
                const QString s = QString::number(v);
                if (s.size() > width) throw Overflow{s, false};
                return s.rightJustified(width, u' ');
            }};
}
// Count and sum come from the caller's totals; these fields do not add up the payees, so the
// caller must keep both in step.
Field count(int digits) {
    return {digits, QStringLiteral("總筆數"), [digits](const Context& c) { return zeros(c.input.totals.count, digits); }};
}
Field total(int digits, const QString& suffix) {
    return {digits + int(suffix.size()), QStringLiteral("總金額"),
            [digits, suffix](const Context& c) { return zeros(c.input.totals.sum, digits) + suffix; }};
}
Field account(int digits) {
    return {digits, QStringLiteral("帳號"), [digits](const Context& c) { return zeroAccount(c.payee->account, digits); }};
}
Field accountStored(int width) {
    return {width, QStringLiteral("帳號"), [](const Context& c) { return c.payee->account; }};
}
// Positions count from 1 and include both ends: accountChars(4, 7) takes "2345" from "0012345678".
// A shorter account yields fewer characters, or none.
Field accountChars(int from, int to) {
    return {to - from + 1, QStringLiteral("帳號"),
            [from, to](const Context& c) { return c.payee->account.mid(from - 1, to - from + 1); }};
}
Field id(int width) {
    return {width, QStringLiteral("身分證"), [](const Context& c) { return c.payee->id; }};
}
Field name(int width) {
    return {width, QStringLiteral("姓名"), [](const Context& c) { return c.payee->name; }};
}
Field mail(int width) {
    return {width, QStringLiteral("mail"), [](const Context& c) { return c.payee->mail; }};
}
Field remark(int width) { return param(P::Remark, width); }
Field unitName(int width) {
    return {width, QStringLiteral("校名"), [](const Context& c) { return c.input.unitName; }};
}
// Numbers the details from 1; in a head or tail record it writes zeros.
Field sequence(int digits) {
    return {digits, QStringLiteral("序號"), [digits](const Context& c) { return zeros(c.sequence, digits); }};
}
Field custom(int width, const QString& caption, std::function<QString(const Context&)> value) {
    return {width, caption, std::move(value)};
}

} // namespace lorq::bank::media

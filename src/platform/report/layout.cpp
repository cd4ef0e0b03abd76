/*
 * Reads layout text into a Layout, finds layout files, and formats numbers for printing.
 * LayoutReader goes line by line: section() decides where the following entries belong, entry()
 * passes each one to the handler of that section, and finish() checks what can be judged only once
 * the last line is read. The first problem throws, so a caller gets a checked layout or none.
 * loadLayout() goes through layoutPath(), loadLayoutFile() and parseLayout(), and the path then
 * serves as the layout's name in messages.
 */
#include "platform/report/layout.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/report/expression.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace lorq::report {

namespace {

// Serves one text: read() moves the layout out at the end, so a reader is not used twice.
class LayoutReader {
public:
    explicit LayoutReader(const QString& name) { m_layout.name = name; }

    Layout read(const QString& text) {
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            // Trimming also drops the '\r' of files with Windows line ends.
            QString line = lines[i].trimmed();
            // Only a '#' at the start of a line makes it a comment; a later one stays in the
            // value, as format=#,##0 needs.
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            if (line.startsWith(u'[')) {
                if (!line.endsWith(u']')) fail(QStringLiteral("區段名稱缺少 ]"));
                section(line.mid(1, line.size() - 2).trimmed().toLower());
                continue;
            }
            // The first '=' divides the line, so "text = ... | size=14" keeps its later ones in
            // the value. Testing for <= 0 refuses both a line without '=' and one with nothing
            // before it.
            qsizetype eq = line.indexOf(u'=');
            if (eq <= 0) fail(QStringLiteral("應為「名稱 = 值」：%1").arg(line));
            QString key = line.left(eq).trimmed().toLower();
            QString value = line.mid(eq + 1).trimmed();
            if (m_section.isEmpty()) fail(QStringLiteral("「%1」不在任何區段之內").arg(key));
            entry(key, value);
        }
        m_line = 0;
        finish();
        return std::move(m_layout);
    }

private:
    // Being noreturn lets callers go on as if the tested condition held, and lets yesNo() end
    // without a return.
    [[noreturn]] void fail(const QString& why) const {
        if (m_line > 0)
            throw Error(QStringLiteral("報表格式檔 %1 第 %2 行有誤：%3").arg(m_layout.name).arg(m_line).arg(why));
        throw Error(QStringLiteral("報表格式檔 %1 有誤：%2").arg(m_layout.name, why));
    }

    void section(const QString& s) {
        // m_band points into m_layout. It is cleared before a group is appended, since growing the
        // list may move the bands of earlier groups.
        m_band = nullptr;
        m_section = s;
        // Group sections may recur, because a layout can have several groups; any other section is
        // accepted once.
        if (!m_seen.contains(s) || s == u"group" || s == u"groupheader" || s == u"groupfooter") m_seen.append(s);
        else fail(QStringLiteral("區段 [%1] 重複").arg(s));
        if (s == u"page") return;
        if (s == u"label") {
            // The grid starts with zeros, by which finish() recognises measures that were never
            // given.
            m_layout.label = LabelGrid();
            return;
        }
        if (s == u"group") {
            m_layout.groups.append(Group());
            return;
        }
        if (s == u"groupheader" || s == u"groupfooter") {
            if (m_layout.groups.isEmpty()) fail(QStringLiteral("[%1] 之前沒有 [group]").arg(s));
            // A header or footer belongs to the group declared last. As m_seen lets these names
            // recur, the present flag is what catches a second header within one group.
            Group& g = m_layout.groups.last();
            m_band = s == u"groupheader" ? &g.header : &g.footer;
            if (m_band->present) fail(QStringLiteral("這個群組已有 [%1]").arg(s));
        } else if (s == u"title") m_band = &m_layout.title;
        else if (s == u"pageheader") m_band = &m_layout.pageHeader;
        else if (s == u"columnheader") m_band = &m_layout.columnHeader;
        else if (s == u"detail") m_band = &m_layout.detail;
        else if (s == u"summary") m_band = &m_layout.summary;
        else if (s == u"pagefooter") m_band = &m_layout.pageFooter;
        else fail(QStringLiteral("沒有區段 [%1]").arg(s));
        m_band->present = true;
        // number() refuses negative values, so -1 cannot come from the file and checkBand() can
        // take it as "missing". A band that is absent keeps height 0 and adds nothing to the sums
        // in finish().
        m_band->height = -1; // until given
    }

    double number(const QString& text, const QString& what) const {
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        if (!ok || v < 0) fail(QStringLiteral("%1 應為不小於 0 的數字：%2").arg(what, text));
        return v;
    }
    int whole(const QString& text, const QString& what) const {
        bool ok = false;
        int v = text.trimmed().toInt(&ok);
        if (!ok || v < 1) fail(QStringLiteral("%1 應為正整數：%2").arg(what, text));
        return v;
    }
    QList<double> numbers(const QString& text, int count, const QString& what) const {
        QStringList parts = text.split(u',');
        // The exact count lets callers index the result without a test. An empty place, as in
        // "1,,2,3", is counted and then refused by number().
        if (parts.size() != count) fail(QStringLiteral("%1 應有 %2 個以逗號分開的數字：%3").arg(what).arg(count).arg(text));
        QList<double> out;
        for (const auto& p : parts) out.append(number(p, what));
        return out;
    }
    bool yesNo(const QString& text, const QString& what) const {
        QString t = text.toLower();
        if (t == u"yes") return true;
        if (t == u"no") return false;
        fail(QStringLiteral("%1 應為 yes 或 no：%2").arg(what, text));
    }

    // Splits at '|' outside double quotes.
    QStringList pieces(const QString& value) const {
        // The quotes stay in the pieces for the expression parser, and empty pieces are kept, so
        // there is at least one. For example, 0, 0, 50, 6 | "a|b" | bold gives three pieces, the
        // second being "a|b" with its quotes.
        QStringList out;
        QString cur;
        bool quoted = false;
        for (QChar c : value) {
            if (c == u'"') quoted = !quoted;
            if (c == u'|' && !quoted) {
                out.append(cur.trimmed());
                cur.clear();
            } else
                cur.append(c);
        }
        if (quoted) fail(QStringLiteral("引號沒有結束"));
        out.append(cur.trimmed());
        return out;
    }

    void entry(const QString& key, const QString& value) {
        if (m_section == u"page") return pageEntry(key, value);
        if (m_section == u"label") return labelEntry(key, value);
        if (m_section == u"group") return groupEntry(key, value);
        // section() has refused unknown names, so whatever is left here is a band and m_band is
        // set.
        bandEntry(key, value);
    }

    // Keys that are not given keep the defaults of Layout; a key given twice takes the later
    // value.
    void pageEntry(const QString& key, const QString& value) {
        if (key == u"paper") {
            QString v = value.toUpper();
            if (v == u"A4") m_layout.paper = QPageSize::A4;
            else if (v == u"A3") m_layout.paper = QPageSize::A3;
            else fail(QStringLiteral("paper 應為 A4 或 A3：%1").arg(value));
        } else if (key == u"orientation") {
            QString v = value.toLower();
            if (v == u"portrait") m_layout.orientation = QPageLayout::Portrait;
            else if (v == u"landscape") m_layout.orientation = QPageLayout::Landscape;
            else fail(QStringLiteral("orientation 應為 portrait 或 landscape：%1").arg(value));
        } else if (key == u"margins") {
            auto m = numbers(value, 4, key);
            m_layout.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        } else if (key == u"font") {
            if (value.isEmpty()) fail(QStringLiteral("font 不可空白"));
            m_layout.family = value;
        } else if (key == u"size") {
            m_layout.size = number(value, key);
            if (m_layout.size <= 0) fail(QStringLiteral("size 應大於 0"));
        } else
            fail(QStringLiteral("[page] 沒有「%1」").arg(key));
    }

    void labelEntry(const QString& key, const QString& value) {
        // The grid exists, because section() creates it when [label] opens.
        LabelGrid& g = *m_layout.label;
        if (key == u"across") g.across = whole(value, key);
        else if (key == u"down") g.down = whole(value, key);
        else if (key == u"width") g.width = number(value, key);
        else if (key == u"height") g.height = number(value, key);
        else if (key == u"hspace") g.hspace = number(value, key);
        else if (key == u"vspace") g.vspace = number(value, key);
        else fail(QStringLiteral("[label] 沒有「%1」").arg(key));
    }

    void groupEntry(const QString& key, const QString& value) {
        // Entries reach the group only until its [groupheader] or [groupfooter] opens; after that
        // a pagebreak line is read as a band key and refused.
        Group& g = m_layout.groups.last();
        if (key == u"by") {
            g.by = expression(value);
            g.bySource = value;
            // Field names are looked up when a report is built, long after reading, and the
            // message then needs this line.
            g.lineNumber = m_line;
        } else if (key == u"pagebreak") g.pageBreak = yesNo(value, key);
        else fail(QStringLiteral("[group] 沒有「%1」").arg(key));
    }

    // Checks the syntax only. The result is shared and constant, so copies of an Item or Group can
    // hold the same tree.
    std::shared_ptr<const Expr> expression(const QString& text) const {
        QString why;
        auto e = parseExpression(text, &why);
        if (!e) fail(QStringLiteral("運算式「%1」：%2").arg(text, why));
        return std::make_shared<const Expr>(std::move(*e));
    }

    // Items are appended in file order, which is also the order they are painted in.
    void bandEntry(const QString& key, const QString& value) {
        if (key == u"height") {
            m_band->height = number(value, key);
            return;
        }
        Item item;
        item.lineNumber = m_line;
        QStringList p = pieces(value);
        if (key == u"text") {
            item.kind = Item::Kind::Text;
            // The position and the expression are required, the options are not.
            if (p.size() < 2 || p.size() > 3) fail(QStringLiteral("text 應為「x, y, 寬, 高 | 運算式 | 選項」"));
            auto r = numbers(p[0], 4, key);
            item.rect = QRectF(r[0], r[1], r[2], r[3]);
            if (p[1].isEmpty()) fail(QStringLiteral("text 缺少運算式"));
            item.expr = expression(p[1]);
            item.source = p[1];
            if (p.size() == 3) textOptions(item, p[2]);
        } else if (key == u"line" || key == u"box") {
            item.kind = key == u"line" ? Item::Kind::Line : Item::Kind::Box;
            if (p.size() > 2) fail(QStringLiteral("%1 應為「座標 | width=粗細」").arg(key));
            auto r = numbers(p[0], 4, key);
            // The same four numbers are two end points for a line, but a corner and a size for a
            // box.
            if (item.kind == Item::Kind::Line) item.line = QLineF(r[0], r[1], r[2], r[3]);
            else item.rect = QRectF(r[0], r[1], r[2], r[3]);
            if (p.size() == 2) {
                for (const QString& o : p[1].split(u' ', Qt::SkipEmptyParts)) {
                    if (!o.startsWith(QStringLiteral("width="))) fail(QStringLiteral("%1 沒有選項「%2」").arg(key, o));
                    // Dropping the six characters of "width=" leaves the number, so width=0.4
                    // gives 0.4. A width of 0 is accepted, and Qt draws such a pen one device dot
                    // wide.
                    item.penWidth = number(o.mid(6), QStringLiteral("width"));
                }
            }
        } else
            fail(QStringLiteral("區段 [%1] 沒有「%2」").arg(m_section, key));
        m_band->items.append(std::move(item));
    }

    // Options are separated by blanks, so none can contain one; of two that conflict the later
    // wins. The plain words must be in lower case, while the names before '=' may be in either.
    void textOptions(Item& item, const QString& options) const {
        for (const QString& o : options.split(u' ', Qt::SkipEmptyParts)) {
            QString k = o.section(u'=', 0, 0).toLower();
            QString v = o.section(u'=', 1);
            if (o == u"left") item.align = Qt::AlignLeft;
            else if (o == u"center") item.align = Qt::AlignHCenter;
            else if (o == u"right") item.align = Qt::AlignRight;
            else if (o == u"bold") item.bold = true;
            else if (o == u"wrap") item.wrap = true;
            else if (k == u"size") {
                item.size = number(v, k);
                // Zero must be refused, since an item size of 0 means that the layout's size
                // applies.
                if (item.size <= 0) fail(QStringLiteral("size 應大於 0"));
            } else if (k == u"zero") {
                if (v == u"blank") item.format.blankZero = true;
                else if (v == u"show") item.format.blankZero = false;
                else fail(QStringLiteral("zero 應為 blank 或 show：%1").arg(v));
            } else if (k == u"format") {
                // The pattern allows one comma and, after the point, zeros only: #,##0.00 passes
                // and 0.## does not. It would also match nothing at all, hence the separate test
                // for an empty value.
                static const QRegularExpression re(QStringLiteral("^[#0]*(,[#0]+)?(\\.0+)?$"));
                if (v.isEmpty() || !re.match(v).hasMatch()) fail(QStringLiteral("無法辨識數字格式「%1」").arg(v));
                item.format.thousands = v.contains(u',');
                qsizetype dot = v.indexOf(u'.');
                // In #,##0.00 the point is at index 5 of 8 characters, so 8 - 5 - 1 = 2 decimals.
                // A format without a point fixes 0 decimals, unlike a missing format, which leaves
                // the number as it stands.
                item.format.decimals = dot < 0 ? 0 : int(v.size() - dot - 1);
            } else
                fail(QStringLiteral("text 沒有選項「%1」").arg(o));
        }
    }

    void checkBand(const Band& b, const QString& name) const {
        if (b.present && b.height < 0) fail(QStringLiteral("[%1] 缺少 height").arg(name));
    }

    void finish() {
        Layout& l = m_layout;
        checkBand(l.title, QStringLiteral("title"));
        checkBand(l.pageHeader, QStringLiteral("pageheader"));
        checkBand(l.columnHeader, QStringLiteral("columnheader"));
        checkBand(l.detail, QStringLiteral("detail"));
        checkBand(l.summary, QStringLiteral("summary"));
        checkBand(l.pageFooter, QStringLiteral("pagefooter"));
        for (const Group& g : l.groups) {
            if (!g.by) fail(QStringLiteral("[group] 缺少 by"));
            checkBand(g.header, QStringLiteral("groupheader"));
            checkBand(g.footer, QStringLiteral("groupfooter"));
        }
        QSizeF page = l.pageSize();
        // The page is measured in its orientation: on landscape A4, 297 mm wide, side margins of
        // 150 and 150 are refused.
        if (l.margins.left() + l.margins.right() >= page.width() || l.margins.top() + l.margins.bottom() >= page.height())
            fail(QStringLiteral("邊界超過紙張大小"));
        if (l.label) {
            const LabelGrid& g = *l.label;
            // Zero stands for a measure that was not given. Having across and down at least 1 also
            // keeps the labels per page from being zero, by which the builder divides.
            if (g.across < 1 || g.down < 1 || g.width <= 0 || g.height <= 0)
                fail(QStringLiteral("[label] 需要 across、down、width、height"));
            if (!l.detail.present) fail(QStringLiteral("標籤格式缺少 [detail]"));
            if (l.title.present || l.pageHeader.present || l.columnHeader.present || l.summary.present ||
                l.pageFooter.present || !l.groups.isEmpty())
                fail(QStringLiteral("標籤格式只有 [label] 與 [detail]"));
            if (l.detail.height > g.height) fail(QStringLiteral("[detail] 高於一張標籤"));
            // A label sheet has no headings or footer, so the checks below do not apply to it.
            return;
        }
        // A band with a height but no items is mere space and does not count as content.
        bool any = false;
        for (const Band* b : {&l.title, &l.pageHeader, &l.columnHeader, &l.detail, &l.summary, &l.pageFooter})
            any = any || (b->present && !b->items.isEmpty());
        for (const Group& g : l.groups) any = any || !g.header.items.isEmpty() || !g.footer.items.isEmpty();
        if (!any) fail(QStringLiteral("沒有任何列印內容"));
        double body = page.height() - l.margins.top() - l.margins.bottom();
        double fixed = l.pageHeader.height + l.columnHeader.height + l.pageFooter.height;
        // The first page is the fullest, as it has the title as well. On portrait A4 with 12 mm
        // above and below, 273 mm are left: a title of 14 then allows up to 259 for the other
        // three bands.
        if (l.title.height + fixed > body) fail(QStringLiteral("頁首、欄名與頁尾高於一頁"));
    }

    Layout m_layout;
    QString m_section;
    QStringList m_seen;
    Band* m_band = nullptr;
    int m_line = 0;
};

} // namespace

// Qt gives the size in portrait, A4 as 210 x 297, and landscape swaps it to 297 x 210.
QSizeF Layout::pageSize() const {
    QSizeF s = QPageSize(paper).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

Layout parseLayout(const QString& text, const QString& name) { return LayoutReader(name).read(text); }

Layout loadLayoutFile(const QString& path) {
    QFile f(path);
    // Tested before opening so that a missing file gets its own message; a directory counts as
    // missing too.
    if (!QFileInfo(path).isFile()) throw Error(QStringLiteral("找不到報表格式檔 %1").arg(path));
    if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("無法讀取報表格式檔 %1：%2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) throw Error(QStringLiteral("報表格式檔 %1 不是 UTF-8 文字").arg(path));
    // A byte order mark left in the text would stand before the first '[' and keep that line from
    // being read as a section.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return parseLayout(text, path);
}

QString layoutPath(const QString& name) {
    QString n = name;
    // Whatever follows the last dot counts as an extension: "list" becomes paper/list.layout,
    // while "list.txt" is kept.
    if (QFileInfo(n).suffix().isEmpty()) n += QStringLiteral(".layout");
    return root::file(QStringLiteral("paper/") + n);
}

Layout loadLayout(const QString& name) { return loadLayoutFile(layoutPath(name)); }

// The number is brought to its decimals before the test for zero, so with two decimals and
// blankZero a value of 0.004 prints nothing.
QString formatNumber(const Decimal& value, const NumberFormat& format) {
    Decimal shown = format.decimals >= 0 ? value.withScale(format.decimals) : value;
    if (format.blankZero && shown.isZero()) return QString();
    QString s = shown.toString();
    if (!format.thousands) return s;
    qsizetype start = s.startsWith(u'-') ? 1 : 0;
    qsizetype dot = s.indexOf(u'.');
    qsizetype end = dot < 0 ? s.size() : dot;
    // Commas go in from the right, so the positions still to come do not shift. In -1234567.89 the
    // point is at 8, giving commas at 5 and then 2: -1,234,567.89. Stopping above start keeps -123
    // from becoming -,123.
    for (qsizetype i = end - 3; i > start; i -= 3) s.insert(i, u',');
    return s;
}

} // namespace lorq::report

/*
 * Lays out jobs as pages of drawings in millimetres and paints those pages on a device. paginate()
 * has a Builder check each job's expressions before any job is built; build() then walks the rows,
 * works out the texts and appends drawings to the last page of a shared list. paint() only scales
 * and draws, so one set of pages fits a printer, a preview or a PDF. The check has to come first,
 * because eval() looks up fields, records and values without testing the result.
 */
#include "platform/report/render.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/dbf/table.h"
#include "platform/report/expression.h"
#include <QFont>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPen>

namespace lorq::report {

Job::Job(Layout layout, dbf::RowSet rows) : m_layout(std::move(layout)), m_rows(std::move(rows)) {}

Job& Job::setValue(const QString& name, const dbf::Value& value) {
    // Run value names are matched with their letter case, unlike record names; setting a name
    // again replaces its value.
    m_values.insert(name, value);
    return *this;
}

Job& Job::setValues(const QHash<QString, QString>& values) {
    for (auto it = values.begin(); it != values.end(); ++it) m_values.insert(it.key(), dbf::Value(it.value()));
    return *this;
}

Job& Job::setRecord(const QString& name, dbf::RowSet record) {
    // Stored in lower case, as the lookups also lower the name: A1 and a1 are one record.
    m_records.insert(name.toLower(), std::move(record));
    return *this;
}

Job& Job::setRecord(const QString& name, const dbf::Table& table) { return setRecord(name, dbf::RowSet::load(table)); }

namespace {

// A value while an expression is worked out.
struct Val {
    // The kind tells which member to read. A fresh Val is empty text, which is what a field
    // without a row prints.
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    QString text;
    Decimal number;
    QDate date;
};

// The form used in joins and for comparing group keys. A number appears without the item's format,
// and an invalid date as nothing.
QString plain(const Val& v) {
    switch (v.kind) {
    case Val::Kind::Number: return v.number.toString();
    case Val::Kind::Date: return v.date.isValid() ? roc::longText(v.date) : QString();
    case Val::Kind::Text: break;
    }
    return v.text;
}

// def describes the field and is null for run values, which have none; a blank run value is
// therefore treated as text.
Val fromValue(const dbf::Value& value, const dbf::FieldDef* def) {
    Val v;
    if (auto d = std::get_if<Decimal>(&value)) {
        v.kind = Val::Kind::Number;
        v.number = *d;
    } else if (auto d = std::get_if<QDate>(&value)) {
        v.kind = Val::Kind::Date;
        v.date = *d;
    } else if (std::holds_alternative<std::monostate>(value) && def && def->isNumber()) {
        v.kind = Val::Kind::Number; // a blank number reads 0
    } else if (std::holds_alternative<std::monostate>(value) && def && def->type == dbf::FieldType::Date) {
        // The date stays invalid, so it prints as nothing, yet a join does not mistake it for a
        // number.
        v.kind = Val::Kind::Date;
    } else {
        v.text = text::rtrim(dbf::asText(value));
    }
    return v;
}

// The rows of the report or of one group, for sum() and count().
struct Scope {
    // The end is exclusive: {3, 7} covers rows 3 to 6, and count() gives 4.
    int first = 0;
    int end = 0;
};

// Works on one job and keeps references to it and to the page list, so both must outlive it. Pages
// are added to the common list, but page numbers start at 1 for each job.
class Builder {
public:
    Builder(const Job& job, int copy, QList<Page>& out) : m_job(job), m_layout(job.layout()), m_copy(copy), m_out(out) {
        QSizeF s = m_layout.pageSize();
        m_width = s.width();
        m_height = s.height();
    }

    void check() const {
        auto bands = allBands();
        for (const Band* b : bands)
            for (const Item& item : b->items)
                if (item.expr) checkExpr(*item.expr, item.source, item.lineNumber);
        for (const Group& g : m_layout.groups) checkExpr(*g.by, g.bySource, g.lineNumber);
    }

    // Finds all group boundaries before printing, because a group header may show a sum over rows
    // that have not been printed yet.
    void build() {
        m_pageNumber = 0;
        if (m_layout.isLabel()) return buildLabels();
        const dbf::RowSet& rows = m_job.rows();
        const int n = rows.size();
        const int levels = int(m_layout.groups.size());
        // starts[g][i]: row i begins a group at level g (any outer change begins one too).
        QList<QList<bool>> starts(levels, QList<bool>(n + 1, false));
        QList<QString> previous(levels);
        for (int i = 0; i < n; ++i) {
            // Row 0 begins a group at each level, and a change at one level forces one at all
            // levels inside it. With the keys (A,1), (A,2), (B,2) the outer level starts at rows 0
            // and 2, the inner one at 0, 1 and 2, although its key stays 2 in the last step.
            bool outer = i == 0;
            for (int g = 0; g < levels; ++g) {
                // Keys are compared as trimmed text with the row before, so rows that are not
                // sorted by the key open the same group again.
                QString key = text::trim(plain(eval(*m_layout.groups[g].by, i, {0, n})));
                bool begins = outer || key != previous[g];
                starts[g][i] = begins;
                previous[g] = key;
                outer = begins;
            }
        }
        // The extra entry after the last row ends all open groups: it stops the search in
        // groupEnd() and lets the last footers print.
        for (int g = 0; g < levels; ++g) starts[g][n] = true;
        auto groupEnd = [&](int g, int from) {
            int e = from + 1;
            while (!starts[g][e]) ++e;
            return e;
        };

        Scope all{0, n};
        QList<Scope> open(levels);
        // Without rows there is still one page with headings and summary; row -1 makes the fields
        // print blank.
        startPage(true, n > 0 ? 0 : -1);
        for (int i = 0; i < n; ++i) {
            for (int g = 0; g < levels; ++g) {
                if (!starts[g][i]) continue;
                open[g] = {i, groupEnd(g, i)};
                // When an outer level has just turned the page and printed no header, m_hasBody
                // keeps an inner level from turning it again and leaving a page without body.
                if (i > 0 && m_layout.groups[g].pageBreak && m_hasBody) {
                    finishPage();
                    startPage(false, i);
                }
                place(m_layout.groups[g].header, i, open[g]);
            }
            place(m_layout.detail, i, all);
            // Footers close from the innermost group outwards, while i is still the last row of
            // the group, so their fields show the group that ends.
            for (int g = levels - 1; g >= 0; --g)
                if (starts[g][i + 1]) place(m_layout.groups[g].footer, i, open[g]);
        }
        place(m_layout.summary, n > 0 ? n - 1 : -1, all);
        finishPage();
    }

private:
    QList<const Band*> allBands() const {
        QList<const Band*> b{&m_layout.title, &m_layout.pageHeader, &m_layout.columnHeader, &m_layout.detail,
                             &m_layout.summary, &m_layout.pageFooter};
        for (const Group& g : m_layout.groups) b << &g.header << &g.footer;
        return b;
    }

    [[noreturn]] void unresolved(const QString& what, int line) const {
        QString where = line > 0 ? QStringLiteral(" 第 %1 行").arg(line) : QString();
        throw Error(QStringLiteral("報表格式檔 %1%2：%3").arg(m_layout.name, where, what));
    }

    void checkExpr(const Expr& e, const QString& source, int line) const {
        const dbf::RowSet& rows = m_job.rows();
        switch (e.kind) {
        case Expr::Kind::Field:
            if (rows.fieldIndex(e.text) < 0) unresolved(QStringLiteral("資料表沒有欄位「%1」").arg(e.text), line);
            break;
        case Expr::Kind::Sum: {
            int f = rows.fieldIndex(e.text);
            if (f < 0) unresolved(QStringLiteral("資料表沒有欄位「%1」").arg(e.text), line);
            if (!rows.fields()[f].isNumber()) unresolved(QStringLiteral("欄位「%1」不是數值，不能加總").arg(e.text), line);
            break;
        }
        case Expr::Kind::RecordField: {
            auto it = m_job.records().find(e.record.toLower());
            if (it == m_job.records().end()) unresolved(QStringLiteral("沒有提供資料表「%1」").arg(e.record), line);
            if (it->fieldIndex(e.text) < 0)
                unresolved(QStringLiteral("資料表「%1」沒有欄位「%2」").arg(e.record, e.text), line);
            // eval() reads the record's first row, so there must be one.
            if (it->isEmpty()) unresolved(QStringLiteral("資料表「%1」沒有資料").arg(e.record), line);
            break;
        }
        case Expr::Kind::RunValue:
            if (!m_job.values().contains(e.text)) unresolved(QStringLiteral("沒有設定「$%1」").arg(e.text), line);
            break;
        case Expr::Kind::Join:
            for (const Expr& p : e.parts) checkExpr(p, source, line);
            break;
        default:
            break;
        }
    }

    // Relies on check() having passed. The scope matters to sum() and count() alone; row -1 stands
    // for no row.
    Val eval(const Expr& e, int row, Scope scope) const {
        const dbf::RowSet& rows = m_job.rows();
        Val v;
        switch (e.kind) {
        case Expr::Kind::Literal:
            v.text = e.text;
            break;
        case Expr::Kind::Field: {
            if (row < 0) break; // a summary over no rows: fields print blank
            int f = rows.fieldIndex(e.text);
            v = fromValue(rows.row(row).value(f), &rows.fields()[f]);
            break;
        }
        case Expr::Kind::RecordField: {
            const dbf::RowSet& r = *m_job.records().find(e.record.toLower());
            int f = r.fieldIndex(e.text);
            v = fromValue(r.row(0).value(f), &r.fields()[f]);
            break;
        }
        case Expr::Kind::RunValue:
            v = fromValue(m_job.values().value(e.text), nullptr);
            break;
        case Expr::Kind::Sum: {
            v.kind = Val::Kind::Number;
            int f = rows.fieldIndex(e.text);
            // Adds the rows up anew for each evaluation, so a sum in the detail band of a long
            // report costs rows times rows.
            for (int i = scope.first; i < scope.end; ++i) v.number += dbf::asNumber(rows.row(i).value(f));
            break;
        }
        case Expr::Kind::Count:
            v.kind = Val::Kind::Number;
            v.number = scope.end - scope.first;
            break;
        case Expr::Kind::Page:
            v.kind = Val::Kind::Number;
            v.number = m_pageNumber;
            break;
        case Expr::Kind::Copy:
            v.kind = Val::Kind::Number;
            v.number = m_copy;
            break;
        case Expr::Kind::Join: {
            // Joins from left to right, so order matters: 1 + 2 + "a" gives 3a, but "a" + 1 + 2
            // gives a12.
            v = eval(e.parts.first(), row, scope);
            for (qsizetype i = 1; i < e.parts.size(); ++i) {
                Val next = eval(e.parts[i], row, scope);
                if (v.kind == Val::Kind::Number && next.kind == Val::Kind::Number) {
                    v.number += next.number;
                } else {
                    // The text is built before the kind changes, since plain() goes by the kind
                    // and would otherwise lose a number or date on the left.
                    v.text = plain(v) + plain(next);
                    v.kind = Val::Kind::Text;
                }
            }
            break;
        }
        }
        return v;
    }

    QString show(const Item& item, int row, Scope scope) const {
        Val v = eval(*item.expr, row, scope);
        // The item's format applies when the whole result is a number; a sum joined to a label is
        // already text and prints unformatted.
        if (v.kind == Val::Kind::Number) return formatNumber(v.number, item.format);
        return plain(v);
    }

    // Adds to the last page of the list, so the page must have been started. Texts are fixed here,
    // including page(), and nothing is cut off at the band's height.
    void draw(const Band& band, double left, double top, int row, Scope scope) {
        Page& page = m_out.last();
        for (const Item& item : band.items) {
            Drawing d;
            d.penWidth = item.penWidth;
            switch (item.kind) {
            case Item::Kind::Text:
                d.kind = Drawing::Kind::Text;
                d.rect = item.rect.translated(left, top);
                d.text = show(item, row, scope);
                d.family = m_layout.family;
                d.size = item.size > 0 ? item.size : m_layout.size;
                d.bold = item.bold;
                d.wrap = item.wrap;
                d.align = item.align;
                // Goes on to the next item, so a blank text leaves no drawing.
                if (d.text.isEmpty()) continue;
                break;
            case Item::Kind::Line:
                d.kind = Drawing::Kind::Line;
                d.line = item.line.translated(left, top);
                break;
            case Item::Kind::Box:
                d.kind = Drawing::Kind::Box;
                d.rect = item.rect.translated(left, top);
                break;
            }
            page.drawings.append(std::move(d));
        }
    }

    void newSheet() {
        Page p;
        // The sheet has no margins of its own because the drawings already include those of the
        // layout.
        p.pageLayout = QPageLayout(QPageSize(m_layout.paper), m_layout.orientation, QMarginsF(0, 0, 0, 0),
                                   QPageLayout::Millimeter);
        p.pageLayout.setMode(QPageLayout::FullPageMode);
        p.job = m_layout.name;
        m_out.append(std::move(p));
        ++m_pageNumber;
    }

    // The limit of the body: 297 mm with a bottom margin of 12 and a footer of 8 gives 277. An
    // absent footer has height 0.
    double footerTop() const { return m_height - m_layout.margins.bottom() - m_layout.pageFooter.height; }

    // `row`: the row about to print, whose fields the headings show.
    void startPage(bool first, int row) {
        newSheet();
        m_y = m_layout.margins.top();
        // Headings do not count as body, so place() can tell a page with nothing but headings.
        m_hasBody = false;
        Scope all{0, m_job.rows().size()};
        if (first) put(m_layout.title, row, all);
        put(m_layout.pageHeader, row, all);
        put(m_layout.columnHeader, row, all);
    }

    // Must run before the next page starts, as the footer goes on the last page in the list and
    // shows the current page number.
    void finishPage() {
        if (!m_layout.pageFooter.present) return;
        Scope all{0, m_job.rows().size()};
        draw(m_layout.pageFooter, m_layout.margins.left(), footerTop(), m_lastRow, all);
    }

    void put(const Band& band, int row, Scope scope) {
        if (!band.present) return;
        draw(band, m_layout.margins.left(), m_y, row, scope);
        m_y += band.height;
    }

    // A band of the body: on the next page when it does not fit above the page footer.
    void place(const Band& band, int row, Scope scope) {
        if (!band.present) return;
        // With the limit at 277, a band of 6 at 271 still fits; the small allowance absorbs
        // rounding in the added heights. A band too tall for any page prints on a fresh one, where
        // m_hasBody is false, instead of leaving a page of headings before it. Group headers are
        // not repeated on the new page.
        if (m_hasBody && m_y + band.height > footerTop() + 1e-6) {
            finishPage();
            startPage(false, row);
        }
        put(band, row, scope);
        m_hasBody = true;
        // Set after a possible page change, so the footer of the page just finished shows that
        // page's own last row.
        m_lastRow = row;
    }

    // Starts a sheet only when a row needs it, so a label job without rows adds no page.
    void buildLabels() {
        const LabelGrid& g = *m_layout.label;
        const int perPage = g.across * g.down;
        Scope all{0, m_job.rows().size()};
        for (int i = 0; i < m_job.rows().size(); ++i) {
            int cell = i % perPage;
            if (cell == 0) newSheet();
            double x = m_layout.margins.left() + (cell % g.across) * (g.width + g.hspace);
            double y = m_layout.margins.top() + (cell / g.across) * (g.height + g.vspace);
            draw(m_layout.detail, x, y, i, all);
        }
    }

    const Job& m_job;
    const Layout& m_layout;
    int m_copy;
    QList<Page>& m_out;
    double m_width = 0, m_height = 0;
    double m_y = 0;
    bool m_hasBody = false;
    int m_lastRow = -1; // the last row printed, for the fields of the page header and footer
    int m_pageNumber = 0;
};

} // namespace

QList<Page> paginate(const QList<Job>& jobs, int copy) {
    QList<Page> pages;
    // All jobs are checked before the first is built, so a fault in the last one shows before any
    // layout work is done.
    for (const Job& job : jobs) Builder(job, copy, pages).check();
    for (const Job& job : jobs) Builder(job, copy, pages).build();
    // Reached when there are no jobs, or when all of them are label jobs without rows.
    if (pages.isEmpty()) {
        QStringList names;
        for (const Job& job : jobs) names << job.layout().name;
        throw Error(QStringLiteral("沒有資料可列印：%1").arg(names.join(QStringLiteral("、"))));
    }
    return pages;
}

namespace {

// Margins are left out of the comparison; paper size and orientation decide.
bool sameSheet(const QPageLayout& a, const QPageLayout& b) {
    return a.pageSize().isEquivalentTo(b.pageSize()) && a.orientation() == b.orientation();
}

// Turns to the sheet of the next page. PDF output (and printing through CUPS, which is PDF
// underneath) takes any sheet between pages; other printers and the preview take only a
// change of orientation once painting has begun, and the page is then fitted to the sheet.
void switchSheet(QPagedPaintDevice& device, const QPageLayout& want) {
    if (sameSheet(device.pageLayout(), want)) return;
    auto* printer = dynamic_cast<QPrinter*>(&device);
    // The cast gives null for a device that is no QPrinter, such as the PDF writer.
    bool anySheet = !printer || !printer->paintEngine() || printer->paintEngine()->type() == QPaintEngine::Pdf;
    if (anySheet && device.setPageLayout(want)) return;
    // Also the way out when the device refuses the new sheet; paint() then shrinks or enlarges the
    // page to fit.
    device.setPageOrientation(want.orientation());
}

} // namespace

void paint(const QList<Page>& pages, QPagedPaintDevice& device, bool firstSheetOnly) {
    if (pages.isEmpty()) throw Error(QStringLiteral("沒有資料可列印"));
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setFullPage(true);
    // Set before painting begins, while the device can still take any sheet.
    device.setPageLayout(pages.first().pageLayout);
    QPainter painter;
    if (!painter.begin(&device)) throw Error(QStringLiteral("無法開始列印：印表機或輸出檔無法使用"));
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // begin() has already opened the first page. For later ones the sheet is changed before
        // newPage(), because a new layout takes effect with the next page.
        if (p > 0) {
            if (!firstSheetOnly) switchSheet(device, pages[p].pageLayout);
            device.newPage();
        }
        // Millimetres to device dots, fitted to the sheet when the device kept another one.
        QSizeF want = pages[p].pageLayout.fullRect(QPageLayout::Millimeter).size();
        QSizeF have = device.pageLayout().fullRect(QPageLayout::Millimeter).size();
        double fit = 1;
        // The smaller ratio keeps the whole page on the sheet: an A3 page of 297 x 420 on A4 gives
        // 210 / 297 and 297 / 420, both about 0.707.
        if (!sameSheet(device.pageLayout(), pages[p].pageLayout) && want.width() > 0 && want.height() > 0)
            fit = std::min(have.width() / want.width(), have.height() / want.height());
        // An inch is 25.4 mm, so 600 dots per inch make about 23.6 dots per millimetre.
        const double dotsX = device.logicalDpiX() / 25.4 * fit;
        const double dotsY = device.logicalDpiY() / 25.4 * fit;
        auto rect = [&](const QRectF& r) { return QRectF(r.x() * dotsX, r.y() * dotsY, r.width() * dotsX, r.height() * dotsY); };
        for (const Drawing& d : pages[p].drawings) {
            QPen pen(Qt::black);
            pen.setWidthF(d.penWidth * dotsX);
            painter.setPen(pen);
            // Boxes are outlines, so one drawn after a text does not cover it.
            painter.setBrush(Qt::NoBrush);
            switch (d.kind) {
            case Drawing::Kind::Text: {
                QFont font(d.family);
                // Points need only the fit, since the font made for the device below takes the
                // device's resolution into account.
                font.setPointSizeF(d.size * fit);
                font.setBold(d.bold);
                painter.setFont(QFont(font, &device));
                // The item's alignment is horizontal only. Wrapped text starts at the top of its
                // rectangle, while other text is centred in the height.
                int flags = int(d.align) | (d.wrap ? (Qt::TextWordWrap | Qt::AlignTop) : int(Qt::AlignVCenter));
                painter.drawText(rect(d.rect), flags, d.text);
                break;
            }
            case Drawing::Kind::Line:
                painter.drawLine(QLineF(d.line.x1() * dotsX, d.line.y1() * dotsY, d.line.x2() * dotsX, d.line.y2() * dotsY));
                break;
            case Drawing::Kind::Box:
                painter.drawRect(rect(d.rect));
                break;
            }
        }
    }
    painter.end();
}

} // namespace lorq::report

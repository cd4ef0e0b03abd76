#pragma once
#include "platform/core/decimal.h"
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

// Report and label layouts: text files of our own under `paper` in the installation root.
//
// A layout is a list of sections, each "[name]" on a line of its own followed by
// "key = value" lines. Blank lines and lines starting with '#' are ignored. Lengths are
// millimetres, font sizes points. Example:
//
//   [page]
//   paper = A4                  # A4 or A3
//   orientation = portrait      # portrait or landscape
//   margins = 15, 12, 15, 12    # left, top, right, bottom
//   font = Noto Sans CJK TC     # the family of every text
//   size = 10                   # the default size of texts
//
//   [title]                     # printed once, at the top of the first page
//   height = 14
//   text = 0, 0, 180, 8 | a1.校名 + " 清冊" | center size=14 bold
//   line = 0, 12, 180, 12 | width=0.4
//
//   [group]                     # a group: consecutive rows whose key reads the same
//   by = 單位
//   pagebreak = yes             # each group after the first starts a new page
//   [groupheader]               # header and footer of the group declared last
//   ...
//   [groupfooter]
//   text = 100, 0, 40, 6 | sum(金額) | right format=#,##0
//
// Bands: title, pageheader (top of every page), columnheader (below the page header on
// every page), groupheader and groupfooter (each after a [group]; groups nest in the order
// they are declared, outermost first), detail (one per row), summary (after the last row),
// pagefooter (at the foot of every page). Band keys: height, and any number of items:
//   text = x, y, w, h | expression | options
//   line = x1, y1, x2, y2 [| width=mm]
//   box  = x, y, w, h [| width=mm]
// Positions are relative to the band's top-left corner at the left margin.
// Text options: left, center, right; bold; wrap; size=points; format=#,##0 or #,##0.00 or
// 0.00 (a comma asks for thousands separators, the places after the point are the
// decimals); zero=blank (a zero amount prints nothing) or zero=show (the default).
//
// Expressions: a field of the current row (姓名); a field of a named record (a1.校名);
// a run value set by the screen ($印); a literal in double quotes ("合計"); sum(field) and
// count(), over the group in group bands and over the whole report elsewhere; page() (the
// page number within the report); copy() (the copy number of a print of several copies,
// 1 otherwise). The parts are joined with '+': two numbers add, anything else joins as
// text. Text fields print without their trailing blanks, dates as ROC dates (114/01/31).
//
// Label layouts have a [label] section (across, down, width, height of one label, and
// hspace, vspace between labels) and print their detail band once per row in each label,
// filling a row of labels left to right and the page top to bottom.
namespace lorq::report {

struct Expr; // a parsed expression (expression.h)

struct NumberFormat {
    bool thousands = false; // "1,234,567"
    int decimals = -1;      // -1: as the value stands
    bool blankZero = false; // zero prints nothing
};

struct Item {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;         // text and box, mm within the band
    QLineF line;         // line, mm within the band
    double penWidth = 0.2; // mm
    std::shared_ptr<const Expr> expr;
    QString source;      // the expression as written, for messages
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    bool wrap = false;
    double size = 0;     // points; 0 takes the layout's size
    NumberFormat format;
    int lineNumber = 0;  // where in the file, for messages
};

struct Band {
    bool present = false;
    double height = 0; // mm
    QList<Item> items;
};

struct Group {
    std::shared_ptr<const Expr> by;
    QString bySource;
    int lineNumber = 0; // of its "by", for messages
    bool pageBreak = false;
    Band header;
    Band footer;
};

struct LabelGrid {
    int across = 0;
    int down = 0;
    double width = 0;  // one label, mm
    double height = 0;
    double hspace = 0; // between labels
    double vspace = 0;
};

struct Layout {
    QString name; // the file it was read from (or the name given), for messages
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // left, top, right, bottom, mm
    QString family = QStringLiteral("Noto Sans CJK TC");
    double size = 10; // points

    Band title, pageHeader, columnHeader, detail, summary, pageFooter;
    QList<Group> groups;
    std::optional<LabelGrid> label;

    bool isLabel() const { return label.has_value(); }
    // The page in its orientation, mm.
    QSizeF pageSize() const;
};

// Parses a layout's text; `name` names it in messages. Throws lorq::Error naming the layout
// and the line for anything it cannot read.
Layout parseLayout(const QString& text, const QString& name);
// Reads a layout file (UTF-8). A missing or unreadable file throws lorq::Error naming it.
Layout loadLayoutFile(const QString& path);
// The layout of that name under `paper` in the installation root (the extension ".layout"
// is added when the name has none; the name is found ignoring letter case).
Layout loadLayout(const QString& name);
QString layoutPath(const QString& name);

// How a number prints in a text item.
QString formatNumber(const Decimal& value, const NumberFormat& format);

} // namespace lorq::report

#pragma once
#include "platform/dbf/query.h"
#include "platform/report/layout.h"
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;

namespace lorq::dbf {
class Table;
}

namespace lorq::report {

// One layout over what it prints: the rows of its table, the run values that the screen
// sets ($印, $備, ...) and named records read by field (a1.校名, a1.年月).
class Job {
public:
    explicit Job(Layout layout, dbf::RowSet rows = dbf::RowSet());

    Job& setValue(const QString& name, const dbf::Value& value);
    Job& setValues(const QHash<QString, QString>& values);
    // A named record: its first row answers `name.field`.
    Job& setRecord(const QString& name, dbf::RowSet record);
    Job& setRecord(const QString& name, const dbf::Table& table);

    const Layout& layout() const { return m_layout; }
    const dbf::RowSet& rows() const { return m_rows; }
    const QHash<QString, dbf::Value>& values() const { return m_values; }
    const QHash<QString, dbf::RowSet>& records() const { return m_records; }

private:
    Layout m_layout;
    dbf::RowSet m_rows;
    QHash<QString, dbf::Value> m_values;   // keys as given
    QHash<QString, dbf::RowSet> m_records; // keys in lower case
};

// What the writer puts on paper, in millimetres from the top-left corner of the sheet and
// fonts in points, so that every device shows the same page.
struct Drawing {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;
    QLineF line;
    double penWidth = 0.2;
    QString text;
    QString family;
    double size = 10;
    bool bold = false;
    bool wrap = false;
    Qt::Alignment align = Qt::AlignLeft;
};

struct Page {
    QPageLayout pageLayout; // the sheet, full page, no margins of its own
    QList<Drawing> drawings;
    QString job;            // the layout it belongs to
};

// Lays the jobs out one after another, each starting on a new sheet. `copy` is what copy()
// prints. Every expression is checked against its job first: a field, record or run value
// that is not there throws lorq::Error naming the layout, before any page is made. Throws
// lorq::Error when nothing at all would be printed (label layouts over no rows).
QList<Page> paginate(const QList<Job>& jobs, int copy = 1);

// Paints the pages onto a device on which no painting has begun (a PDF writer, a printer).
// Each page goes on its own sheet where the device can change sheets between pages (PDF,
// and printing through CUPS); elsewhere, and always with `firstSheetOnly` (Qt's preview
// shows every page on one sheet), a page of another sheet is scaled to fit the one there is.
// Throws lorq::Error when the device cannot be painted on.
void paint(const QList<Page>& pages, QPagedPaintDevice& device, bool firstSheetOnly = false);

} // namespace lorq::report

#pragma once
#include "platform/dbf/query.h"
#include "platform/dbf/value.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace lorq::xls {

// A one-sheet Excel 5.0 workbook: an optional row of headings, then one row per record.
// Cells take the values of the table store: text (written as Big5, code page 950), numbers
// (whole numbers and two-place amounts as compact RK cells, others as 8-byte floating point),
// dates and date-times (day numbers of the 1900 calendar, with a date format), logicals.
// An empty value, a blank text, a null date leave the cell empty.
class Workbook {
public:
    static constexpr int kMaxRows = 16384;    // rows of an Excel 5.0 sheet, headings included
    static constexpr int kMaxColumns = 256;   // columns of an Excel 5.0 sheet
    static constexpr int kMaxTextBytes = 255; // Big5 bytes of one text cell

    void setHeadings(const QStringList& headings) { m_headings = headings; }
    const QStringList& headings() const { return m_headings; }
    void addRow(QList<dbf::Value> cells) { m_rows.append(std::move(cells)); }
    int rowCount() const { return int(m_rows.size()); }

    // Writes the workbook to `path` through a temporary file beside it, then replaces an
    // earlier file of that name. The sheet is named after the file's stem. Throws lorq::Error,
    // naming the file, for a sheet beyond Excel 5.0's size, a text outside Big5 or longer
    // than a cell holds, a date before 1900, or a file that cannot be written; nothing is
    // replaced then.
    void save(const QString& path) const;

    // The rows of a query: the field names as headings, then one row per record with every
    // field except those named in `omit` (compared ignoring case), in field order. Blanks
    // that pad text fields are trimmed off.
    static Workbook fromRows(const dbf::RowSet& rows, const QStringList& omit = {});

private:
    QStringList m_headings;
    QList<QList<dbf::Value>> m_rows;
};

// Workbook::fromRows(rows, omit).save(path).
void exportRows(const dbf::RowSet& rows, const QString& path, const QStringList& omit = {});

} // namespace lorq::xls

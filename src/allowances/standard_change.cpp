/*
 * Merges a new pay standard row by row into the existing one, and tells from a marker row whether
 * that has been done. mergeStandard first saves the old rows, then updates those it can match and
 * appends some of those it cannot. The constants of the change sit in one shared object, which
 * standardMerged reads for its marker.
 */
#include "allowances/standard_change.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/dbf/query.h"
#include <QDir>
#include <QFileInfo>

namespace lorq::allowances {

using dbf::Table;
using dbf::Value;

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
} // namespace

const StandardChange& standardChange() {
    // Built once, on the first call. The values are given by position, so their order must follow
    // the fields of StandardChange.
    static const StandardChange c{s("114"), s("113"), s("a2_113"), s("公"), s("800"), 63570, s("11402"),
                                  {s("01"), s("02")}};
    return c;
}

bool standardMerged(const Table& a2) {
    const StandardChange& c = standardChange();
    for (int r : a2.visibleRows())
        if (!a2.isDeleted(r) && a2.trimmed(r, u"區分").startsWith(c.sentinelCategory) &&
            a2.trimmed(r, u"薪額").startsWith(c.sentinelGrade) && a2.number(r, u"月支") == Decimal(c.sentinelPay))
            return true;
    return false;
}

MergeResult mergeStandard(Table& a2, const QString& newStandard, const QString& backup) {
    if (!Table::exists(newStandard))
        throw Error(s("找不到新薪資標準 %1，薪資標準未調整!!").arg(QDir::toNativeSeparators(Table::resolve(newStandard))));
    Table fresh = Table::open(newStandard);
    // The backup comes before the first change to a2; written later, it would already hold new
    // amounts.
    if (!Table::exists(backup)) {
        QList<QList<Value>> rows;
        // Counts through rowCount() instead of visibleRows(), so the backup does not depend on
        // which rows are visible.
        for (int r = 0; r < a2.rowCount(); ++r) {
            if (a2.isDeleted(r)) continue;
            QList<Value> row;
            for (int f = 0; f < a2.fieldCount(); ++f) row << a2.value(r, f);
            rows << row;
        }
        dbf::writeTable(backup, a2.fields(), rows);
    }
    // Asked anew for each incoming row, so the search also sees rows appended earlier in this run.
    auto live = [&] {
        QList<int> rows;
        for (int r : a2.visibleRows())
            if (!a2.isDeleted(r)) rows << r;
        return rows;
    };
    MergeResult result;
    for (int n : fresh.visibleRows()) {
        if (fresh.isDeleted(n)) continue;
        const QString cat = fresh.trimmed(n, u"區分"), grade = fresh.trimmed(n, u"薪額"), post = fresh.trimmed(n, u"職務");
        const bool worker = cat.startsWith(u'工');
        int target = -1;
        for (int r : live()) {
            if (a2.trimmed(r, u"區分") != cat || a2.trimmed(r, u"薪額") != grade) continue;
            // Worker rows (工) match on category and grade alone; the others must agree on 職務 too.
            if (!worker && a2.trimmed(r, u"職務") != post) continue;
            target = r;
            break;
        }
        auto take = [&](std::initializer_list<const char*> fields) {
            QList<std::pair<QString, Value>> values;
            for (const char* f : fields) values.append({s(f), Value(fresh.number(n, s(f)))});
            a2.setValues(target, values);
        };
        if (target >= 0) {
            ++result.updated;
            take({"公保", "健保"});
            // An amount is replaced only while a2 still holds the old one. With 原月支 30,000 and 月支
            // 30,900, a row at 30,000 moves to 30,900, but one set to 31,000 by hand stays.
            if (fresh.number(n, u"原月支") == a2.number(target, u"月支")) take({"月支", "原月支"});
            if (fresh.number(n, u"原專業") == a2.number(target, u"專業")) take({"專業", "原專業", "專業分", "原專業分"});
            if (!worker && fresh.number(n, u"原主管") == a2.number(target, u"主管")) take({"主管", "原主管", "主管免稅"});
            continue;
        }
        if (worker) continue;
        QStringList fields;
        if (cat == u"教")
            fields = {s("區分"), s("薪額"), s("月支"), s("專業"), s("專業分"), s("公保"), s("健保"), s("互助"), s("原月支"),
                      s("原專業"), s("原專業分")};
        else if (cat == u"職")
            fields = {s("區分"), s("職務"), s("專業"), s("原專業")};
        else if (cat == u"保")
            fields = {s("區分"), s("薪額"), s("月支"), s("原月支")};
        else
            continue;
        // Only the fields listed for the category are filled in the new row.
        QList<std::pair<QString, Value>> values;
        for (const QString& f : fields) values.append({f, fresh.value(n, f)});
        a2.append(values);
        ++result.appended;
    }
    return result;
}

} // namespace lorq::allowances

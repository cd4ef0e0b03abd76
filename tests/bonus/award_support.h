#pragma once
// In-memory inputs of the assessment award tests. The rates are those of the fixed-pay
// tests (civil-service insurance, pension fund); grade amounts, dues and allowances are test
// inputs chosen to exercise the rules, not standards.
#include "bonus/assessment.h"
#include "platform/dbf/query.h"
#include <QHash>
#include <QVariant>
#include <initializer_list>
#include <utility>

namespace lorq::bonus::test {

inline Decimal dec(const char* text) { return Decimal::fromString(QString::fromUtf8(text)); }

using Cells = std::initializer_list<std::pair<const char*, QVariant>>;

// A row set with the named fields (text fields C(40); a field given an int or a double
// in some row is a number; 日 is a date) and rows.
inline dbf::RowSet rowSet(std::initializer_list<const char*> fields, std::initializer_list<Cells> rows) {
    QList<dbf::FieldDef> defs;
    for (const char* f : fields) {
        const QString name = QString::fromUtf8(f);
        if (name == QStringLiteral("日")) defs << dbf::FieldDef::date(name);
        else defs << dbf::FieldDef::text(name, 40);
    }
    // Fields named in rows with a number become numbers.
    for (const Cells& r : rows)
        for (const auto& [f, v] : r) {
            const QString name = QString::fromUtf8(f);
            for (dbf::FieldDef& d : defs)
                if (d.name == name && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double))
                    d = dbf::FieldDef::number(name, 12, 4);
        }
    dbf::RowSet set(defs);
    for (const Cells& r : rows) {
        QList<dbf::Value> values(defs.size());
        for (const auto& [f, v] : r) {
            const int i = set.fieldIndex(QString::fromUtf8(f));
            if (v.typeId() == QMetaType::QDate) values[i] = v.toDate();
            else if (v.typeId() == QMetaType::Double) values[i] = Decimal::fromDouble(v.toDouble(), 6).normalized();
            else if (defs[i].isNumber()) values[i] = Decimal::fromString(v.toString());
            else values[i] = v.toString();
        }
        set.append(values);
    }
    return set;
}

// The pay standards of the tests: category 公 grades 0505 (top), 0490, 0475; category 教
// grades 0450, 0430 with their professional allowance; category 警 posts for the technical
// and danger allowances and the professional allowance of category 公.
inline dbf::RowSet standards() {
    return rowSet({"區分", "薪額", "職務", "月支", "原月支", "專業", "原專業", "主管", "原主管", "公保", "互助",
                   "警助", "技術", "警勤"},
                  {
                      {{"區分", "公"}, {"薪額", "0505"}, {"月支", 40000}, {"原月支", 39000}, {"公保", 40000}, {"互助", 300}, {"警助", 0}},
                      {{"區分", "公"}, {"薪額", "0490"}, {"月支", 38000}, {"原月支", 37000}, {"公保", 38000}, {"互助", 300}, {"警助", 0}},
                      {{"區分", "公"}, {"薪額", "0475"}, {"月支", 36001}, {"原月支", 35000}, {"公保", 36001}, {"互助", 250}, {"警助", 0}},
                      {{"區分", "公"}, {"職務", "專8"}, {"專業", 20000}, {"原專業", 19500}},
                      {{"區分", "公"}, {"職務", "主7"}, {"主管", 5000}, {"原主管", 4800}},
                      {{"區分", "教"}, {"薪額", "0450"}, {"月支", 35000}, {"原月支", 34000}, {"專業", 21000}, {"原專業", 20500}, {"公保", 35000}},
                      {{"區分", "教"}, {"薪額", "0430"}, {"月支", 33000}, {"原月支", 32000}, {"專業", 20000}, {"原專業", 19500}, {"公保", 33000}},
                      {{"區分", "警"}, {"職務", "技1"}, {"技術", 1800}},
                      {{"區分", "警"}, {"職務", "勤1"}, {"警勤", 2500}},
                  });
}

// The unit record's settings of the tests.
inline AwardSettings settings() {
    AwardSettings s;
    s.ratio = {1, 1, 1, 1, 1, 1};
    s.taxable = {true, true, true, true, true, true};
    s.bonus = true;
    s.difference = true;
    s.sameMonths = true;
    s.split = false;
    s.employer = true;
    s.mutualAid = true;
    s.aidRate = 1;
    s.policeAid = false;
    s.pension = true;
    s.pensionMultiple = 2;
    s.pensionRate = dec("0.15");
    s.pensionOwn = dec("0.35");
    s.civilRate = dec("0.0722");
    s.civilRateYear = dec("0.0889");
    s.civilOwn = dec("0.35");
    s.civilUnit = dec("0.65");
    s.taxRate = dec("0.05");
    s.taxFloor = 2001;
    return s;
}

} // namespace lorq::bonus::test

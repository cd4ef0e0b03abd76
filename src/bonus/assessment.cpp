/*
 * Works out one person's award row in two stages. computeAward looks up the pay standards for the
 * grades before and after, writes the amounts under the prefixes 前_ and 後_, clears what the
 * settings switch off and sets the withheld months. It then hands the row to totalAward, which
 * needs only the row, the settings and the deduction, and so can also total a row whose amounts
 * were filled in some other way. The Award is the shared state: later steps read fields that
 * earlier ones wrote, so their order matters.
 */
#include "bonus/assessment.h"
#include "platform/core/big5.h"
#include "platform/dbf/table.h"

namespace lorq::bonus {

namespace {

// The index ties this array to the two below and to ratio and taxable. The first three items must
// stay first, because totalAward also looks up their 上 fields.
const QString kItemNames[AwardSettings::kItems] = {QStringLiteral("月"), QStringLiteral("專"), QStringLiteral("主"),
                                                   QStringLiteral("地"), QStringLiteral("技"), QStringLiteral("警")};
const char* const kRatioFields[AwardSettings::kItems] = {"考_月比", "考_專比", "考_主比",
                                                         "考_地比", "考_技比", "考_警比"};
const char* const kTaxFields[AwardSettings::kItems] = {"考_月稅", "考_專稅", "考_主稅",
                                                       "考_地稅", "考_技稅", "考_警稅"};

Decimal R(const Decimal& d) { return d.roundHalfAway(0); }
Decimal whole(const Decimal& d, Rounding r) { return r == Rounding::Round ? d.roundHalfAway(0) : d.truncated(0); }

// Reads the first row only. A missing column or an empty table gives 0, so a switch is then off
// and a rate is 0.
Decimal unitNumber(const dbf::Table& a1, const char* field) {
    const QString name = QString::fromUtf8(field);
    return a1.hasField(name) && a1.rowCount() > 0 ? a1.number(0, name) : Decimal();
}
bool unitFlag(const dbf::Table& a1, const char* field) { return unitNumber(a1, field) == 1; }

QString trimmedOf(const dbf::RowSet::Ref& r, const char* field) { return r.trimmed(QString::fromUtf8(field)); }
Decimal numberOf(const dbf::RowSet::Ref& r, const char* field) { return r.number(QString::fromUtf8(field)); }

// The first a2 row of the category whose key field equals the key (both trimmed, exact).
std::optional<int> standardRow(const dbf::RowSet& a2, const QString& category, const QString& keyField,
                               const QString& key) {
    for (int i = 0; i < a2.size(); ++i)
        if (a2.trimmed(i, u"區分") == category && a2.trimmed(i, keyField) == key) return i;
    return std::nullopt;
}

bool startsWithAny(const QString& s, std::initializer_list<const char*> heads) {
    for (const char* h : heads)
        if (s.startsWith(QString::fromUtf8(h))) return true;
    return false;
}

// One side of the row (prefix 前_ or 後_) from its grade key.
void computeSide(Award& row, const QString& p, const QString& grade, const dbf::RowSet::Ref& b1,
                 const AwardSettings& s, const AwardSources& src, const QDate& today, bool after) {
    // a2 must be set, while b2 may be null. An amount is written only where its rule applies and
    // its standard is found; otherwise the row keeps what it held.
    const dbf::RowSet& a2 = *src.a2;
    auto f = [&p](const char* item) { return p + QString::fromUtf8(item); };
    const QString category = trimmedOf(b1, "區月");
    // Kept outside the block because the professional allowance can fall back on this row.
    std::optional<int> gradeRow;
    if (!category.isEmpty()) {
        gradeRow = standardRow(a2, category, QStringLiteral("薪額"), grade);
        if (gradeRow) {
            const int g = *gradeRow;
            const Decimal multiple = numberOf(b1, "月支比");
            row[f("月")] = R(a2.number(g, u"月支") * multiple);
            row[f("月上")] = R(a2.number(g, u"原月支") * multiple);
            // A non-zero 福 in the staff record leaves the person out; 警 and 退 work the same way
            // below.
            if (s.mutualAid && numberOf(b1, "福").isZero()) row[f("福")] = R(a2.number(g, u"互助") * s.aidRate);
            if (s.policeAid && numberOf(b1, "警").isZero())
                row[f("警助")] = R(a2.number(g, u"警助") * s.policeRate);
            if (s.pension && startsWithAny(category, {"公", "警", "軍"}) && numberOf(b1, "退").isZero()) {
                // The standard amount itself, without the person's multiple.
                const Decimal t = R(a2.number(g, u"月支") * s.pensionMultiple * s.pensionRate);
                row[f("撫自")] = R(t * s.pensionOwn);
                // Taken as the remainder, not rounded separately, so both parts add up to t: 1001
                // at a share of 0.35 gives 350 and 651.
                row[f("撫補")] = t - row[f("撫自")];
            }
            // The first level's amount switches the allowance on for all three levels. Only a 地 of
            // exactly 1 excludes the person.
            if (s.regionalAmount[0] > 0 && numberOf(b1, "地") != 1) {
                const int level = int(numberOf(b1, "地加級別").toInt64());
                if (level >= 1 && level <= 3) {
                    QDate hireDate;
                    const dbf::Value hired = b1.value(u"日");
                    // A value that is not a date leaves hireDate invalid; seniorityRate then
                    // returns 0 and only the flat amount remains.
                    if (auto d = std::get_if<QDate>(&hired)) hireDate = *d;
                    const Decimal k = seniorityRate(hireDate, today, s.regionalCap[level - 1]);
                    // Needs the 月 written above. A flat 1000 with a 月 of 30000 and a rate of 0.04
                    // gives 1000 + 1200 = 2200.
                    row[f("地")] = s.regionalAmount[level - 1] + R(row[f("月")] * k);
                }
            }
        }
        // Civil-service insurance.
        const QString code = trimmedOf(b1, "保險");
        const bool thirtyYears = code.startsWith(QStringLiteral("公30年"));
        if (code.startsWith(QStringLiteral("公保")) || thirtyYears) {
            // This also runs when no grade row was found. The person's first row in b2 then
            // replaces the amount, whether or not the standard had one.
            Decimal insured = gradeRow ? a2.number(*gradeRow, u"公保") : Decimal();
            const QString no = trimmedOf(b1, "no");
            if (src.b2)
                for (int i = 0; i < src.b2->size(); ++i)
                    if (src.b2->trimmed(i, u"no") == no) {
                        insured = src.b2->number(i, u"保額");
                        break;
                    }
            Decimal rate = s.civilRate;
            // Whole codes are compared here, so any other code beginning with 公保 or 公30年 keeps the
            // general rate.
            if (code == QStringLiteral("公保年")) rate = s.civilRateYear;
            else if (code == QStringLiteral("公保年A")) rate = s.civilRateA;
            else if (code == QStringLiteral("公保年F")) rate = s.civilRateF;
            else if (code == QStringLiteral("公保年L")) rate = s.civilRateL;
            const Decimal premium = R(insured * rate) * (s.civilOwn + s.civilUnit);
            // The unit's part is fixed before 保比 is applied, so a lower 保比 reduces only the
            // person's part. An insured 40000 at a rate of 0.08 with shares 0.35 and 0.65 gives
            // 3200, split 1120 and 2080; a 保比 of 0.5 leaves 560 and 2080.
            Decimal own = R(premium * s.civilOwn);
            Decimal unit = premium - own;
            own = R(own * numberOf(b1, "保比"));
            if (thirtyYears) {
                // The unit takes over what the person would have paid: 2640 and 0 in that example.
                unit += own;
                own = 0;
            }
            row[f("公自")] = own;
            row[f("公補")] = unit;
            // One field without a prefix, taken from the side after; assessmentInsuranceSpread
            // places the person by it.
            if (after) row[QStringLiteral("公保額")] = insured;
        }
    }
    // Professional allowance.
    const QString proCategory = trimmedOf(b1, "區專");
    const QString proKey = trimmedOf(b1, "專業");
    if (!proCategory.isEmpty() && !proKey.isEmpty()) {
        // 員 is looked up by pay grade and the listed categories by post. Any other category uses
        // the grade row found for the base pay, which may be absent.
        std::optional<int> r;
        if (proCategory.startsWith(QStringLiteral("員")))
            r = standardRow(a2, proCategory, QStringLiteral("薪額"), proKey);
        else if (startsWithAny(proCategory, {"公", "職", "工", "醫", "軍", "警"}))
            r = standardRow(a2, proCategory, QStringLiteral("職務"), proKey);
        else
            r = gradeRow;
        if (r) {
            const Decimal multiple = numberOf(b1, "專業比");
            row[f("專")] = R(a2.number(*r, u"專業") * multiple);
            row[f("專上")] = R(a2.number(*r, u"原專業") * multiple);
        }
    }
    // Supervisory allowance.
    const QString supCategory = trimmedOf(b1, "區主");
    const QString supKey = trimmedOf(b1, "主管");
    if (!supCategory.isEmpty() && !supKey.isEmpty()) {
        if (auto r = standardRow(a2, supCategory, QStringLiteral("職務"), supKey)) {
            const Decimal multiple = numberOf(b1, "主管比");
            row[f("主")] = R(a2.number(*r, u"主管") * multiple);
            row[f("主上")] = R(a2.number(*r, u"原主管") * multiple);
        }
    }
    // Technical and danger allowances of a post of category 警, as the standard states them.
    const QString police = QStringLiteral("警");
    if (const QString post = trimmedOf(b1, "技術"); !post.isEmpty())
        if (auto r = standardRow(a2, police, QStringLiteral("職務"), post)) row[f("技")] = a2.number(*r, u"技術");
    if (const QString post = trimmedOf(b1, "警勤"); !post.isEmpty())
        if (auto r = standardRow(a2, police, QStringLiteral("職務"), post)) row[f("警")] = a2.number(*r, u"警勤");
}

} // namespace

AwardSettings AwardSettings::read(const dbf::Table& a1) {
    AwardSettings s;
    for (int i = 0; i < kItems; ++i) {
        s.ratio[i] = unitNumber(a1, kRatioFields[i]);
        s.taxable[i] = unitFlag(a1, kTaxFields[i]);
    }
    s.bonus = unitFlag(a1, "考_獎");
    s.difference = unitFlag(a1, "考_額");
    s.sameMonths = unitFlag(a1, "考_扣");
    s.split = unitFlag(a1, "上");
    s.employer = unitFlag(a1, "政");
    s.mutualAid = unitFlag(a1, "助");
    s.policeAid = unitFlag(a1, "警");
    s.pension = unitFlag(a1, "撫");
    s.aidRate = unitNumber(a1, "助_比");
    s.policeRate = unitNumber(a1, "警_比");
    s.pensionMultiple = unitNumber(a1, "撫_倍");
    s.pensionRate = unitNumber(a1, "撫_比");
    s.pensionOwn = unitNumber(a1, "撫_自");
    s.regionalAmount = {unitNumber(a1, "地"), unitNumber(a1, "地2"), unitNumber(a1, "地3")};
    s.regionalCap = {unitNumber(a1, "地上"), unitNumber(a1, "地上2"), unitNumber(a1, "地上3")};
    s.civilRate = unitNumber(a1, "公_比");
    s.civilRateYear = unitNumber(a1, "公年_比");
    s.civilRateA = unitNumber(a1, "公年_比A");
    s.civilRateF = unitNumber(a1, "公年_比F");
    s.civilRateL = unitNumber(a1, "公年_比L");
    s.civilOwn = unitNumber(a1, "公_自");
    s.civilUnit = unitNumber(a1, "公_單");
    s.taxRate = unitNumber(a1, "稅_比");
    s.taxFloor = unitNumber(a1, "稅_下");
    return s;
}

Award Award::load(const dbf::Table& c6, int row) {
    Award a;
    a.before = c6.trimmed(row, u"考前");
    a.after = c6.trimmed(row, u"考後");
    // Only number columns are held, so store leaves the ledger's other text columns alone apart
    // from the two grades.
    for (const dbf::FieldDef& f : c6.fields())
        if (f.isNumber()) a.n.insert(f.name, c6.number(row, f.name));
    return a;
}

void Award::store(dbf::Table& c6, int row) const {
    QList<std::pair<QString, dbf::Value>> values;
    values.append({QStringLiteral("考前"), dbf::Value(before)});
    values.append({QStringLiteral("考後"), dbf::Value(after)});
    // Amounts without a column in c6 are skipped, so a ledger that lacks one can still be written.
    for (auto it = n.begin(); it != n.end(); ++it)
        if (c6.hasField(it.key())) values.append({it.key(), dbf::Value(it.value())});
    c6.setValues(row, values);
}

Decimal seniorityRate(const QDate& hired, const QDate& today, const Decimal& cap) {
    if (!hired.isValid() || !today.isValid()) return 0;
    const qint64 days = hired.daysTo(today);
    if (days < 365) return 0;
    // Integer division drops the part year: 800 days count as 2 and give 0.04, or 0.03 under a cap
    // of 0.03.
    const Decimal k = Decimal(days / 365) * Decimal::fromRaw(2, 2);
    return k > cap ? cap : k;
}

Decimal deductionOf(const StaffRef& staff) { return staff ? staff->number(u"抵扣") : Decimal(); }

void computeAward(Award& row, const StaffRef& staff, const AwardSettings& s, const AwardSources& src,
                  Rounding rounding, const QDate& today) {
    if (staff) {
        if (!row.before.isEmpty())
            computeSide(row, QStringLiteral("前_"), row.before, *staff, s, src, today, false);
        if (!row.after.isEmpty())
            computeSide(row, QStringLiteral("後_"), row.after, *staff, s, src, today, true);
    }
    // Clearing has to follow computeSide, which fills these fields whatever the switch, and
    // precede totalAward, which adds them up.
    if (!s.split)
        for (const char* f : {"前_月上", "前_專上", "前_主上", "後_月上", "後_專上", "後_主上"})
            row[QString::fromUtf8(f)] = 0;
    if (!s.employer)
        for (const char* f : {"前_公補", "後_公補", "前_撫補", "後_撫補"}) row[QString::fromUtf8(f)] = 0;
    // With 考_扣 off, one month less is withheld: a 月 of 7 gives 6, and 0 stays 0.
    Decimal months = s.sameMonths ? row.get(QStringLiteral("月")) : row.get(QStringLiteral("月")) - 1;
    if (months.isNegative()) months = 0;
    row[QStringLiteral("扣月")] = months;
    // Stored in three fields because totalAward reads each on its own, for aid, insurance and
    // pension.
    row[QStringLiteral("月_公")] = months;
    row[QStringLiteral("月_退")] = months;
    totalAward(row, s, deductionOf(staff), rounding);
}

void totalAward(Award& row, const AwardSettings& s, const Decimal& deduction, Rounding rounding) {
    auto v = [&row](const QString& p, const QString& item) { return row.get(p + item); };
    const QString before = QStringLiteral("前_"), after = QStringLiteral("後_");
    for (const QString& p : {before, after}) {
        Decimal total, previous;
        // Each weighted item is rounded before it is added: two items of 10.5 give 22, not 21.
        for (int i = 0; i < AwardSettings::kItems; ++i) total += R(v(p, kItemNames[i]) * s.ratio[i]);
        for (int i = 0; i < 3; ++i) previous += R(v(p, kItemNames[i] + QStringLiteral("上")) * s.ratio[i]);
        row[p + QStringLiteral("總")] = total;
        row[p + QStringLiteral("總上")] = previous;
    }
    const Decimal multiple = row.get(QStringLiteral("倍"));
    const Decimal months = row.get(QStringLiteral("月"));
    const Decimal taxFree = Decimal(1) - row.get(QStringLiteral("免稅比"));
    row[QStringLiteral("獎金")] = whole(multiple * row.get(QStringLiteral("後_總")), rounding);

    Decimal taxableAfter, taxableDifference;
    for (int i = 0; i < AwardSettings::kItems; ++i) {
        if (!s.taxable[i]) continue;
        const Decimal a = v(after, kItemNames[i]) * s.ratio[i];
        const Decimal b = v(before, kItemNames[i]) * s.ratio[i];
        taxableAfter += R(a);
        // Left unrounded until the months are applied, unlike taxableAfter, so that no rounding
        // error is multiplied.
        taxableDifference += a - b;
    }
    // A part that is switched off must end as 0, not as a figure the row held before.
    for (const char* f : {"應稅_金", "稅", "差額", "代扣", "應稅_晉", "補助"}) row[QString::fromUtf8(f)] = 0;

    if (s.bonus) {
        const Decimal w = whole(taxableAfter * multiple, rounding);
        // 借 comes off before the tax-free share is applied; the deduction comes off after it,
        // times the same multiple as the bonus.
        const Decimal taxable = R((w - row.get(QStringLiteral("借"))) * taxFree) - R(deduction * multiple);
        row[QStringLiteral("應稅_金")] = taxable;
        // At a rate of 0.05 and a floor of 2000, a taxable 50000 gives 2500, but 39999 is cut to
        // 1999 and so gives 0.
        Decimal tax = (taxable * s.taxRate).truncated(0);
        if (tax < s.taxFloor) tax = 0;
        row[QStringLiteral("稅")] = tax;
    }
    if (s.difference) {
        const Decimal aidMonths = row.get(QStringLiteral("扣月"));
        const Decimal civilMonths = row.get(QStringLiteral("月_公"));
        const Decimal pensionMonths = row.get(QStringLiteral("月_退"));
        // The difference runs over 月 itself, while the withheld amounts below use their own month
        // fields.
        row[QStringLiteral("差額")] = R((row.get(QStringLiteral("後_總")) - row.get(QStringLiteral("前_總"))) * months);
        auto side = [&](const QString& p, const char* item, const Decimal& m) {
            return R(v(p, QString::fromUtf8(item)) * m);
        };
        Decimal withheld;
        for (const QString& p : {after, before}) {
            const Decimal part = side(p, "警助", aidMonths) + side(p, "福", aidMonths) + side(p, "公自", civilMonths) +
                                 side(p, "撫自", pensionMonths);
            // After minus before, with each product rounded on its own; a fall in dues makes the
            // result negative.
            withheld += p == after ? part : -part;
        }
        row[QStringLiteral("代扣")] = withheld;
        const Decimal pensionRise = (v(after, QStringLiteral("撫自")) - v(before, QStringLiteral("撫自"))) * pensionMonths;
        // The rise in the person's own pension share comes off the taxable amount: 1000 over 6
        // months is 6000, and a 撫自 higher by 100 for 5 months leaves 5500.
        row[QStringLiteral("應稅_晉")] = R(R(taxableDifference * months * taxFree) - pensionRise);
        row[QStringLiteral("補助")] = side(after, "公補", civilMonths) + side(after, "撫補", pensionMonths) -
                                      side(before, "公補", civilMonths) - side(before, "撫補", pensionMonths);
    }
    // The bonus was worked out before the switch was looked at, so it has to be cleared here.
    if (!s.bonus) row[QStringLiteral("獎金")] = 0;
    if (!s.difference) row[QStringLiteral("差額")] = 0;
}

} // namespace lorq::bonus

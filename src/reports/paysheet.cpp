/*
 * Computes the pay sheet of a month, rows with payable and deduction slots, for the register, the
 * notices, the class summary and the export. profileOf turns the caller and the unit's switches
 * into rules, codesOf indexes the code tables, and buildPaySheet uses both: it updates b4, builds
 * rows from the fixed pay, adds the non-fixed items of b3, then totals the rows and drops empty
 * ones. The order matters, since items look for a person's row before they append one. The rest
 * sorts finished rows and works out the wage-arrears amount.
 */
#include "reports/paysheet.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "data/schema.h"
#include "platform/dbf/table.h"
#include <QHash>
#include <algorithm>

namespace lorq::reports {

using dbf::Table;
using dbf::Value;

namespace {

QList<int> liveRows(const Table& t) {
    QList<int> rows;
    for (int r : t.visibleRows())
        if (!t.isDeleted(r)) rows.append(r);
    return rows;
}

int64_t amount(const Table& t, int row, QStringView field) {
    if (!t.hasField(field)) return 0;
    return t.number(row, field).roundedInt();
}

// Which code tables a row needs, which identity an appended row carries, totals and drops.
struct Profile {
    bool employerInclusive = false; // deductions with the employer parts when 政 = 1 and 含 = 1
    bool ranged = true;
    // A member set here makes joinedStaff refuse a person whose code is not found in that table.
    // Fixed rows, payable items and deduction items each have their own set.
    struct Needs {
        bool unit = false, title = false, payClass = false;
    };
    Needs fixed, payable, deduction;
    bool pensionSplit = false;
    // Identity of an appended row.
    bool appendName = true;     // 姓名, 單位, 職稱, INX
    bool appendClassName = false;
    bool appendAccount = false;
    bool appendTitleOrderOnPayable = false;
    bool appendMailOnPayable = false;
    bool levelWithProfessional = true; // 薪額 with the professional key for 區專 公
    // Register and Summary add the employer items to 發 when 含 is 1, Summary to 扣 as well; Plain
    // and Export leave the slot sums as they are.
    enum class Totals { Register, Plain, Summary, Export } totals = Totals::Plain;
    enum class Drop { Register, NoPayable, NothingAtAll, Summary } drop = Drop::NoPayable;
};

Profile profileOf(Caller caller, const SheetSwitches& s) {
    Profile p;
    const bool inclusive = s.政 == 1 && s.含 == 1;
    switch (caller) {
    case Caller::Register:
        p.employerInclusive = inclusive;
        p.fixed = {true, true, true};
        p.payable = {true, true, true};
        p.deduction = {true, false, true};
        p.pensionSplit = true;
        p.appendClassName = p.appendAccount = p.appendTitleOrderOnPayable = true;
        p.totals = Profile::Totals::Register;
        p.drop = Profile::Drop::Register;
        break;
    case Caller::PrintedNotice:
    case Caller::MailedNotice:
        p.fixed = {true, true, false};
        p.payable = {true, false, false};
        p.deduction = {true, false, false};
        if (caller == Caller::MailedNotice) {
            p.appendMailOnPayable = true;
            p.levelWithProfessional = false;
            p.drop = Profile::Drop::NothingAtAll;
        }
        break;
    case Caller::ClassSummary:
        p.fixed = {false, false, true};
        p.payable = {true, false, true};
        // No code is asked for, so a deduction item of a person with an unknown unit or pay class
        // still counts, as long as the staff record exists and lies in the range.
        p.deduction = {false, false, false};
        p.pensionSplit = true;
        p.appendName = false;
        p.totals = Profile::Totals::Summary;
        p.drop = Profile::Drop::Summary;
        break;
    case Caller::Export:
        p.employerInclusive = inclusive;
        // The export covers the whole staff: the filter handed to buildPaySheet has no effect on
        // it.
        p.ranged = false;
        p.fixed = {true, true, false};
        p.payable = {true, false, false};
        p.deduction = {true, false, false};
        p.totals = Profile::Totals::Export;
        break;
    }
    return p;
}

// The code tables as look-ups by trimmed key (the first row of a key counts).
struct Codes {
    QHash<QString, int> staff;      // b1 row by no
    QHash<QString, QString> units;  // a7 inx by 單位
    QHash<QString, QString> titles; // a6 inx by 職稱
    QHash<QString, QString> classes; // a9 支薪 by inx
};

Codes codesOf(const SheetSources& s) {
    Codes c;
    for (int r : liveRows(s.b1)) {
        const QString no = s.b1.trimmed(r, u"no");
        if (!c.staff.contains(no)) c.staff.insert(no, r);
    }
    for (int r : liveRows(s.a7)) {
        const QString k = s.a7.trimmed(r, u"單位");
        if (!c.units.contains(k)) c.units.insert(k, s.a7.trimmed(r, u"inx"));
    }
    for (int r : liveRows(s.a6)) {
        const QString k = s.a6.trimmed(r, u"職稱");
        if (!c.titles.contains(k)) c.titles.insert(k, s.a6.trimmed(r, u"inx"));
    }
    for (int r : liveRows(s.a9)) {
        const QString k = s.a9.trimmed(r, u"inx");
        if (!c.classes.contains(k)) c.classes.insert(k, s.a9.trimmed(r, u"支薪"));
    }
    return c;
}

// The staff record row of a person who passes the joins, or -1.
int joinedStaff(const SheetSources& s, const Codes& c, const QString& no, const Profile::Needs& needs,
                const StaffFilter* range) {
    const auto it = c.staff.constFind(text::trim(no));
    if (it == c.staff.constEnd()) return -1;
    const int r = *it;
    // The code is checked here, not just read: a staff record whose 單位 is missing from a7 would
    // otherwise appear with an empty unit order.
    if (needs.unit && !c.units.contains(s.b1.trimmed(r, u"單位"))) return -1;
    if (needs.title && !c.titles.contains(s.b1.trimmed(r, u"職稱"))) return -1;
    if (needs.payClass && !c.classes.contains(s.b1.trimmed(r, u"支薪"))) return -1;
    if (range && !range->accepts(s.b1, r)) return -1;
    return r;
}

QString levelOf(const Table& b1, int r, bool withProfessional) {
    QString level = b1.trimmed(r, u"月支");
    // Three blanks part the two keys, so 月支 625 and 專業 12 give "625   12"; payLevelWidth reserves
    // the same three places.
    if (withProfessional && b1.trimmed(r, u"區專").startsWith(u"公")) level += QStringLiteral("   ") + b1.trimmed(r, u"專業");
    return level;
}

void fillIdentity(PaySheetRow& row, const Table& b1, int r, const Codes& c) {
    row.姓名 = b1.trimmed(r, u"姓名");
    row.單位 = b1.trimmed(r, u"單位");
    row.職稱 = b1.trimmed(r, u"職稱");
    row.支 = b1.trimmed(r, u"支薪");
    row.支薪 = c.classes.value(row.支);
    row.INX = c.units.value(row.單位);
    row.職 = c.titles.value(row.職稱);
    row.帳號 = b1.trimmed(r, u"帳號");
}

// A non-fixed row of the month that passed its joins.
struct ItemRow {
    QString no;
    QString item;
    int64_t amount = 0, taxable = 0, tax = 0;
    int staffRow = -1;
};

} // namespace

int64_t PaySheetRow::slotPayable() const {
    int64_t s = 0;
    for (int64_t v : 發n) s += v;
    return s;
}
int64_t PaySheetRow::slotDeductions() const {
    int64_t s = 0;
    for (int64_t v : 扣n) s += v;
    return s;
}
int64_t PaySheetRow::employerItems() const { return 補助公保 + 補助勞保 + 補助健保 + 補助退撫 + 公提勞退 + 公提儲金 + 勞退舊; }

SheetSwitches SheetSwitches::fromUnit(const Table& a1) {
    SheetSwitches s;
    const QList<int> rows = liveRows(a1);
    if (rows.isEmpty()) throw Error(QStringLiteral("單位資料 a1 沒有資料"));
    // The switches come from the first row not marked deleted; with no such row the error stops
    // buildPaySheet before it has changed b4.
    const int r = rows.first();
    s.政 = int(a1.integer(r, u"政"));
    s.含 = int(a1.integer(r, u"含"));
    s.非扣 = int(a1.integer(r, u"非扣"));
    s.序 = int(a1.integer(r, u"序"));
    s.償_比 = a1.number(r, u"償_比");
    return s;
}

PaySheet buildPaySheet(Caller caller, const QString& month, const StaffFilter& staff, SheetSources& s) {
    PaySheet sheet;
    sheet.caller = caller;
    sheet.month = text::trim(month);
    sheet.layout = s.layout;
    sheet.switches = SheetSwitches::fromUnit(s.a1);
    const Profile p = profileOf(caller, sheet.switches);
    const Codes codes = codesOf(s);
    // A null range lets everybody through joinedStaff. It stays null for the export and for a
    // filter that covers all staff.
    const StaffFilter* range = p.ranged && !staff.isAll() ? &staff : nullptr;
    const ColumnLayout& layout = sheet.layout;

    // Step 1: the displayed deductions of every row of the month are the employee shares.
    QList<int> monthRows;
    for (int r : liveRows(s.b4)) {
        if (s.b4.trimmed(r, u"年月") != sheet.month) continue;
        monthRows.append(r);
        QList<std::pair<QString, Value>> changes;
        for (auto [shown, own] : {std::pair{u"自付公保", u"公自"}, std::pair{u"自付勞保", u"勞自"},
                                  std::pair{u"自付健保", u"健自"}, std::pair{u"自付退撫", u"退自"}}) {
            const Decimal v = s.b4.number(r, own);
            // Just the differing fields are collected, so a second run over the same month finds
            // nothing to write.
            if (s.b4.number(r, shown) != v) changes.append({QString::fromUtf16(shown), Value(v)});
        }
        if (!changes.isEmpty()) s.b4.setValues(r, changes);
    }

    // Steps 2 to 4: the fixed rows, only when payable slot 1 is a fixed item.
    const bool fixedSheet = layout.pay[0].kind == int(SlotKind::Fixed);
    QHash<QString, int> rowOf; // sheet row by trimmed no
    {
        for (int r : monthRows) {
            const QString no = s.b4.trimmed(r, u"no");
            const int b = joinedStaff(s, codes, no, p.fixed, range);
            if (b < 0) continue;
            PaySheetRow row;
            row.fromFixedPay = true;
            row.no = no;
            fillIdentity(row, s.b1, b, codes);
            row.職等 = s.b1.trimmed(b, u"職等");
            row.日 = s.b1.date(b, u"日");
            row.薪額 = levelOf(s.b1, b, p.levelWithProfessional);
            row.保險 = s.b1.trimmed(b, u"保險");
            row.專戶退撫 = int(s.b1.integer(b, u"新制退撫"));
            row.退撫增提 = amount(s.b1, b, u"私退撫自付");
            row.mail = s.b1.trimmed(b, u"mail");
            row.專業 = s.b1.trimmed(b, u"專業");
            row.郵號 = s.b1.trimmed(b, u"郵號");
            row.地址 = s.b1.trimmed(b, u"縣市") + s.b1.trimmed(b, u"鄉鎮") + s.b1.trimmed(b, u"地址");
            row.勞退 = int(s.b1.integer(b, u"勞退"));
            row.健保口 = s.b1.number(b, u"健保口");
            row.扶養 = s.b1.number(b, u"扶養");
            row.抵扣 = s.b1.number(b, u"抵扣");
            row.免稅比 = s.b1.number(b, u"免稅比");
            row.所得 = amount(s.b4, r, u"所得");
            row.稅 = amount(s.b4, r, u"稅");
            row.天 = s.b4.number(r, u"天");
            row.保額 = amount(s.b4, r, u"保額");
            row.健額 = amount(s.b4, r, u"健額");
            row.勞自 = amount(s.b4, r, u"勞自");
            row.公自 = amount(s.b4, r, u"公自");
            row.健自 = amount(s.b4, r, u"健自");
            row.退自 = amount(s.b4, r, u"退自");
            row.補助公保 = amount(s.b4, r, u"補助公保");
            row.補助勞保 = amount(s.b4, r, u"補助勞保");
            row.補助健保 = amount(s.b4, r, u"補助健保");
            row.補助退撫 = amount(s.b4, r, u"補助退撫");
            row.公提儲金 = amount(s.b4, r, u"公提儲金");
            row.自提儲金 = amount(s.b4, r, u"自提儲金");
            row.公提勞退 = amount(s.b4, r, u"公提勞退");
            row.自提勞退 = amount(s.b4, r, u"自提勞退");
            row.勞退舊 = amount(s.b4, r, u"勞退舊");
            row.註 = s.b4.trimmed(r, u"註");

            // The displayed deductions as this sheet shows them.
            QHash<QString, int64_t> shown{{QStringLiteral("自付公保"), amount(s.b4, r, u"公自")},
                                          {QStringLiteral("自付勞保"), amount(s.b4, r, u"勞自")},
                                          {QStringLiteral("自付健保"), amount(s.b4, r, u"健自")},
                                          {QStringLiteral("自付退撫"), amount(s.b4, r, u"退自")}};
            // The employer part joins the deduction here: 自付健保 500 with 補助健保 1100 is shown as
            // 1600. 健自 and the other own shares in the row keep their values.
            if (p.employerInclusive) {
                shown[QStringLiteral("自付公保")] += row.補助公保;
                shown[QStringLiteral("自付勞保")] += row.補助勞保;
                shown[QStringLiteral("自付健保")] += row.補助健保;
                shown[QStringLiteral("自付退撫")] += row.補助退撫;
            }
            auto fixedValue = [&](Side side, const Slot& slot) -> int64_t {
                const QString field = fixedField(side, slot.name);
                // The four insurance deductions come from shown, not from b4, so the employer
                // parts reach the slot; other items are read from b4 under their field name.
                if (side == Side::Deduction && shown.contains(field)) return shown.value(field);
                return amount(s.b4, r, field);
            };
            // Appended before the slots are filled, so the copy in fixedRows carries no slot
            // amounts. The final drop of empty rows does not touch fixedRows, which thus keeps
            // whoever passed the joins.
            sheet.fixedRows.append(row);
            if (!fixedSheet) continue;
            for (int n = 0; n < kSlots; ++n) {
                if (layout.pay[n].kind == int(SlotKind::Fixed)) row.發n[n] = fixedValue(Side::Payable, layout.pay[n]);
                if (layout.deduct[n].kind == int(SlotKind::Fixed)) row.扣n[n] = fixedValue(Side::Deduction, layout.deduct[n]);
            }
            if (p.pensionSplit) {
                const int64_t own = shown.value(QStringLiteral("自付退撫"));
                if (row.專戶退撫 == 1) {
                    row.專戶補退撫 = row.補助退撫;
                    // 退撫增提 comes off the deduction here: 3000 with 退撫增提 800 leaves 2200. The other
                    // branch takes the deduction whole. On a sheet with employer parts, own
                    // already contains 補助退撫.
                    row.專戶扣退撫 = own - row.退撫增提;
                } else {
                    row.基金補退撫 = row.補助退撫;
                    row.基金扣退撫 = own;
                }
            }
            // The position stays valid because rows are only appended until the items are placed.
            // If a number has two rows in the month, both stay and the later one receives the
            // items.
            rowOf.insert(no, int(sheet.rows.size()));
            sheet.rows.append(row);
        }
    }

    // Steps 5 and 6: the non-fixed rows of the persons in range.
    QList<ItemRow> payable, deductions;
    for (int r : liveRows(s.b3)) {
        const int cls = int(s.b3.integer(r, u"發扣"));
        const QString key = s.b3.trimmed(r, u"年月");
        const bool isPayable = cls == 1 && key == sheet.month;
        // With 非扣 at 0 a deduction counts whatever month it is stored under; otherwise the month
        // must match, as it must for a payable item.
        const bool isDeduction = cls == 2 && (sheet.switches.非扣 == 0 || key == sheet.month);
        if (!isPayable && !isDeduction) continue;
        ItemRow item;
        item.no = s.b3.trimmed(r, u"no");
        item.staffRow = joinedStaff(s, codes, item.no, isPayable ? p.payable : p.deduction, range);
        if (item.staffRow < 0) continue;
        item.item = s.b3.trimmed(r, u"項");
        item.amount = amount(s.b3, r, u"金額");
        item.taxable = amount(s.b3, r, u"應稅");
        item.tax = amount(s.b3, r, u"稅");
        (isPayable ? payable : deductions).append(item);
    }

    // Step 7: the non-fixed slots, payable before deduction for each slot number.
    auto rowFor = [&](const ItemRow& item, bool onPayable) -> PaySheetRow& {
        auto it = rowOf.constFind(item.no);
        // The reference points into sheet.rows and may dangle after the next append, so a caller
        // has to finish with it before asking for another row.
        if (it != rowOf.constEnd()) return sheet.rows[*it];
        PaySheetRow row;
        row.no = item.no;
        const int b = item.staffRow;
        row.支 = s.b1.trimmed(b, u"支薪");
        if (p.appendName) {
            row.姓名 = s.b1.trimmed(b, u"姓名");
            row.單位 = s.b1.trimmed(b, u"單位");
            row.職稱 = s.b1.trimmed(b, u"職稱");
            row.INX = codes.units.value(row.單位);
        }
        if (p.appendClassName) row.支薪 = codes.classes.value(row.支);
        if (p.appendAccount) row.帳號 = s.b1.trimmed(b, u"帳號");
        // 職 and mail are filled just when a payable item creates the row. A row created by a
        // deduction leaves them empty, and a later payable item finds that row and adds only
        // amounts.
        if (onPayable && p.appendTitleOrderOnPayable) row.職 = codes.titles.value(row.職稱);
        if (onPayable && p.appendMailOnPayable) row.mail = s.b1.trimmed(b, u"mail");
        rowOf.insert(item.no, int(sheet.rows.size()));
        sheet.rows.append(row);
        return sheet.rows.last();
    };
    for (int n = 0; n < kSlots; ++n) {
        if (layout.pay[n].kind == int(SlotKind::NonFixed) && layout.pay[n].filled()) {
            const QString name = text::trim(layout.pay[n].name);
            // A person's rows of one item add up, the amount as the tax.
            QHash<QString, bool> started;
            for (const ItemRow& item : payable) {
                if (item.item != name) continue;
                PaySheetRow& row = rowFor(item, true);
                // A person's first row of the item sets the slot to 0 and later ones add to it, so
                // 1000 and 500 give 1500.
                if (!started.value(item.no)) {
                    row.發n[n] = 0;
                    started.insert(item.no, true);
                }
                row.發n[n] += item.amount;
                // Tax and taxable amount add to what the fixed row brought from b4: 1200 there and
                // 50 here make 1250. An item that no slot names never gets here, so its tax stays
                // out too.
                row.稅 += item.tax;
                row.所得 += item.taxable;
            }
        }
        if (layout.deduct[n].kind == int(SlotKind::NonFixed) && layout.deduct[n].filled()) {
            const QString name = text::trim(layout.deduct[n].name);
            QHash<QString, bool> started;
            for (const ItemRow& item : deductions) {
                if (item.item != name) continue;
                PaySheetRow& row = rowFor(item, false);
                if (!started.value(item.no)) {
                    row.扣n[n] = 0;
                    started.insert(item.no, true);
                }
                row.扣n[n] += item.amount;
            }
        }
    }

    // Steps 8 and 9: totals and empty rows.
    QList<PaySheetRow> kept;
    kept.reserve(sheet.rows.size());
    for (PaySheetRow& row : sheet.rows) {
        const int64_t slotsPay = row.slotPayable();
        row.發 = slotsPay;
        row.扣 = row.slotDeductions() + row.稅;
        if (sheet.switches.含 == 1) {
            // With slots of 50000, 扣 of 4000 and employer items of 6000, the register shows 發
            // 56000 and 扣 4000, the summary 56000 and 10000. The summary adds the same sum on both
            // sides, so its net pay does not change.
            if (p.totals == Profile::Totals::Register || p.totals == Profile::Totals::Summary) row.發 += row.employerItems();
            if (p.totals == Profile::Totals::Summary) row.扣 += row.employerItems();
        }
        bool drop = false;
        // A person with a lone deduction of 300 shows the difference: NoPayable drops the row, the
        // other rules keep it. Employer items alone keep a row on the register, but not on a
        // mailed notice.
        switch (p.drop) {
        case Profile::Drop::Register: drop = slotsPay + row.employerItems() == 0 && row.扣 == 0; break;
        case Profile::Drop::NoPayable: drop = row.發 == 0; break;
        case Profile::Drop::NothingAtAll: drop = slotsPay == 0 && row.扣 == 0; break;
        case Profile::Drop::Summary:
            drop = slotsPay == 0 && row.扣 == 0 &&
                   row.補助公保 + row.補助勞保 + row.補助健保 + row.補助退撫 + row.公提儲金 == 0;
            break;
        }
        if (!drop) kept.append(row);
    }
    // The positions in rowOf no longer match after this.
    sheet.rows = kept;
    return sheet;
}

PaySheet buildPaySheet(Caller caller, const QString& month, const StaffFilter& staff) {
    auto open = [](const char* name) { return Table::open(root::table(QString::fromUtf8(name))); };
    Table b4 = open("dbf/b4"), b3 = open("dbf/b3"), b1 = open("dbf/b1"), a6 = open("dbf/a6"), a7 = open("dbf/a7"),
          a9 = open("dbf/a9"), a1 = open("dbf/a1");
    SheetSources sources{b4, b3, b1, a6, a7, a9, a1, loadLayout()};
    return buildPaySheet(caller, month, staff, sources);
}

int payLevelWidth() {
    // Room for 月支, the three blanks and 專業 as levelOf joins them; fields 6 and 8 wide would give
    // 17.
    const data::TableSchema& b1 = data::schema(u"b1");
    return b1.field(u"月支").width + 3 + b1.field(u"專業").width;
}

// ---- Register order ------------------------------------------------------------------------

QList<dbf::RowSet::SortKey> registerOrderKeys(int setting, const RegisterColumns& c) {
    // Has to stay in step with sortInRegisterOrder, which applies the same order to rows in
    // memory. Setting 1 uses pay class, unit order and name; 2 puts the level, highest first,
    // before the name; 3 puts title order before that level.
    QList<dbf::RowSet::SortKey> keys{{c.payClass}, {c.unitOrder}};
    if (setting == 3) keys.append({c.titleOrder});
    if (setting == 2 || setting == 3) keys.append({c.level, true});
    keys.append({c.name});
    return keys;
}

dbf::RowSet inRegisterOrder(const dbf::RowSet& rows, int setting, const RegisterColumns& columns) {
    return rows.ordered(registerOrderKeys(setting, columns));
}

void sortInRegisterOrder(QList<PaySheetRow>& rows, int setting) {
    auto cmp = [](const QString& a, const QString& b) { return big5::compare(a, b); };
    std::stable_sort(rows.begin(), rows.end(), [&](const PaySheetRow& x, const PaySheetRow& y) {
        if (int c = cmp(x.支, y.支)) return c < 0;
        if (int c = cmp(x.INX, y.INX)) return c < 0;
        if (setting == 3)
            if (int c = cmp(x.職, y.職)) return c < 0;
        if (setting == 2 || setting == 3)
            if (int c = cmp(x.薪額, y.薪額)) return c > 0;
        return cmp(x.姓名, y.姓名) < 0;
    });
}

// ---- Wage arrears ---------------------------------------------------------------------------

bool countsForWageArrears(const QString& insuranceCode) {
    const QString code = text::trim(insuranceCode);
    // The test is on the beginning of the code, so longer codes with one of these beginnings do
    // not count either. An empty code matches none and counts.
    for (const char* none : {"勞保墊", "勞保無無", "勞保職無", "勞保僅"})
        if (code.startsWith(QString::fromUtf8(none))) return false;
    return true;
}

int64_t wageArrearsOf(int64_t insuredSum, const Decimal& rate) { return roundDollars(Decimal(insuredSum) * rate); }

int64_t wageArrears(const QList<PaySheetRow>& rows, const Decimal& rate,
                    const std::function<int64_t(const PaySheetRow&)>& labourShares) {
    int64_t insured = 0;
    // A person enters with the full 保額 once the labour shares exceed 0; the size of the shares has
    // no further influence.
    for (const PaySheetRow& r : rows)
        if (labourShares(r) > 0 && countsForWageArrears(r.保險)) insured += r.保額;
    return wageArrearsOf(insured, rate);
}

int64_t wageArrears(const QList<PaySheetRow>& rows, const Decimal& rate) {
    // The shares default to both sides of the labour insurance, so someone whose own part is 0
    // still counts through 補助勞保.
    return wageArrears(rows, rate, [](const PaySheetRow& r) { return r.勞自 + r.補助勞保; });
}

} // namespace lorq::reports

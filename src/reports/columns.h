#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace lorq::dbf {
class Table;
}

// The report column layout: the items of the twelve payable and twelve deduction columns of
// every pay sheet, kept as the one row of the table d1 in the installation root, and the
// editor's working list dd1 (scratch folder). The editor's rules are plain functions over
// both, so that the screen only shows them.
namespace lorq::reports {

enum class SlotKind { Empty = 0, Fixed = 1, NonFixed = 3 };

struct Slot {
    QString name;
    int kind = 0; // SlotKind as stored
    bool filled() const;
    bool operator==(const Slot&) const = default;
};

inline constexpr int kSlots = 12;      // usable slots of a side
inline constexpr int kStoredSlots = 13; // the thirteenth stays empty

enum class Side { Payable, Deduction };

struct ColumnLayout {
    std::array<Slot, kStoredSlots> pay;    // 發1..發13 with s1..s13
    std::array<Slot, kStoredSlots> deduct; // 扣1..扣13 with t1..t13

    std::array<Slot, kStoredSlots>& side(Side s) { return s == Side::Payable ? pay : deduct; }
    const std::array<Slot, kStoredSlots>& side(Side s) const { return s == Side::Payable ? pay : deduct; }
    // Slot n (1..13) of a side.
    const Slot& slot(Side s, int n) const { return side(s)[n - 1]; }
    bool operator==(const ColumnLayout&) const = default;
};

// One row of the working list dd1: item name 項 and kind 分.
struct WorkRow {
    QString name;
    int kind = 0;
    bool operator==(const WorkRow&) const = default;
};
using WorkList = QList<WorkRow>;

// The fixed item names the editor offers.
inline const QString kFixedPayable = QStringLiteral("固定應發");
inline const QString kFixedDeductions = QStringLiteral("固定應扣");

// What the fixed sets put in, from the unit record, the staff records and the month.
struct FixedConditions {
    bool regional = false;          // a1.地 > 0
    bool technical = false;         // some b1.技術 not empty
    bool danger = false;            // some b1.警勤 not empty
    bool previousStandard = false;  // a1.上 = 1
    bool pensionFund = false;       // a1.撫 = 1
    bool mutualAid = false;         // a1.助 = 1
    bool policeAid = false;         // a1.警 = 1
    bool savings = false;           // some b4 row of the month with 自提儲金 not 0
    bool labourPension = false;     // ... 自提勞退
    bool supplementary = false;     // ... 補充保費
};

// The field of b4 that a fixed slot reads: 技術加給 -> 技術, 危險加給 -> 警勤 on the payable
// side; a leading 應扣 becomes 自付 on the deduction side. Other names are read as they stand.
QString fixedField(Side side, const QString& slotName);

// The editor's steps (each changes the layout and the working list as the clerk's action does).
void resetSide(ColumnLayout& layout, Side side);
void dumpSide(const ColumnLayout& layout, Side side, WorkList& work);
void replaceSide(ColumnLayout& layout, Side side, const WorkList& work);

// A picker choice: the fixed set (an entry beginning with 固定應發 / 固定應扣) or one item of
// the non-fixed rows. An empty choice does nothing.
void choosePayable(ColumnLayout& layout, WorkList& work, const QString& entry, const FixedConditions& c);
void chooseDeduction(ColumnLayout& layout, WorkList& work, const QString& entry, const FixedConditions& c);
// A click on slot box n (1..12): the slot is emptied and the side laid out again.
void removeSlot(ColumnLayout& layout, WorkList& work, Side side, int n);

// ---- Storage -----------------------------------------------------------------------------
// d1 under the installation root; an empty table reads as an empty layout.
ColumnLayout readLayout(const dbf::Table& d1);
// Writes the layout into the one row, creating it when the table is empty.
void writeLayout(dbf::Table& d1, const ColumnLayout& layout);
ColumnLayout loadLayout(); // from the installation root's d1 (empty when missing)
QString layoutTablePath();
// dd1 under the scratch folder.
WorkList readWorkList(const dbf::Table& dd1);
WorkList loadWorkList();
void saveWorkList(const WorkList& work); // empties and refills sql/dd1
QString workListPath();

// The picker entries for a month: the fixed set when the month has b4 rows, then the distinct
// non-fixed item names (payable of the month; deductions of the month, or of every month
// standing rows included when a1.非扣 = 0), in the byte order of their Big5 form.
QStringList payablePickerEntries(const dbf::Table& b4, const dbf::Table& b3, const QString& month);
QStringList deductionPickerEntries(const dbf::Table& b4, const dbf::Table& b3, const QString& month,
                                   bool perMonthDeductions);
// The fixed-set conditions from a1, b1 and the month's b4 rows.
FixedConditions fixedConditions(const dbf::Table& a1, const dbf::Table& b1, const dbf::Table& b4,
                                const QString& month);

} // namespace lorq::reports

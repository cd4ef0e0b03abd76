#pragma once
#include <QString>
#include <optional>

namespace lorq::master::staff {

// Staff numbers (b1.no): five digits with leading zeros. A number once issued is never
// issued again, even after its staff record is deleted, because the monthly rows, items,
// ledgers and overrides keep it as history.

constexpr int kHighestNumber = 99999;

// "00012" for 12.
QString formatNumber(int number);
// The value of a stored number, trimmed; nullopt unless it is all digits.
std::optional<int> numberValue(QStringView text);

// The number after `highestIssued`; lorq::Error when the five digits are used up.
QString nextNumber(int highestIssued);

// The highest staff number ever issued in the installation: the counter kept in the table
// 編號 (dbf/編號), and every staff number in b1 and in the tables that keep staff numbers
// (which also covers installations whose counter is missing or was restored older).
int highestIssued();
// Issues the next number for a new staff record and records it as issued.
QString issueNumber();
// Records that numbers up to `number` are in use (a bulk import that numbers its own rows).
void noteIssued(int number);

// b1.證號別 as it is stored: "0" (citizen) when left empty.
QString storedIdKind(QStringView kind);

// The monthly withholding method of b1.扣方; 0 (and any unknown value) counts as the tax table.
enum class Withholding { TaxTable = 1, FlatRate = 2, None = 3 };
Withholding withholdingMethod(int code);

} // namespace lorq::master::staff

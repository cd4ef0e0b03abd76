#pragma once

// The report programs of the catalogue, one call per family: each adds its programs with
// reports::addProgram. The catalogue calls addBuiltInPrograms once before its first look-up.
namespace lorq::reports {

void addBuiltInPrograms();

void addRegisterPrograms(); // 清冊_存底 (register.cpp)
void addNoticePrograms();   // 清冊_通知 (notices.cpp)
void addSummaryPrograms();  // 清冊_統計 (summary.cpp)
void addTaxPrograms();      // 清冊_稅, 統計_稅a (tax_lists.cpp)
void addInsurancePrograms(); // the insurance, pension and mutual-aid lists (insurance_lists.cpp)
void addStaffPrograms();    // 清冊_資料, 清冊_標籤 (staff_lists.cpp)
void addPensionPrograms();  // 統計_公保, 統計_退撫 (pension_statistics.cpp)

} // namespace lorq::reports

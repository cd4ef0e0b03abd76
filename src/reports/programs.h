#pragma once

// The report programs of the catalogue, one call per family: each adds its programs with
// reports::addProgram. The catalogue calls addBuiltInPrograms once before its first look-up.
namespace lorq::reports {

void addBuiltInPrograms();

void addRegisterPrograms(); // 清冊_存底 (register.cpp)
void addPensionPrograms();  // 統計_公保, 統計_退撫 (pension_statistics.cpp)

} // namespace lorq::reports

#pragma once

// The report programs of the catalogue, one call per family: each adds its programs with
// reports::addProgram. The catalogue calls addBuiltInPrograms once before its first look-up.
namespace lorq::reports {

void addBuiltInPrograms();

void addRegisterPrograms(); // 清冊_存底 (register.cpp)

} // namespace lorq::reports

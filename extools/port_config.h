#pragma once
// The binding to PortConfig.DLL, the port communication service's
// configuration library: loaded from the service's folder for one question
// and released again.

#include <string>

#include "extools/setup_plan.h"

namespace kq::extools {

// Loads the library from `libraryPath`; with both exports present asks the
// kind of the port's configuration and, when that answers 0, its name (into
// a buffer of kPcsTextUnits characters, terminated whatever the library
// wrote). The library is released before returning.
PortConfigAnswer QueryPortConfig(const std::wstring& libraryPath, const std::wstring& portName);

} // namespace kq::extools

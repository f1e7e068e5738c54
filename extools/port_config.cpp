/*
 * Loads the port configuration library from the given path, finds its number and text exports,
 * then asks for the port's number and, only when that answers 0, its text. Each outcome goes into
 * the returned PortConfigAnswer, which keeps its defaults (not loaded, results 1) from the first
 * failure on.
 */
#include "extools/port_config.h"

#include <windows.h>

#include <vector>

#include "base/library.h"
#include "base/win_handles.h"
#include "kq/port_config.h"

namespace kq::extools {

PortConfigAnswer QueryPortConfig(const std::wstring& libraryPath, const std::wstring& portName) {
    PortConfigAnswer answer;
    // Module releases the library on every return path, so both function pointers below are used
    // only while it is still loaded.
    Module library(LoadLibraryAt(libraryPath.c_str()));
    if (!library) return answer;
    auto number =
        LibraryExport<PFN_PCS_GetPortConfigNumber>(library.get(), kPcsGetPortConfigNumber);
    auto text = LibraryExport<PFN_PCS_GetPortConfigString>(library.get(), kPcsGetPortConfigString);
    if (!number || !text) return answer;
    answer.loaded = true;

    int32_t kind = 0;
    answer.numberResult = number(0, portName.c_str(), kPcsItemKind, &kind);
    if (answer.numberResult != 0) return answer;
    answer.number = kind;

    std::vector<wchar_t> buffer(kPcsTextUnits, L'\0');
    uint32_t size = kPcsTextUnits;
    answer.textResult = text(0, portName.c_str(), kPcsItemName, &size, buffer.data());
    if (answer.textResult != 0) return answer;
    buffer.back() = L'\0'; // the library may fill every unit
    answer.text = buffer.data();
    return answer;
}

} // namespace kq::extools

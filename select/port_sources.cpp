/*
 * Connects the port list's seams to the real system. KqcPortLibrary forwards each call to the KQC
 * binding, or reports kKqcNotLoaded when it has none. SystemDosDeviceQuery wraps QueryDosDeviceW,
 * and IsVirtualPort uses such a query to decide whether a COM or LPT name has a real serial or
 * parallel device behind it. EnumerateLocalQueues reads the spooler's level-2 information for the
 * local printer queues.
 */
#include "select/port_sources.h"

#include <windows.h>
#include <winspool.h>

#include <memory>

#include "comm/kqc.h"

namespace kq::select {

bool KqcPortLibrary::IsLoaded() {
    // A null binding counts as not loaded.
    return kqc_ && kqc_->IsLoaded();
}

KQResult KqcPortLibrary::EnumPort(PortDescriptor** ports, uint32_t capacity, uint32_t* count,
                                  int32_t filter) {
    return kqc_ ? kqc_->KQC_EnumPort(ports, capacity, count, filter) : kKqcNotLoaded;
}

KQResult KqcPortLibrary::EnumDevPort(const wchar_t* interfaceName, PortDescriptor** ports,
                                     uint32_t capacity, uint32_t* count) {
    return kqc_ ? kqc_->KQC_EnumDevPort(interfaceName, ports, capacity, count) : kKqcNotLoaded;
}

KQResult KqcPortLibrary::CommunicationTest(PortDescriptor* port) {
    return kqc_ ? kqc_->KQC_CommunicationTest(port) : kKqcNotLoaded;
}

DosDeviceQuery SystemDosDeviceQuery() {
    return [](const std::wstring& name, std::wstring& paths) {
        // When the mapping list does not fit in 4096 characters the call returns 0, and the name
        // is treated as mapping to nothing.
        constexpr DWORD kChars = 4096;
        auto buf = std::make_unique<wchar_t[]>(kChars);
        DWORD n = ::QueryDosDeviceW(name.c_str(), buf.get(), kChars);
        if (n == 0) {
            paths.clear();
            return false;
        }
        // n counts every stored character, including the NUL terminators, so paths ends with them.
        paths.assign(buf.get(), n);
        return true;
    };
}

bool IsVirtualPort(const std::wstring& name, const DosDeviceQuery& query) {
    // Only the first three characters are compared, so "COM12" counts as "COM". A name shorter
    // than three characters matches neither prefix and is not virtual.
    std::wstring_view prefix = std::wstring_view(name).substr(0, 3);
    const wchar_t* realKind = nullptr;
    if (prefix == L"COM")
        realKind = L"Serial";
    else if (prefix == L"LPT")
        realKind = L"Parallel";
    else
        return false;
    std::wstring paths;
    // With no query, or a name that maps to nothing, the port counts as virtual.
    if (!query || !query(name, paths)) return true;
    // The answer is a list of NUL-terminated paths.
    for (std::size_t at = 0; at < paths.size();) {
        // Each NUL-delimited path is searched for "Serial" or "Parallel" as a substring. Empty
        // segments from trailing terminators find nothing.
        std::size_t end = paths.find(L'\0', at);
        if (end == std::wstring::npos) end = paths.size();
        if (std::wstring_view(paths).substr(at, end - at).find(realKind) != std::wstring_view::npos)
            return false;
        at = end + 1;
    }
    return true;
}

std::vector<PrinterQueue> EnumerateLocalQueues() {
    std::vector<PrinterQueue> queues;
    DWORD needed = 0, returned = 0;
    ::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    // The sizing call fills needed. Zero bytes needed means no queues or a failed call, and both
    // give an empty list.
    if (needed == 0) return queues;
    // The spooler may add a queue between the two calls: retry a few times with the new size.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A failed call updates needed, so each retry allocates the size the spooler last asked
        // for.
        auto buf = std::make_unique<BYTE[]>(needed);
        if (::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.get(), needed, &needed,
                            &returned)) {
            // The PRINTER_INFO_2W records and the strings they point at share buf, so every string
            // is copied out before buf is freed.
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.get());
            for (DWORD i = 0; i < returned; ++i) {
                PrinterQueue q;
                // Null name, port or driver fields stay empty strings.
                if (info[i].pPrinterName) q.name = info[i].pPrinterName;
                if (info[i].pPortName) q.port = info[i].pPortName;
                if (info[i].pDriverName) q.driver = info[i].pDriverName;
                queues.push_back(std::move(q));
            }
            return queues;
        }
        // Any other error stops at once. Three buffer-too-small failures in a row also end with an
        // empty list.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return queues;
}

} // namespace kq::select

#pragma once
// The printer's own test page (GS ( A): what a KQ printer prints when it is
// asked for a test print. Pure: the printer's identity, settings and paper in,
// print data out, which the printer then prints like any other.

#include "vprinter/config.h"
#include "vprinter/protocol.h"
#include "vprinter/receipt.h"

namespace kq::vprinter {

// The tests GS ( A asks for (its last byte): 2 the settings page, 3 the
// settings page and a rolling pattern; '2' and '3' mean the same. Other tests
// (the hexadecimal dump, 1) are not carried out.
enum class TestPrintKind : std::uint8_t { None, Settings, SettingsAndPattern };
TestPrintKind TestPrintOf(std::uint8_t test);

// The page laid out for the paper of `setup` (font A, as many columns as the
// printable width holds, at least 16): identity, paper, every memory switch
// and customize value, the counters, the printable characters, the rolling
// pattern when asked; it ends with a feed and a partial cut.
Bytes TestPageBytes(const PrinterConfig& config, const PrinterSettings& settings,
                    const PrintSetup& setup, TestPrintKind kind);

} // namespace kq::vprinter

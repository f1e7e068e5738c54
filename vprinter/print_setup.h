#pragma once
// How a virtual printer prints: its paper, dot density and code table, from
// the "print" member of its configuration, then its model file, then built-in
// defaults; and the customize values that change them. Pure.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <picojson.h>

#include "vprinter/receipt.h"

namespace kq::vprinter {

struct PrinterSettings;

struct PrintConfig {
    std::string paper;     // paper width name ("80mm"); empty: the model's default
    std::uint32_t dpi = 0; // 0: the model's
    std::map<std::string, std::int32_t> printable; // paper width name -> printable dots
    std::uint8_t codeTable = 0;
    std::uint16_t paperWidthId = 3;  // customize value holding the paper width code (0: none)
    std::uint16_t densityId = 5;     // customize value holding the print density (0: none)
    std::uint32_t pauseMs = 1000;    // a job ends after this long without data
    std::uint32_t keep = 500;        // receipts kept in the state folder
    std::string font;                // face of the printer fonts; empty: the first that exists
    std::uint32_t graphicsBytes = 0; // stored graphics memory; 0: the model's
};

// The roll paper named by a paper-width customize value (kq::PaperWidthName); none for
// another code.
std::optional<std::string> PaperOfCode(std::uint32_t code);

// Reads the printer's "print" object into `out`; false with `error` for a bad member.
bool ParsePrintConfig(const picojson::object& printer, PrintConfig& out, std::string& error);

// Fills what the configuration left open from the model file of `model` and
// its base models; `load(id)` returns the text of ModelInfo_<id>.json. Then
// built-in defaults (80 mm at 203 dpi) for whatever is still open.
void ApplyModelFile(PrintConfig& c, const std::string& model,
                    const std::function<std::optional<std::string>(const std::string&)>& load);

// The setup for the next receipt: the configured paper, or the one the
// paper-width customize value names; ink from the print-density value.
PrintSetup ResolveSetup(const PrintConfig& c, const PrinterSettings& settings);

} // namespace kq::vprinter

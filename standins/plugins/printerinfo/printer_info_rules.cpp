#include "standins/plugins/printerinfo/printer_info_rules.h"

namespace kq::screens {

InfoShown DescribePrinterInfo(const InfoFacts& f) {
    // Without a printer the block shows what the setting file brought.
    if (f.offline) return {InfoLine::Offline, f.blockFilled, false};
    if (f.stateKnown && f.running) return {InfoLine::Reading, f.blockFilled, false};
    if (!f.stateKnown || f.reads <= 0)
        return {f.blockFilled ? InfoLine::Saved : InfoLine::NotRead, f.blockFilled, true};
    // A read of this run ended. Unless it wrote the block, the block still
    // holds an earlier printer's identity, which is not shown as this one's.
    if (f.identified)
        return {f.error == 2 ? InfoLine::ItemFailed : InfoLine::Read, f.blockFilled, true};
    if (f.error == 0) return {InfoLine::OtherModel, false, true};
    if (f.error == 1) return {InfoLine::NoProduct, false, true};
    if (f.noLibrary) return {InfoLine::NoLibrary, false, true};
    if (f.error == 2) return {InfoLine::ItemFailed, false, true};
    return {InfoLine::Unreachable, false, true};
}

} // namespace kq::screens

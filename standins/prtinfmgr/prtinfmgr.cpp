// PrtInfMgrDLL.dll: the printer's identity read over the communication
// interface it is given, for callers without the device information engine.

#include <string>

#include "kq/printer_info.h"
#include "standins/engines/engine_common.h"

using namespace kq;
using namespace kq::engines;

namespace {

// One per handle. texts keeps the strings whose c_str() pointers GetPrinterInformation stores in
// the caller's record, so those pointers stay valid after the call, until the next successful
// GetPrinterInformation on the same handle replaces them.
class Info final : public InstanceBase {
public:
    using InstanceBase::InstanceBase;
    // Texts the last record points at.
    std::string texts[7];
};

// Factory handed to KQ_ENGINE_COMMON_EXPORTS: each instance gets its own Info over the given
// interface, and the engine handle returned with it is 0.
std::pair<InstanceBase*, EngineHandle> Make(IKQCommEx* comm) {
    return {new Info(comm), 0};
}

// Runs body on the handle's Info inside Guard. A handle that does not resolve gives
// kEngineBadArgument, and an offline link gives kEngineOffline before body runs. The instance lock
// is held for the whole body, so the link reads and the texts update of one handle never overlap.
template <class F> int32_t With(PrinterInfoHandle h, F&& body) {
    return Guard([&]() -> int32_t {
        Info* p = As<Info>(h);
        if (!p) return kEngineBadArgument;
        std::lock_guard l(p->lock);
        if (p->link.offline()) return kEngineOffline;
        return body(*p);
    });
}

// Maps the public field codes of GetPrinterInfo to identity fields; kPrinterInfoFieldModelName
// reads ModelId. Any other code gives nullopt, which GetPrinterInfo turns into kEngineBadArgument.
std::optional<vp::IdentityField> FieldOf(int32_t field) {
    switch (field) {
    case kPrinterInfoFieldSerial:
        return vp::IdentityField::SerialNumber;
    case kPrinterInfoFieldProduct:
        return vp::IdentityField::ProductName;
    case kPrinterInfoFieldManufacturer:
        return vp::IdentityField::Manufacturer;
    case kPrinterInfoFieldFirmware:
        return vp::IdentityField::Firmware;
    case kPrinterInfoFieldLanguage:
        return vp::IdentityField::Language;
    case kPrinterInfoFieldTypeName:
        return vp::IdentityField::TypeName;
    case kPrinterInfoFieldModelName:
        return vp::IdentityField::ModelId;
    default:
        return std::nullopt;
    }
}

} // namespace

KQ_ENGINE_COMMON_EXPORTS(Make)

KQ_ENGINE_EXPORT int32_t __stdcall GetPrinterInformation(PrinterInfoHandle h,
                                                         PrinterInfoRecord* record, int32_t) {
    return With(h, [&](Info& p) {
        if (!record) return kEngineBadArgument;
        const int32_t mask = record->requestMask;
        // Read everything first, so that a failure leaves the record as it was.
        struct Want {
            int bit;
            vp::IdentityField field;
        };
        // Entry i fills got[i], then texts[i], then the record field set from text(i, ...) below.
        // A bit of 0 means the field is read and returned whatever the mask holds.
        const Want wants[] = {{kPrinterInfoSerial, vp::IdentityField::SerialNumber},
                              {kPrinterInfoProduct, vp::IdentityField::ProductName},
                              {kPrinterInfoManufacturer, vp::IdentityField::Manufacturer},
                              {kPrinterInfoFirmware, vp::IdentityField::Firmware},
                              {kPrinterInfoLanguage, vp::IdentityField::Language},
                              {0, vp::IdentityField::InterfaceUnit},
                              {0, vp::IdentityField::ModelId}};
        std::string got[7];
        for (int i = 0; i < 7; ++i) {
            // For example, a mask holding only kPrinterInfoSerial reads the serial number, the
            // interface unit and the model id, and skips the rest. The first read that fails
            // returns its code.
            if (wants[i].bit && !(mask & wants[i].bit)) continue;
            int32_t rc = p.link.Identity(wants[i].field, got[i]);
            if (rc != kEngineSuccess) return rc;
        }
        std::string id, bt;
        int32_t rc = p.link.Identity(vp::IdentityField::ProductId, id);
        if (rc == kEngineSuccess) rc = p.link.Identity(vp::IdentityField::Bluetooth, bt);
        if (rc != kEngineSuccess) return rc;
        for (int i = 0; i < 7; ++i)
            p.texts[i] = std::move(got[i]);
        auto text = [&](int i, int bit) {
            return bit == 0 || (mask & bit) ? p.texts[i].c_str() : nullptr;
        };
        record->serialNumber = text(0, kPrinterInfoSerial);
        record->productName = text(1, kPrinterInfoProduct);
        record->manufacturer = text(2, kPrinterInfoManufacturer);
        record->firmwareVersion = text(3, kPrinterInfoFirmware);
        record->language = text(4, kPrinterInfoLanguage);
        record->interfaceUnit = text(5, 0);
        record->modelNameSetting = text(6, 0);
        // strtol stops at the first non-digit, so "12ab" gives 12 and text with no leading digits
        // gives 0.
        record->productId = static_cast<int32_t>(std::strtol(id.c_str(), nullptr, 10));
        // Only the exact text "1" counts as Bluetooth; anything else, even "true", gives 0.
        record->bluetooth = bt == "1" ? 1 : 0;
        for (auto& r : record->reserved)
            r = 0;
        return kEngineSuccess;
    });
}

KQ_ENGINE_EXPORT int32_t __stdcall GetPrinterName(PrinterInfoHandle h, char* buffer,
                                                  int32_t capacity) {
    return With(h, [&](Info& p) {
        if (!buffer || capacity <= 0) return kEngineBadArgument;
        std::string name;
        int32_t rc = p.link.Identity(vp::IdentityField::ProductName, name);
        return rc == kEngineSuccess ? CopyText(name, buffer, capacity) : rc;
    });
}

// A test build leaves this required export out (tests/status).
#ifndef KQ_PRTINF_WITHOUT_DEVICE_ID
KQ_ENGINE_EXPORT int32_t __stdcall GetDeviceID(PrinterInfoHandle h, int32_t* id) {
    return With(h, [&](Info& p) {
        if (!id) return kEngineBadArgument;
        std::string text;
        int32_t rc = p.link.Identity(vp::IdentityField::ProductId, text);
        if (rc == kEngineSuccess)
            *id = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
        return rc;
    });
}
#endif

KQ_ENGINE_EXPORT int32_t __stdcall GetPrinterInfo(PrinterInfoHandle h, int32_t field, char* buffer,
                                                  int32_t capacity) {
    return With(h, [&](Info& p) {
        auto f = FieldOf(field);
        // An unknown field, a null buffer or a capacity of 0 or less is rejected before the link
        // is asked.
        if (!f || !buffer || capacity <= 0) return kEngineBadArgument;
        std::string text;
        int32_t rc = p.link.Identity(*f, text);
        return rc == kEngineSuccess ? CopyText(text, buffer, capacity) : rc;
    });
}

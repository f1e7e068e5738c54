// The printer information read (on the framework's worker): the device
// information, the product name and its check against the model, the fill
// of the printer information block, then every marked setting item.
#include <algorithm>
#include <cstring>

#include "base/bounded.h"
#include "base/text.h"
#include "base/trace.h"
#include "comm/connection_manager.h"
#include "comm/kqc.h"
#include "engines/device_info_wait.h"
#include "extools/external_tools.h"
#include "kq/main_frame.h"
#include "kq/model_info.h"
#include "kq/plugin_data.h"
#include "status/printer_setting_view.h"
#include "views/form_rules.h"

namespace kq {

namespace {

constexpr int kModelNameLen = 256;
// Most bytes the engine may write; the buffer has one byte more, so the text always ends in a
// zero.
constexpr int32_t kEngineTextCap = 1024;
constexpr int32_t kItemsStopped = -64; // a screen that lost the printer ends the reads
// The values index the messages ReadAll shows after the worker ends, and are what LastError
// reports.
enum ReadError { kOtherModel = 0, kNoProductName = 1, kItemFailed = 2 };

// Keeps at most kMaxText UTF-16 units: a 200-unit text comes back as its first 180.
std::wstring Cut(std::wstring text) {
    if (text.size() > static_cast<size_t>(CPrinterSettingView::kMaxText))
        text.resize(CPrinterSettingView::kMaxText);
    return text;
}

// An engine text (UTF-8); empty when the engine does not have it.
bool EngineText(IDeviceInfoManager* engine, const char* path, std::wstring& out) {
    out.clear();
    if (!engine) return false;
    std::string buf(static_cast<size_t>(kEngineTextCap) + 1, '\0');
    if (engine->GetValue(path, buf.data(), kEngineTextCap) != 1) return false;
    buf.resize(BoundedLength(buf.data(), static_cast<size_t>(kEngineTextCap)));
    out = Cut(Utf8ToWide(buf));
    return true;
}

// A text of the printer information library (OEM code page).
std::wstring OemText(const char* text) {
    if (!text || !*text) return {};
    // The length is capped at 4096 bytes and passed explicitly, so neither call converts a
    // terminator: the first call sizes the text, the second fills it.
    const int length = static_cast<int>(::strnlen(text, 4096));
    const int n = ::MultiByteToWideChar(CP_OEMCP, MB_PRECOMPOSED, text, length, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_OEMCP, MB_PRECOMPOSED, text, length, out.data(), n);
    return Cut(std::move(out));
}

} // namespace

// Decides where the identity comes from: the device information engine when true, else the printer
// information library.
bool CPrinterSettingView::DeviceInfoGroup() const {
    IModelInfoManager* model = ModelInformation();
    return model && model->IsSupported(model_code::kDeviceInfoGroup);
}

std::wstring CPrinterSettingView::ModelName() const {
    IModelInfoManager* model = ModelInformation();
    wchar_t name[kModelNameLen] = {};
    if (!model || !model->GetValueByCodeW(model_code::kModelName, name, kModelNameLen, nullptr, 0))
        return {};
    return std::wstring(FixedText(name));
}

// Records the message for ReadAll, completes the progress bar and ends the read with no fill and
// no item read.
int32_t CPrinterSettingView::Fail(int error) {
    error_ = error;
    Progress(100);
    return kInfoNotRead;
}

// Waits for device information, checks the product name against the model, fills the block, then
// runs each item's reader; progress always ends at 100.
int32_t CPrinterSettingView::ReadProcedure() {
    Progress(1);
    const bool group = DeviceInfoGroup();
    if (group) {
        HoldEngines();
        // The first read takes what start-up loaded; later ones read the printer again.
        if (deviceInfo_) WaitForDeviceInfo(*deviceInfo_, readOnce_, TheClock());
    }
    // Set on every read, with or without the group, so only the first read ever passes false to
    // the wait.
    readOnce_ = true;
    Progress(5);

    const std::wstring modelName = ModelName();
    std::wstring product;
    if (connection_) connection_->GetProductName(product, false);
    // No product name, from a missing connection or an empty answer, stops the read before the
    // fill.
    if (product.empty()) return Fail(kNoProductName);
    // A different name is still accepted when it equals the model's DeviceInfo/TypeName; the block
    // then gets the model name instead.
    if (product != modelName) {
        char typeName[kModelNameLen] = {};
        IModelInfoManager* model = ModelInformation();
        if (!model ||
            !model->GetValueByPath("DeviceInfo/TypeName", typeName, sizeof typeName, nullptr, 0) ||
            Utf8ToWide(typeName) != product)
            return Fail(kOtherModel);
        product = modelName;
    }

    const int n = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item.read; }));
    // Two steps for the fill, then one per item: with n = 2 the bar shows 25, 50, 75, 87 and 100.
    Progress(100 / (n + 2));
    Progress(200 / (n + 2));
    // The fill's result is what the read returns, even when an item fails; the items run whatever
    // it was.
    const int32_t filled = Fill(product);
    bool failed = false;
    int k = 0;
    for (const PrinterSettingsReader& item : items_) {
        if (!item.read) continue;
        Progress((300 + 50 * k) / (n + 2));
        ++k;
        const int32_t rc = item.read();
        if (rc != 1) {
            failed = true;
            Trace(L"CPrinterSettingView item " + std::to_wstring(item.itemId) + L" read " +
                  std::to_wstring(rc));
        }
        // A stopped screen still counts as a failure, and no later item runs.
        if (rc == kItemsStopped) break;
    }
    if (failed) {
        error_ = kItemFailed;
        Progress(100);
        return filled;
    }
    dataValid_ = true;
    Progress(100);
    return filled;
}

int32_t CPrinterSettingView::Fill(const std::wstring& productName) {
    HoldEngines();
    const bool group = DeviceInfoGroup();
    if (group && deviceInfo_ && !deviceInfo_->IsLoad()) deviceInfo_->Load();
    PrinterInfoBlock block{};
    // The block is read first, so fields this fill does not set keep their stored values.
    ReadOwnBlock(&block, sizeof block);
    // The library must be ready even when the texts come from the engine; otherwise nothing is
    // written.
    if (!library_.Ready()) return kInfoNoLibrary;

    PrinterIdentity id;
    std::wstring productText;
    if (group) {
        // With a name stored in the printer the product text is the type name, else the product
        // name; an empty stored name counts as none.
        if (EngineText(deviceInfo_, "Setting/Product/ModelName", id.modelNameSetting) &&
            !id.modelNameSetting.empty()) {
            EngineText(deviceInfo_, "PrinterSpec/Product/TypeName", productText);
        } else {
            id.modelNameSetting.clear();
            EngineText(deviceInfo_, "PrinterSpec/Product/ProductName", productText);
        }
        EngineText(deviceInfo_, "PrinterSpec/Product/Manufacture", id.manufacturer);
        EngineText(deviceInfo_, "PrinterSpec/Product/PrinterFirmVersion", id.firmwareVersion);
        EngineText(deviceInfo_, "PrinterSpec/Spec/Language", id.language);
        EngineText(deviceInfo_, "PrinterSpec/Product/SerialNo", id.serialNumber);
    } else {
        PrinterInfoRecord info{};
        // A product name already checked needs no product text from the library.
        info.requestMask = productName.empty() ? kPrinterInfoAll : kPrinterInfoAllButProduct;
        const int32_t rc = library_.GetPrinterInformation(&info);
        if (rc != 1) return rc;
        productText = OemText(info.productName);
        id.manufacturer = OemText(info.manufacturer);
        id.firmwareVersion = OemText(info.firmwareVersion);
        id.language = OemText(info.language);
        id.serialNumber = OemText(info.serialNumber);
        id.modelNameSetting = OemText(info.modelNameSetting);
    }
    // The checked name wins; the text read here only fills in when none was given.
    id.productName = Cut(productName.empty() ? productText : productName);

    int32_t answer = 0;
    if (comm_ && comm_->KQC_IsSupported(kKqcFeaturePrinterInfo, &answer) != kKqcOk) answer = 0;
    id.supported = answer;
    // The flag is 1 only for an answer of exactly 1, and stays 0 without a record.
    if (AppData* record = Record())
        id.portConnector = (options_.portConnector ? options_.portConnector(*record)
                                                   : extools::PortConnectorFlag(*record)) == 1
                               ? 1
                               : 0;

    CopyBounded(block.productName, std::wstring_view(id.productName));
    CopyBounded(block.modelNameSetting, std::wstring_view(id.modelNameSetting));
    CopyBounded(block.manufacturer, std::wstring_view(id.manufacturer));
    CopyBounded(block.firmwareVersion, std::wstring_view(id.firmwareVersion));
    CopyBounded(block.serialNumber, std::wstring_view(id.serialNumber));
    CopyBounded(block.language, std::wstring_view(id.language));
    block.supported[0] = block.supported[1] = id.supported;
    block.portConnector = id.portConnector;
    block.filled = 1;
    if (CFormViewCtrl* ctrl = Context()) ctrl->FillHeader(&block.header);
    // The block is stored before the identity is published and the frame is told to refresh.
    WriteOwnBlock(&block, sizeof block);
    {
        // Identity() reads this copy from another thread, so it is replaced under the lock.
        std::lock_guard lock(identityLock_);
        identity_ = id;
    }
    if (HWND frame = MainFrame()) ::PostMessageW(frame, kMsgStatusRefresh, 0, 0);
    return 1;
}

} // namespace kq

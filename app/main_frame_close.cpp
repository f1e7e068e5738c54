// Closing the main window: the current screen may refuse, unsaved settings
// are confirmed, and the save-file modes offer the backup file export.
#include "app/main_frame.h"

#include <filesystem>

#include "app/backup_export.h"
#include "base/text.h"
#include "kq/command_line.h"
#include "kq/engine_exports.h"
#include "kq/engine_managers.h"
#include "kq/localize_manager.h"
#include "kq/model_info_manager.h"

namespace kq {

namespace {
// These are the codes passed to the menu's ChangeCurrentState: leave the current screen before
// closing, or become current again when the user declines to exit. kRefused is the answer when the
// screen will not be left.
constexpr int32_t kLeaveScreen = 1;
constexpr int32_t kBecomeCurrent = 2;
constexpr int32_t kRefused = -5;
constexpr int kUnsavedMessage = 100;      // "MAIN_WINDOW", "%s" the utility name
constexpr int kExportFailedMessage = 101; // "MAIN_WINDOW", "%s" the output file
constexpr int kSaveFileQuestion = 1;      // "MSG_CONFIRM_SAVE_FILE"
// RouteRequest packs the item id above the function, so (2 << 8) | 0x41 gives 0x241.
constexpr int kSourceFileFunction = 0x41; // asked of the menu entry with item id 2
constexpr int kSourceFileItem = 2;
constexpr uint32_t kTextLen = 260;
constexpr const char* kExportCertificatePath = "Support/ExportCertificate";
} // namespace

// Returns 0 without the message-box service. That is never IDYES, so every caller here reads a
// missing service as "no".
int CMainFrame::Ask(uint32_t kind, const std::wstring& text) {
    auto* messages = Service<IMessageBox>(kServiceMessageBox);
    return messages ? messages->Show(hwnd(), kind, text.c_str(), nullptr) : 0;
}

// A printer operation, its communication dialog, the batch write or a modal
// box runs a message loop while code of a plug-in is on the stack; a close
// handled inside it would unload that plug-in under its own caller. Such a
// close (another program's, or the taskbar's) waits until the work is over.
bool CMainFrame::Busy() const {
    return commDlg_ || longOperations_ > 0 || !::IsWindowEnabled(hwnd());
}

void CMainFrame::OnClose() {
    // closing_ stays set around MayClose, so a close arriving from its message box's loop is
    // dropped rather than deferred.
    if (closing_) return; // a second close while the first one asks or exports
    if (Busy()) {
        closePending_ = true;
        return;
    }
    closing_ = true;
    const bool close = MayClose();
    closing_ = false;
    if (close) DestroyWindow();
}

void CMainFrame::CloseIfPending() {
    // Posting instead of calling lets the close run from the main loop after the message that
    // re-enabled the frame has returned.
    if (!closePending_ || Busy()) return;
    closePending_ = false;
    ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

bool CMainFrame::MayClose() {
    // The current screen may refuse first. In the file modes the frame always closes after the
    // backup question, whatever the answer or the export result.
    if (menu_ && menu_->ChangeCurrentState(kLeaveScreen) == kRefused) return false;
    auto* commandLine = Service<ICommandLineInfo>(kServiceCommandLine);
    const int32_t mode = commandLine ? commandLine->GetStartMode() : kStartInteractive;
    if (mode == kStartFile || mode == kStartOfflineFile) {
        ::ShowWindow(hwnd(), SW_HIDE);
        CLangResMgr confirm;
        if (auto* localize = Service<ILocalizeManager>(kServiceLocalize))
            localize->PrepareScreen(L"MSG_CONFIRM_SAVE_FILE", confirm);
        const std::wstring question =
            confirm.TextOr(LangTable::ScreenMessages, kSaveFileQuestion,
                           L"Do you want to save the settings to a backup file?");
        if (Ask(kMsgYesNo, question) == IDYES) ExportBackupAtClose();
        return true;
    }
    // A batch pane that allows closing without asking, no batch pane, or a changed byte of 0 each
    // close with no question.
    if (batch_ && batch_->MayCloseWithoutAsking()) return true;
    if (!batch_ || batch_->ChangedByte() == 0) return true;
    auto* appInfo = Service<IAppInfo>(kServiceAppInfo);
    const std::wstring text = ReplacePercentS(
        lang_.TextOr(LangTable::ScreenMessages, kUnsavedMessage,
                     L"Some settings have not been saved to the printer.\nDo you want to exit %s?"),
        appInfo ? appInfo->GetUtilityName() : L"");
    if (Ask(kMsgYesNo, text) == IDYES) return true;
    // Declining the exit makes the screen that was left current again.
    if (menu_) menu_->ChangeCurrentState(kBecomeCurrent);
    return false;
}

void CMainFrame::ExportBackupAtClose() {
    auto* commandLine = Service<ICommandLineInfo>(kServiceCommandLine);
    auto* engines = Service<IEngineManager>(kServiceEngines);
    BackupExportRequest request;
    request.frame = hwnd();
    request.startMode = commandLine ? commandLine->GetStartMode() : kStartInteractive;
    // The record given at connect is preferred over the one from start-up.
    request.record = record_ ? record_ : env_.record;
    request.menu = menu_ ? menu_->Menu() : nullptr;
    void* engine = nullptr;
    // Both engines are held only for the export and are released after it, whether it succeeded or
    // not.
    if (engines && engines->GetEngine(kEngineDeviceInfo, &engine) == 0)
        request.deviceInfo = static_cast<IDeviceInfoManager*>(engine);
    engine = nullptr;
    if (engines && engines->GetEngine(kEngineCustomizeValue, &engine) == 0)
        request.customize = static_cast<ICustomizeValueManager*>(engine);

    wchar_t source[kTextLen] = {};
    RouteRequest((kSourceFileItem << 8) | kSourceFileFunction, reinterpret_cast<intptr_t>(source));
    // The last element is forced to zero so that an unterminated write still reads as a string.
    // error_code keeps a bad path from throwing, and only an existing regular file is passed on.
    source[kTextLen - 1] = L'\0';
    std::error_code ec;
    if (source[0] && std::filesystem::is_regular_file(source, ec)) request.sourceFile = source;
    wchar_t target[kTextLen] = {};
    // length is an in/out size, so it is reset before each GetValue.
    uint32_t length = kTextLen;
    if (commandLine) commandLine->GetValue(kCmdTargetText, target, &length);
    wchar_t deviceName[kTextLen] = {};
    length = kTextLen;
    if (commandLine && commandLine->GetValue(kCmdNoteText, deviceName, &length))
        request.deviceName = deviceName;
    if (auto* model = Service<IModelInfoManager>(kServiceModelInfo2)) {
        wchar_t text[kTextLen] = {};
        if (model->GetValueByCodeW(model_code::kModelName, text, kTextLen, nullptr, 0))
            request.modelText = text;
        char value[64] = {};
        // Any value found under the path turns the certificate export on.
        request.exportCertificate =
            model->GetValueByPath(kExportCertificatePath, value, sizeof value, nullptr, 0);
    }
    // Captures this; ExportTo runs synchronously, so the frame outlives the call.
    request.runBehindDialog = [this](const std::function<int32_t()>& work) {
        return RunBehindCommDialog(work);
    };

    // saveInProgress is raised only for the export's duration and cleared even when it fails.
    if (request.record) request.record->saveInProgress = 1;
    const int32_t result = ExportTo(request, target);
    if (request.record) request.record->saveInProgress = 0;
    if (engines && request.deviceInfo) engines->ReleaseEngine(kEngineDeviceInfo);
    if (engines && request.customize) engines->ReleaseEngine(kEngineCustomizeValue);

    // Any nonzero result, -5002 included, shows one warning naming the target file.
    if (result != 0)
        Ask(kMsgWarning,
            ReplacePercentS(lang_.TextOr(LangTable::ScreenMessages, kExportFailedMessage,
                                         L"The settings could not be saved to the backup file %s."),
                            target));
}

int32_t CMainFrame::ExportTo(const BackupExportRequest& request, const std::wstring& target) {
    // A test exporter from env_ takes precedence over RunBackupExport.
    const BackupExporter& exporter =
        env_.exportBackup ? env_.exportBackup : BackupExporter(&RunBackupExport);
    return ExportIntoPlace(exporter, request, target);
}

} // namespace kq

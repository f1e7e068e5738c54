/*
 * Bridges the tool to Windows: it converts text between UTF-8 and the system ANSI code page,
 * writes standard output and error under one lock, reads a password from the console or from
 * redirected input, reads whole files, counts Ctrl+C presses and appends each printer's lines to
 * its own log. Text goes out as UTF-16 through WriteConsoleW when the handle is a console, and as
 * raw UTF-8 bytes otherwise. Interrupt is one process-wide object: Install registers the handler,
 * and the handler calls Raise to bump the count and wake anyone waiting on its condition variable.
 */
#include "fleet/console.h"

#include <vector>

#include "base/text.h"

namespace kq::fleet {

std::optional<std::string> ToPrinterText(std::string_view utf8) {
    if (utf8.empty()) return std::string();
    std::wstring wide = kq::Utf8ToWide(utf8);
    // The round trip is compared byte for byte, and any difference refuses the text, so a changed
    // text is never sent in place of the one given.
    if (kq::WideToUtf8(wide) != utf8) return std::nullopt; // not UTF-8 in the first place
    BOOL usedDefault = FALSE;
    // This first call only measures: with no output buffer it returns the bytes needed.
    // WC_NO_BEST_FIT_CHARS stops Windows from swapping a missing character for a look-alike, so
    // usedDefault reports the missing character instead.
    int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                  static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          out.data(), n, nullptr, &usedDefault);
    // The second call fills the buffer, so usedDefault is checked again here.
    if (usedDefault) return std::nullopt;
    return out;
}

std::string FromPrinterText(std::string_view text) {
    if (text.empty()) return {};
    int n =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed size call (n of 0) leaves wide empty, so the result is an empty string rather than
    // an error.
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              n);
    return kq::WideToUtf8(wide);
}

namespace {

// All writes from worker threads take this lock, so the text of one call is not split by another
// thread's output.
std::mutex g_outputLock;

void Write(DWORD which, std::string_view utf8) {
    std::lock_guard lock(g_outputLock);
    HANDLE h = ::GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, done = 0;
    // GetConsoleMode succeeds only on a console handle. There the text goes out as UTF-16, so the
    // console shows each character whatever its code page.
    if (::GetConsoleMode(h, &mode)) {
        std::wstring wide = kq::Utf8ToWide(utf8);
        ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
        return;
    }
    // For pipes and files, WriteFile may write only part of the text. The loop carries on from
    // what was written and stops on an error or a zero-byte write, so it cannot spin.
    while (!utf8.empty()) {
        if (!::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr) || !done)
            return;
        utf8.remove_prefix(done);
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    // Returning FALSE passes other events, such as close or shutdown, to the next handler.
    // Returning TRUE stops the default action of ending the process.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    Interrupt::Get().Raise();
    return TRUE;
}

} // namespace

void WriteStdout(std::string_view utf8) {
    Write(STD_OUTPUT_HANDLE, utf8);
}
void WriteStderr(std::string_view utf8) {
    Write(STD_ERROR_HANDLE, utf8);
}

std::optional<std::string> PromptPassword(const char* prompt) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in != nullptr && in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode)) {
        WriteStderr(prompt);
        ::SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
        std::wstring line;
        wchar_t buf[64];
        DWORD got = 0;
        // Reads chunks of up to 64 characters until one holds a newline, so a long entry takes
        // several reads.
        while (::ReadConsoleW(in, buf, 64, &got, nullptr) && got > 0) {
            line.append(buf, got);
            if (line.find(L'\n') != std::wstring::npos) break;
        }
        ::SetConsoleMode(in, mode);
        WriteStderr("\n");
        // Cuts at the first CR or LF. When neither is present, npos keeps the whole line.
        std::size_t end = line.find_first_of(L"\r\n");
        return kq::WideToUtf8(line.substr(0, end));
    }
    // Redirected: the first line, read byte by byte so that nothing more is taken.
    std::string line;
    char c;
    DWORD got = 0;
    bool any = false;
    while (in && ::ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == '\n') break;
        if (c != '\r') line += c;
    }
    // End of input with no byte read gives nothing, while an empty line gives an empty password.
    if (!any) return std::nullopt;
    return line;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path, std::string& error) {
    kq::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        error = "cannot open the file (error " + std::to_string(::GetLastError()) + ")";
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    DWORD got = 0;
    // A failed read ends the loop, and the text read so far is returned.
    while (::ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
        text.append(buf, got);
        // 2u << 20 is 2 MiB, so reading stops at the first chunk past that size.
        if (text.size() > (2u << 20)) break; // the parser refuses it as too large
    }
    return text;
}

Interrupt& Interrupt::Get() {
    static Interrupt interrupt;
    return interrupt;
}

void Interrupt::Install() {
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

void Interrupt::Notify() {
    cv_.notify_all();
}

void Interrupt::Raise() {
    // The count is atomic because the console handler runs on a thread of its own. Callers compare
    // Count() to tell the first press from the second.
    ++count_;
    cv_.notify_all();
}

std::string LogFileName(const std::string& target) {
    std::string name = target;
    // A MAC target such as 00:11:22:33:44:55 becomes 00-11-22-33-44-55.log, since ':' cannot
    // appear in a Windows file name.
    for (char& c : name)
        if (c == ':') c = '-';
    return name + ".log";
}

PrinterLog::PrinterLog(const std::wstring& folder, const std::string& name,
                       const std::string& header) {
    std::wstring path = folder + L"\\" + kq::Utf8ToWide(LogFileName(name));
    // FILE_APPEND_DATA with OPEN_ALWAYS creates the file once, and each later run appends after
    // the earlier lines. If opening fails, Write does nothing and Open() is false.
    file_ = kq::FileHandle(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    Write(header + "\n");
}

void PrinterLog::Progress(int position) {
    // Only the furthest position since the last ClearText is kept, which shows how far a procedure
    // got.
    if (position > highest_) highest_ = position;
}

void PrinterLog::Print(std::string_view text) {
    // The procedure's output is kept in memory as well as written, so callers can search it after
    // the procedure returns.
    text_ += text;
    Write(text);
}

void PrinterLog::Line(const std::string& text) {
    Write("kqfleet: " + text + "\n");
}

// Called before each try, so the kept text and progress describe only the latest procedure run.
void PrinterLog::ClearText() {
    text_.clear();
    highest_ = 0;
}

void PrinterLog::Write(std::string_view text) {
    if (!file_) return;
    DWORD done = 0;
    ::WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

} // namespace kq::fleet

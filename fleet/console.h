#pragma once
// What kqfleet needs from the system besides the network: the printers' code page, standard
// output and error (UTF-16 on a console, UTF-8 bytes elsewhere), the password prompt, Ctrl+C,
// files and the per-printer logs.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/win_handles.h"
#include "netcfg/procedures.h"

namespace kq::fleet {

// UTF-8 to the system's code page (what the IP-settings dialog sends), nothing when a character
// does not exist there; and back.
std::optional<std::string> ToPrinterText(std::string_view utf8);
std::string FromPrinterText(std::string_view printerText);

void WriteStdout(std::string_view utf8);
void WriteStderr(std::string_view utf8); // whole lines; safe from several threads

// Reads the password: from the console without echo, or the first line of standard input when
// it is redirected. Nothing when there is none.
std::optional<std::string> PromptPassword(const char* prompt);

// The whole file, or nothing (error set).
std::optional<std::string> ReadWholeFile(const std::wstring& path, std::string& error);

// Ctrl+C and Ctrl+Break: the first asks the run to stop starting printers, the second to stop
// waiting for the ones in progress.
class Interrupt {
public:
    static Interrupt& Get();
    void Install();
    int Count() const { return count_.load(); }
    // Wakes whoever waits on Cv() (a worker finished).
    void Notify();
    std::condition_variable& Cv() { return cv_; }
    void Raise(); // what the handler does; tests may call it

private:
    std::atomic<int> count_{0};
    std::condition_variable cv_;
};

// One printer's log file (appended) and the procedure sink that writes into it. The diagnostic
// text is also kept, for the reasons given on failure.
class PrinterLog : public netcfg::ProcedureSink {
public:
    PrinterLog(const std::wstring& folder, const std::string& name, const std::string& header);
    void Progress(int position) override;
    void Print(std::string_view text) override;
    // A line of the tool's own ("reading the settings at 10.77.1.10").
    void Line(const std::string& text);

    int HighestProgress() const { return highest_; }
    const std::string& Text() const { return text_; }
    void ClearText();
    bool Open() const { return file_.valid(); }

private:
    void Write(std::string_view text);
    kq::FileHandle file_;
    std::string text_;
    int highest_ = 0;
};

// The name of a printer's log file: the target with ':' as '-', and ".log".
std::string LogFileName(const std::string& target);

} // namespace kq::fleet

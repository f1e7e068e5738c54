/*
 * Tests for the command-line parser and the record copy. A table of whole lines checks every
 * switch and start mode. Separate tests cover argument splitting, the flags handed over by the
 * framework, refusal of over-long values, and what CopyCommandLineToAppData carries into AppData.
 * They also cover GetValue's length protocol, directly and through the ICommandLineInfo interface.
 */
#include "app/command_line.h"
#include "base/text.h"
#include "kq/app_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kq::CExtCommandLineInfo;

// One command line and what every getter must return after parsing it.
struct ParseCase {
    const wchar_t* line;
    int32_t mode;
    const wchar_t* port;
    const wchar_t* queue;
    const wchar_t* portText;
    const wchar_t* target;
    const wchar_t* settings;
    int32_t ifSelect;
    bool multiple;
    const wchar_t* note;
};

// Switches need "/" or "-" and exact letter case, and a later switch of the same letter wins.
// /mQDR5 is mode 100 only when nothing follows "5", or "_LOGO" for 110. An unknown mode text
// resets the mode to 0, so /mL /mX gives 0. /mFCERT is mode 7 and /mF mode 6, with the rest as
// target text. /d values are case-sensitive and the last valid one counts. /nM appends its text,
// and the table expects "/nabc /nM" to leave the note empty.
const ParseCase kParseCases[] = {
    {L"", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mFCERTD:\\x.dat", 7, L"", L"", L"", L"D:\\x.dat", L"", 0, false, L""},
    {L"KQUtility.exe /mFCERT", 7, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mFD:\\x.dat", 6, L"", L"", L"", L"D:\\x.dat", L"", 0, false, L""},
    {L"KQUtility.exe /mCfile.ini", 5, L"", L"", L"", L"", L"file.ini", 0, false, L""},
    {L"KQUtility.exe /mQDR5", 100, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mQDR5_LOGO", 110, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mQDR5x", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mLxyz", 1, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mS", 2, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mR /rCOM9", 3, L"", L"", L"COM9", L"", L"", 0, false, L""},
    {L"KQUtility.exe /m", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /ml", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mQDR5 /mL", 1, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /mL /mX", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe -pZSDPRT001", 0, L"ZSDPRT001", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /pZSDPRT001", 0, L"ZSDPRT001", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe pZSDPRT001", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /PZSDPRT001", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /pA /pB", 0, L"B", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe \"/pZSD PRT 1\" /q\"My Queue\"", 0, L"ZSD PRT 1", L"My Queue", L"", L"", L"",
     0, false, L""},
    {L"KQUtility.exe /dQDR", 0, L"", L"", L"", L"", L"", 1, false, L""},
    {L"KQUtility.exe /dOPOS", 0, L"", L"", L"", L"", L"", 2, false, L""},
    {L"KQUtility.exe /dopos", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /dSimpleViewer", 0, L"", L"", L"", L"", L"", 3, false, L""},
    {L"KQUtility.exe /dOPOS /dAutoRestore", 0, L"", L"", L"", L"", L"", 4, false, L""},
    {L"KQUtility.exe /dOPOS /dOPOSx", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /bM", 0, L"", L"", L"", L"", L"", 0, true, L""},
    {L"KQUtility.exe /bX /b", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe /nMabc /nMdef", 0, L"", L"", L"", L"", L"", 0, false, L"abcdef"},
    {L"KQUtility.exe /nabc /nM", 0, L"", L"", L"", L"", L"", 0, false, L""},
    {L"KQUtility.exe / - /x /zzz", 0, L"", L"", L"", L"", L"", 0, false, L""},
};

std::string U8(const std::wstring& s) {
    return kq::WideToUtf8(s);
}

TEST(CommandLine, ParsesEverySwitchAndStartMode) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(U8(c.line));
        CExtCommandLineInfo info;
        kq::ParseCommandLine(info, c.line);
        EXPECT_EQ(info.GetStartMode(), c.mode);
        EXPECT_EQ(U8(info.PortName()), U8(c.port));
        EXPECT_EQ(U8(info.QueueName()), U8(c.queue));
        EXPECT_EQ(U8(info.PortText()), U8(c.portText));
        EXPECT_EQ(U8(info.TargetText()), U8(c.target));
        EXPECT_EQ(U8(info.SettingsFilePath()), U8(c.settings));
        EXPECT_EQ(info.InterfaceSelection(), c.ifSelect);
        EXPECT_EQ(info.MultipleInstances(), c.multiple);
        EXPECT_EQ(U8(info.NoteText()), U8(c.note));
    }
}

// The first token, the program path, is dropped; quotes group "/pA B" into one argument and are
// removed.
TEST(CommandLine, SplitKeepsQuotedArgumentsAndDropsTheProgram) {
    const auto args =
        kq::SplitCommandLine(L"\"C:\\Program Files\\KQ\\KQUtility.exe\" /mL \"/pA B\" x");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(U8(args[0]), "/mL");
    EXPECT_EQ(U8(args[1]), "/pA B");
    EXPECT_EQ(U8(args[2]), "x");
    EXPECT_TRUE(kq::SplitCommandLine(L"").empty());
    EXPECT_TRUE(kq::SplitCommandLine(nullptr).empty());
}

// Records what the framework side hands over: switch flag and last flag.
TEST(CommandLine, ParamFlagsReachTheParser) {
    CExtCommandLineInfo info;
    // The second argument says the text came with a switch sign; without it the text is ignored
    // even though it spells a port switch.
    info.ParseParam(L"pZSDPRT001", false, false); // no leading "-" or "/": ignored
    EXPECT_TRUE(info.PortName().empty());
    info.ParseParam(L"pZSDPRT001", true, true);
    EXPECT_EQ(U8(info.PortName()), "ZSDPRT001");
    // Null and empty switch texts change nothing.
    info.ParseParam(nullptr, true, true);
    info.ParseParam(L"", true, true);
    EXPECT_EQ(U8(info.PortName()), "ZSDPRT001");
}

// An over-long value is refused whole: the field keeps its earlier value and
// a start mode that needs the text is not chosen.
TEST(CommandLine, OverLongValueIsRefusedWithoutOverrun) {
    // For the port, queue and port-text switches, 259 characters are accepted and 260 are refused
    // whole.
    const std::wstring fits(259, L'a');
    const std::wstring tooLong(260, L'b');
    struct Case {
        wchar_t letter;
        const std::wstring& (CExtCommandLineInfo::*field)() const;
    } cases[] = {{L'p', &CExtCommandLineInfo::PortName},
                 {L'q', &CExtCommandLineInfo::QueueName},
                 {L'r', &CExtCommandLineInfo::PortText}};
    for (const Case& c : cases) {
        CExtCommandLineInfo info;
        info.ParseParam((std::wstring(1, c.letter) + fits).c_str(), true, false);
        EXPECT_EQ((info.*c.field)(), fits) << char(c.letter);
        info.ParseParam((std::wstring(1, c.letter) + tooLong).c_str(), true, true);
        EXPECT_EQ((info.*c.field)(), fits) << char(c.letter);
    }

    CExtCommandLineInfo file;
    file.ParseParam((L"mF" + std::wstring(257, L't')).c_str(), true, false);
    EXPECT_EQ(file.GetStartMode(), 6);
    EXPECT_EQ(file.TargetText().size(), 257u);
    file.ParseParam(L"mL", true, false);
    // 258 characters after mFCERT are refused, so the mode stays 1 from /mL and the target keeps
    // its earlier 257 characters.
    file.ParseParam((L"mFCERT" + std::wstring(258, L'u')).c_str(), true, true);
    EXPECT_EQ(file.GetStartMode(), 1);
    EXPECT_EQ(file.TargetText().size(), 257u);

    // The record's fields take what the parser kept, terminated.
    kq::AppData data{};
    CExtCommandLineInfo all;
    all.ParseParam((L"p" + fits).c_str(), true, false);
    all.ParseParam((L"mF" + std::wstring(257, L't')).c_str(), true, true);
    kq::CopyCommandLineToAppData(all, data);
    // The 259 port characters fill indices 0 to 258, and 259 holds the terminator.
    EXPECT_EQ(data.portName[258], L'a');
    EXPECT_EQ(data.portName[259], L'\0');
    EXPECT_EQ(data.targetText[257], L'\0');
    EXPECT_EQ(data.startMode, 6);
}

// The record gets target text only when the final mode is 6 or 7; a later /mL drops it.
TEST(CommandLine, CopiesTargetTextOnlyInTheFileModes) {
    for (const auto& [line, copied] :
         {std::pair{L"x /mFD:\\a.dat", true}, std::pair{L"x /mFCERTD:\\a.dat", true},
          std::pair{L"x /mFD:\\a.dat /mL", false}}) {
        kq::AppData data{};
        CExtCommandLineInfo info;
        kq::ParseCommandLine(info, line);
        kq::CopyCommandLineToAppData(info, data);
        EXPECT_EQ(data.targetText[0] != L'\0', copied) << U8(line);
    }
    kq::AppData data{};
    CExtCommandLineInfo info;
    // /dOPOS gives ifSelect 2 and /mR start mode 3.
    kq::ParseCommandLine(info, L"x /dOPOS /pZSDPRT1 /qQueue /rCOM2 /mR");
    kq::CopyCommandLineToAppData(info, data);
    EXPECT_EQ(data.startMode, 3);
    EXPECT_EQ(data.ifSelect, 2);
    EXPECT_EQ(U8(data.portName), "ZSDPRT1");
    EXPECT_EQ(U8(data.queueName), "Queue");
    EXPECT_EQ(U8(data.portText), "COM2");
}

struct ValueCase {
    const wchar_t* line;
    int32_t id;
    bool withBuffer;
    uint32_t length;
    bool result;
    uint32_t lengthAfter;
    const wchar_t* bufferAfter; // null: the buffer must be untouched
};

// Ids seen here: 200 port, 300 queue, 101 target, 700 note. On success, and when a buffer is
// missing or too small, length becomes the needed size with terminator, so "ABC" needs 4. A
// too-small buffer is set to an empty text, and capacity 0 writes nothing. An empty port or target
// fails, leaving length alone and the buffer empty. An empty queue succeeds with length 1. Ids 201
// and 0 fail and touch nothing.
const ValueCase kValueCases[] = {
    {L"x /pABC", 200, false, 260, false, 4, nullptr},
    {L"x /pABC", 200, true, 3, false, 4, L""},
    {L"x /pABC", 200, true, 4, true, 4, L"ABC"},
    {L"x /pABC", 200, true, 260, true, 4, L"ABC"},
    {L"x", 200, true, 260, false, 260, L""},
    {L"x", 300, true, 260, true, 1, L""},
    {L"x", 300, true, 1, true, 1, L""},
    {L"x", 300, false, 260, false, 1, nullptr},
    {L"x", 300, true, 0, false, 1, nullptr},
    {L"x /qQ1", 300, true, 2, false, 3, L""},
    {L"x /qQ1", 300, true, 3, true, 3, L"Q1"},
    {L"x", 101, true, 260, false, 260, L""},
    {L"x /mFD:\\x.dat", 101, true, 260, true, 9, L"D:\\x.dat"},
    {L"x /mFCERTD:\\x.dat", 101, true, 9, true, 9, L"D:\\x.dat"},
    {L"x /nMab /nMcd", 700, true, 260, true, 5, L"abcd"},
    {L"x /nMab", 700, true, 0, false, 3, nullptr},
    {L"x", 700, false, 77, false, 77, nullptr},
    {L"x /pABC", 201, true, 260, false, 260, nullptr},
    {L"x /pABC", 0, true, 260, false, 260, nullptr},
};

TEST(CommandLine, GetValueLengthProtocol) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(U8(c.line) + " id " + std::to_string(c.id) + " length " +
                     std::to_string(c.length));
        CExtCommandLineInfo info;
        kq::ParseCommandLine(info, c.line);
        // A guard character behind the capacity shows any write past it.
        auto buffer = std::make_unique<wchar_t[]>(c.length + 1);
        for (uint32_t i = 0; i <= c.length; ++i)
            buffer[i] = L'#';
        uint32_t length = c.length;
        EXPECT_EQ(info.GetValue(c.id, c.withBuffer ? buffer.get() : nullptr, &length), c.result);
        EXPECT_EQ(length, c.lengthAfter);
        EXPECT_EQ(buffer[c.length], L'#');
        if (c.bufferAfter != nullptr) {
            EXPECT_EQ(U8(buffer.get()), U8(c.bufferAfter));
        } else if (c.length > 0 && c.withBuffer) {
            EXPECT_EQ(buffer[0], L'#');
        }
    }
}

TEST(CommandLine, GetValueWithoutLengthWritesNothing) {
    CExtCommandLineInfo info;
    kq::ParseCommandLine(info, L"x /pABC");
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    // Without a length pointer the call fails and leaves the buffer untouched.
    EXPECT_FALSE(info.GetValue(200, buffer, nullptr));
    EXPECT_EQ(buffer[0], L'#');
}

// Plug-ins hold the interface only; the calls go through the table.
TEST(CommandLine, InterfaceAnswersThroughTheContract) {
    CExtCommandLineInfo info;
    kq::ParseCommandLine(info, L"x /mS /pZSDPRT7");
    // The checks go through the interface reference rather than the concrete class.
    kq::ICommandLineInfo& view = info;
    EXPECT_EQ(view.GetStartMode(), 2);
    wchar_t buffer[16];
    uint32_t length = 16;
    EXPECT_TRUE(view.GetValue(kq::kCmdPortName, buffer, &length));
    EXPECT_EQ(U8(buffer), "ZSDPRT7");
}

} // namespace

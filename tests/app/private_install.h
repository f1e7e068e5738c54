#pragma once
// An installation of the application object for one test: a temporary folder holding the
// application folder (a copy of the build's installation, KQ_BUILD_DIR/dist) and the base
// folders of the work and user folders beside it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/kqutil_app.h"
#include "tests/app/installed_copy.h"
#include "tests/app/temp_folder.h"

namespace kq::test {

// The installation's data files (profiles, model files) and languages, without its programs.
inline void CopyInstalledData(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    const fs::path dist = BuiltInstallation();
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(dist)) {
        const auto ext = e.path().extension().wstring();
        if (ext == L".ini" || ext == L".INI" || ext == L".json")
            fs::copy_file(e.path(), to / e.path().filename());
    }
    fs::copy(dist / L"LANG", to / L"LANG", fs::copy_options::recursive);
}

class PrivateInstall {
public:
    enum class Copy {
        Data,        // data files and languages: no communication library is installed
        Installation // the whole installation folder, programs and modules too
    };
    explicit PrivateInstall(const std::wstring& tag, Copy copy = Copy::Data)
        : root_(tag), copy_(copy) {
        if (copy == Copy::Data)
            CopyInstalledData(App());
        else
            std::filesystem::copy(BuiltInstallation(), App(),
                                  std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(Common());
        std::filesystem::create_directories(root_.Path() + L"\\user");
    }

    std::filesystem::path App() const { return std::filesystem::path(root_.Path()) / L"app"; }
    std::wstring Common() const { return root_.Path() + L"\\common"; }

    // Start-up on this installation with `commandLine` alone, messages into `sink`, no splash.
    StartupOptions Options(const std::wstring& commandLine, IMessageBoxSink* sink) const {
        StartupOptions o;
        o.appFolder = App().wstring() + L"\\";
        o.folderBases = {Common(), root_.Path() + L"\\user"};
        o.commandLine = commandLine;
        o.useProcessCommandLine = false;
        o.messageSink = sink;
        // Not the build's library beside the test program: the copy has none.
        if (copy_ == Copy::Data) o.commLibrary = L"KQComm-not-installed.dll";
        o.showSplash = false;
        return o;
    }

private:
    kqtest::TempFolder root_;
    Copy copy_;
};

} // namespace kq::test

#pragma once
// The keys of "tromvale.ini" in the order in which they are saved and loaded,
// each with the control or member that holds it, and where the file lies.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform { class IniFile; }
class TFormMain;

// What loading keeps between keys: values that are only applied once a later
// key has been read.
struct SettingsLoadState {
    // The random source is made current at the end of its section, once the
    // controls its set-up reads have been loaded.
    std::int32_t RandomSource = 0;
    QString RandomSourceFile;
    QString RandomSourceHttp;
};

struct SettingsKey {
    const char* Section;
    const char* Key;
    std::function<void(platform::IniFile&)> Save;
    std::function<void(const platform::IniFile&, SettingsLoadState&)> Load;
};

// Every key of the file, bound to the holders of this main window.
std::vector<SettingsKey> SettingsKeys(TFormMain& form);

struct SettingsLocation {
    QString Path;
    // The folder is the user's configuration folder, made on the first save.
    bool MakeFolder = false;
};
// Beside the program when its folder may be written (a program run from its
// build folder); otherwise in $XDG_CONFIG_HOME/tromvale, or ~/.config/tromvale
// when that variable is unset or not an absolute path.
SettingsLocation SettingsFileLocation(const QString& programFolder, bool programFolderWritable,
                                      const QString& xdgConfigHome, const QString& home);
// The same for the running program and its environment.
SettingsLocation DefaultSettingsLocation();

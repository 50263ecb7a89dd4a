#pragma once
// What the settings file holds beyond the controls: the last sound, the
// editor, the folders of the file dialogs, and where the file lies.
// TFormMain inherits it.

#include "app/settings_file.h"

#include <QString>

struct SettingsState {
    // Where the settings file lies; an empty path for its usual place.
    SettingsLocation SettingsFile;
    QString LastWavFile;
    QString EditorPath;
    QString WavFolder, ExportFolder, SessionFolder, RandomFileFolder, RandomNumberFolder;
};

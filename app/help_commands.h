#pragma once
// What the help, web page and mixer items open.

#include <QString>
#include <QStringList>
#include <vector>

// The program's web page.
extern const char* const kWebSiteAddress;

// A desktop mixer and the arguments that open it on its playback or its
// recording controls.
struct MixerProgram {
    QString Program;
    QStringList PlaybackArguments;
    QStringList RecordingArguments;
};
// The mixers tried in this order; the first one found on PATH is started.
const std::vector<MixerProgram>& KnownMixers();

// A help document ("manual.html", "quickstart.html") shipped beside the program.
QString HelpDocumentPath(const QString& programFolder, const QString& name);

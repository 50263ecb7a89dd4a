#pragma once
// The box that tells the user a RIFF file lacks a chunk, apart from riff.h so
// that the chunk walking and the WAV reader need no Qt.

#include <QString>

// Tells the user that a chunk is missing.
void RiffChunkNotFound(const QString& id);

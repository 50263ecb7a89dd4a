#pragma once
// Names and values that reach the program as bytes: file names, the command
// line, the sound path of a session file, the values of the settings file.
// On Linux these need not be UTF-8 (a folder named under Latin-1, a name
// copied from Windows), and Qt's own conversions turn such bytes into U+FFFD
// for good, so the file is never found again. These two functions carry
// them in a QString that turns back into the very same bytes: valid UTF-8 is
// decoded as it is, and each byte of an invalid sequence becomes the lone
// surrogate U+DC80 + byte, as other systems do ("surrogateescape").

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace platform {

QString TextFromBytes(std::string_view bytes);
// The exact inverse on every text that TextFromBytes made; other texts are
// encoded as UTF-8 (a lone surrogate outside U+DC80..U+DCFF as U+FFFD).
std::string BytesFromText(const QString& text);

// The local file a "file:" address names, its percent-encoded bytes kept
// (QUrl::toLocalFile decodes them as UTF-8).
QString FileNameOfUrl(const QUrl& url);

// Whether the text holds a byte that is not UTF-8, which Qt's own file
// classes and dialogs cannot name.
bool HoldsRawBytes(const QString& text);
// The folder itself when Qt can name it, else the nearest folder above it
// that Qt can name (empty when there is none).
QString FolderQtCanName(const QString& folder);

// A path chosen in one of Qt's dialogs, which show a byte that is not UTF-8
// as U+FFFD: each part that does not exist as named is taken for the one
// entry of its folder that Qt shows so. Unchanged when nothing matches.
QString FindNameQtShows(const QString& path);

// Cutting what is only shown. A box or a view that lays out a text of
// megabytes takes seconds and gigabytes of memory, so a name or text that
// only reaches the eye is cut to a bound first.

// The start of bytes that holds at most maxBytes and does not end inside a
// UTF-8 sequence (a byte that belongs to no valid sequence stands alone).
std::string_view CutAtCharacter(std::string_view bytes, std::size_t maxBytes);
// The text when it holds at most maxChars UTF-16 units, else its first and
// last parts around an ellipsis, maxChars units in all; a surrogate pair is
// never split.
QString ElideMiddle(QStringView text, qsizetype maxChars);
// Each line of text longer than maxLineChars elided in its middle: the start
// of a message and the end of a quoted path both stay readable.
QString ElideLongLines(const QString& text, qsizetype maxLineChars);
// The text with a zero-width space after every maxRun UTF-16 units of a run
// without white space (a surrogate pair is never split), so that a label
// that wraps at words can also wrap a long path instead of running past its
// edge. For the eye only: the text no longer names the file.
QString BreakLongRuns(const QString& text, qsizetype maxRun);

// The path is a regular file, or a link to one; a folder, or a link to one.
bool IsFile(const QString& path);
bool IsFolder(const QString& path);

}  // namespace platform

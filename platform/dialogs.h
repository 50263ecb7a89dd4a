#pragma once
// Message boxes, modal dialogs and common file/font dialogs, in the shape the
// program's operations expect of them. Every one of them can be answered by a
// test through a handler, so no test ever runs a nested event loop.

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace platform {

// Button and icon flags and results keep the numbers of the Windows API so
// that call sites read like the behaviour they implement.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// Modal results of a dialog.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

struct MessageBoxCall {
    QString caption;
    QString text;
    unsigned flags = 0;
};
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;

// Shows a modal box and returns the button pressed (IDCANCEL when closed).
// A line of the text far longer than a message (a quoted name, a reply) is
// shown, and handed to the handler, by its start and end around an ellipsis.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags);
// Installs a handler that answers every box instead of a window; empty restores the real boxes.
void SetMessageBoxHandler(MessageBoxHandler handler);
// The program's plain error message: the "Error" box with the error icon and OK.
void ErrorBox(QWidget* owner, const QString& text);

using ModalHandler = std::function<int(QDialog&)>;
// Shows the dialog modally and returns its modal result.
int ShowModal(QDialog& dialog);
void SetModalHandler(ModalHandler handler);

// A file-open or file-save dialog, described by its fields so that tests can
// read and answer it. Filter strings take the "Text (*.a)|*.a|All Files (*.*)|*.*"
// form.
struct FileDialog {
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;
    QString filter;
    QString defaultExt;  // "*.wav" or "wav": appended when the chosen name has no extension
    QString initialDir;
    QString fileName;    // in: proposed name; out: the chosen full path
    bool overwritePrompt = false;
    bool fileMustExist = false;

    // Shows the dialog; true when the user confirmed a file.
    bool Execute(QWidget* owner);
};
// The handler gets the dialog as configured, sets fileName as a user would type
// it and returns whether the dialog was confirmed. Execute then applies the
// default extension as it does for the real dialog.
using FileDialogHandler = std::function<bool(FileDialog&)>;
void SetFileDialogHandler(FileDialogHandler handler);

struct FontDialog {
    QString title;
    QFont font;
    bool Execute(QWidget* owner);
    // Opens on the font a control really draws with (the dialog cannot show
    // a family that is not installed) and returns the font chosen; nothing
    // when cancelled or confirmed without a change, so that the font asked
    // for keeps its name.
    std::optional<QFont> Choose(QWidget* owner, const QFont& drawn);
};
// The font the system draws for the one asked for: the family and style it
// matched.
QFont DrawnFont(const QFont& asked);
using FontDialogHandler = std::function<bool(FontDialog&)>;
void SetFontDialogHandler(FontDialogHandler handler);

// The window a box is centred over: its owner once the owner is on the
// screen, else none, so that a box raised while the main window is first
// shown (files named on the command line) is centred on the screen rather
// than over a window that has no place yet.
QWidget* MessageBoxParent(QWidget* owner);

// Pure helpers, exposed for tests. ConvertFilter turns a "Name|*.a;*.b|..." filter
// into the ";;"-separated form of the Qt file dialog.
QString ConvertFilter(const QString& barFilter);
QString ApplyDefaultExtension(const QString& path, const QString& defaultExt);
// The folder part of a path including its trailing separator ('/' or '\\'), or empty.
QString ExtractFilePath(const QString& path);
// The part after the last '/' or '\\'.
QString ExtractFileName(const QString& path);
QString ExtractFileExt(const QString& path);

}  // namespace platform

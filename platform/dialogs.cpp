// Message boxes, modal dialogs and the file and font dialogs, each answerable by a test; file-name parts.

#include "platform/dialogs.h"

#include "platform/byte_text.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QWindow>

namespace platform {
namespace {
MessageBoxHandler g_messageBoxHandler;
ModalHandler g_modalHandler;
FileDialogHandler g_fileDialogHandler;
FontDialogHandler g_fontDialogHandler;

// A box lays out its whole text, which takes a minute for a name of
// megabytes; a line longer than any message of ours is a quoted name or
// reply and keeps its start and end.
constexpr qsizetype kMaxBoxLineChars = 1000;
// Where a run without spaces may wrap in a box: about the width of a box's line.
constexpr qsizetype kBoxRunChars = 60;
}  // namespace

int MessageBox(QWidget* owner, const QString& fullText, const QString& caption, unsigned flags) {
    const QString text = ElideLongLines(fullText, kMaxBoxLineChars);
    if (g_messageBoxHandler) return g_messageBoxHandler(MessageBoxCall{caption, text, flags});

    QMessageBox box(MessageBoxParent(owner));
    box.setWindowTitle(caption);
    // Texts quote file names and the replies of servers: never markup.
    box.setTextFormat(Qt::PlainText);
    // A quoted path has no spaces to wrap at; the box would grow past the
    // screen. The hooks above see the text as it reads.
    box.setText(BreakLongRuns(text, kBoxRunChars));
    switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B { QMessageBox::StandardButton qt; int id; };
    std::vector<B> buttons;
    switch (flags & 0x0F) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const int pressed = box.exec();
    for (const B& b : buttons)
        if (pressed == b.qt) return b.id;
    // Closing a Yes/No box without a cancel button answers No, as Windows does.
    return (flags & 0x0F) == MB_YESNO ? IDNO : ((flags & 0x0F) == MB_OK ? IDOK : IDCANCEL);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { g_messageBoxHandler = std::move(handler); }

void ErrorBox(QWidget* owner, const QString& text) { MessageBox(owner, text, "Error", MB_OK | MB_ICONERROR); }

QWidget* MessageBoxParent(QWidget* owner) {
    if (!owner) return nullptr;
    const QWindow* window = owner->window()->windowHandle();
    // windowHandle() is null until the top-level window has a native window, so it is tested
    // before isExposed().
    return owner->isVisible() && window && window->isExposed() ? owner : nullptr;
}

int ShowModal(QDialog& dialog) {
    // The handler's number is returned as it is, without the step below that turns
    // QDialog::Rejected (0) into mrCancel (2).
    if (g_modalHandler) return g_modalHandler(dialog);
    const int r = dialog.exec();
    // A dialog closed by its frame or Escape gives Cancel; accept() gives OK;
    // a dialog that calls done(code) itself gives its own code.
    return r == QDialog::Rejected ? mrCancel : r;
}

void SetModalHandler(ModalHandler handler) { g_modalHandler = std::move(handler); }

QString ConvertFilter(const QString& barFilter) {
    const QStringList parts = barFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // "*.*" means every file; on Linux that is "*".
        patterns.replace("*.*", "*");
        QString name = parts[i];
        // Drop a pattern already given in the name, Qt appends its own.
        const int paren = name.indexOf(" (");
        if (paren >= 0) name = name.left(paren);
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out.join(";;");
}

QString ApplyDefaultExtension(const QString& path, const QString& defaultExt) {
    QString ext = defaultExt;
    if (ext.startsWith("*.")) ext = ext.mid(2);
    else if (ext.startsWith('.')) ext = ext.mid(1);
    // A default of "*.*" has been cut to "*" by now, which names no extension, so the path stays
    // as it is.
    if (ext.isEmpty() || path.isEmpty() || ext.contains('*')) return path;
    // A name that ends in a dot has the extension "." here and is left alone too.
    if (!ExtractFileExt(path).isEmpty()) return path;
    return path + "." + ext;
}

// Gives -1 without a delimiter, so the + 1 in the callers makes 0: an empty folder, and the whole
// path as the name.
static int LastDelimiter(const QString& path) {
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

QString ExtractFilePath(const QString& path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

// Searches the name only, so a dot in a folder does not count: "a.b/c" has no extension,
// "a/c.tar.gz" has ".gz".
QString ExtractFileExt(const QString& path) {
    const QString name = ExtractFileName(path);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

void SetFileDialogHandler(FileDialogHandler handler) { g_fileDialogHandler = std::move(handler); }

bool FileDialog::Execute(QWidget* owner) {
    if (g_fileDialogHandler) {
        if (!g_fileDialogHandler(*this)) return false;
        fileName = ApplyDefaultExtension(fileName, defaultExt);
        return true;
    }
    QFileDialog dialog(owner, title);
    dialog.setNameFilter(ConvertFilter(filter));
    dialog.setAcceptMode(kind == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind == Open && fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    QString ext = defaultExt;
    if (ext.startsWith("*.")) ext = ext.mid(2);
    if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
    QString dir = initialDir;
    QString name;
    if (!fileName.isEmpty()) {
        const QString folder = ExtractFilePath(fileName);
        if (!folder.isEmpty()) dir = folder;
        name = ExtractFileName(fileName);
    }
    // Qt lists folders only by UTF-8 names: the dialog starts in the nearest
    // folder it can name, and the proposed name keeps the folders below it
    // (shown with replacement characters, but kept as they are).
    const QString start = FolderQtCanName(dir);
    if (!start.isEmpty()) dialog.setDirectory(start);
    QString below = dir.mid(start.size());
    if (!below.isEmpty() && !below.endsWith('/')) below += '/';
    if (!name.isEmpty()) dialog.selectFile(below + name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // A name picked from the list comes with replacement characters.
    fileName = ApplyDefaultExtension(FindNameQtShows(dialog.selectedFiles().first()), defaultExt);
    return true;
}

void SetFontDialogHandler(FontDialogHandler handler) { g_fontDialogHandler = std::move(handler); }

bool FontDialog::Execute(QWidget* owner) {
    if (g_fontDialogHandler) return g_fontDialogHandler(*this);
    bool ok = false;
    // getFont returns a font even when the user cancels, so the member changes only when ok is
    // set.
    const QFont chosen = QFontDialog::getFont(&ok, font, owner, title);
    if (ok) font = chosen;
    return ok;
}

namespace {

// The dialog builds a font of its own (sizes in points, its own style name),
// so fonts are compared by what they draw, sizes in the whole points the
// dialog offers (one point apart may draw only a pixel apart).
bool SameLook(const QFont& a, const QFont& b) {
    const QFontInfo ia(a), ib(b);
    return ia.family().compare(ib.family(), Qt::CaseInsensitive) == 0 && ia.pointSize() == ib.pointSize() &&
           ia.bold() == ib.bold() && ia.italic() == ib.italic() &&
           a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}

}  // namespace

std::optional<QFont> FontDialog::Choose(QWidget* owner, const QFont& drawn) {
    font = drawn;
    if (!Execute(owner) || SameLook(font, drawn)) return std::nullopt;
    return font;
}

QFont DrawnFont(const QFont& asked) {
    const QFontInfo matched(asked);
    QFont drawn = asked;
    drawn.setFamilies({matched.family()});
    // The dialog finds the style by its name ("Book", not "Normal"); one it
    // does not find becomes the first of the family, often an oblique one.
    drawn.setStyleName(matched.styleName());
    return drawn;
}

}  // namespace platform

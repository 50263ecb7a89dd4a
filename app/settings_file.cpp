// LoadSettings and SaveSettings over one table: each row names a key and the
// control or member that holds its value, in the order of the file.

#include "app/settings_file.h"

#include "app/main.h"
#include "app/settings.h"
#include "engine/autocut.h"
#include "engine/feedback.h"
#include "engine/reclevel.h"
#include "engine/recparam.h"
#include "engine/speed.h"
#include "platform/byte_text.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/port_library.h"
#include "platform/window_frame.h"
#include "random/input.h"
#include "random/manual_rng.h"
#include "random/parallel.h"
#include "random/sorted_combo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>

#include <algorithm>
#include <unistd.h>

using platform::IniFile;

namespace {

// Window places and sizes are not held to the screen, but a hand-edited
// number far outside any screen must not overflow the geometry arithmetic,
// nor a size make a window too large to draw.
constexpr int kMaxCoordinate = 100000;
constexpr int kMaxWindowSize = 10000;
// A font of a few thousand points cannot be drawn; 0 or less is no size.
constexpr int kMaxFontPoints = 1000;

// Values are kept as their bytes: a folder or file name that is not UTF-8
// still names its file and is saved as it was read.
std::string Utf8(const QString& s) { return platform::BytesFromText(s); }
QString FromUtf8(const std::string& s) { return platform::TextFromBytes(s); }

// Builds one table row: section, key, the function that saves and the function that loads. The
// functions copy the section, key and control pointers, not what they point to, so the names must
// be string literals and the control must outlive the row. The number read goes to the control as
// it is; any limits are the control's own.
SettingsKey SpinEdit(const char* section, const char* key, std::int32_t fallback, TCSpinEdit* edit) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, edit->value()); },
            [=](const IniFile& f, SettingsLoadState&) { edit->setValue(f.ReadInteger(section, key, fallback)); }};
}

// A spin edit whose missing key keeps the value it shows.
SettingsKey SpinEditKept(const char* section, const char* key, TCSpinEdit* edit) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, edit->value()); },
            [=](const IniFile& f, SettingsLoadState&) {
                // The fallback is evaluated when the load runs, not when the row is built, so it
                // is whatever the control shows at that moment.
                edit->setValue(f.ReadInteger(section, key, edit->value()));
            }};
}

// A radio group whose missing key keeps the item it shows.
SettingsKey RadioGroupKept(const char* section, const char* key, TRadioGroup* group) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, group->ItemIndex()); },
            [=](const IniFile& f, SettingsLoadState&) {
                // Falling back to the current index means that the group's initial choice, made
                // where the form is built, serves as the default.
                group->SetItemIndex(f.ReadInteger(section, key, group->ItemIndex()));
            }};
}

// The text of an editable combo box; a missing key keeps the text it shows.
SettingsKey ComboTextKept(const char* section, const char* key, QComboBox* combo) {
    return {section, key, [=](IniFile& f) { f.WriteString(section, key, Utf8(combo->currentText())); },
            [=](const IniFile& f, SettingsLoadState&) {
                combo->setCurrentText(FromUtf8(f.ReadString(section, key, Utf8(combo->currentText()))));
            }};
}

// A check box stored as an integer, checked when it is not 0; a missing key
// keeps the check it shows.
SettingsKey CheckBoxAsIntegerKept(const char* section, const char* key, QCheckBox* box) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, box->isChecked() ? 1 : 0); },
            [=](const IniFile& f, SettingsLoadState&) {
                // Saving writes 1 or 0, but any other number counts as checked too: a stored 2
                // checks the box, a stored 0 clears it.
                box->setChecked(f.ReadInteger(section, key, box->isChecked() ? 1 : 0) != 0);
            }};
}

SettingsKey CheckBox(const char* section, const char* key, bool fallback, QCheckBox* box) {
    return {section, key, [=](IniFile& f) { f.WriteBool(section, key, box->isChecked()); },
            [=](const IniFile& f, SettingsLoadState&) { box->setChecked(f.ReadBool(section, key, fallback)); }};
}

// Loading uses setChecked, which emits toggled but not triggered, so commands connected to
// triggered are not started by reading the file.
SettingsKey MenuCheck(const char* section, const char* key, bool fallback, QAction* item) {
    return {section, key, [=](IniFile& f) { f.WriteBool(section, key, item->isChecked()); },
            [=](const IniFile& f, SettingsLoadState&) { item->setChecked(f.ReadBool(section, key, fallback)); }};
}

// Unlike RadioGroupKept, a missing key here selects the given fallback, whatever the group showed
// before.
SettingsKey RadioGroup(const char* section, const char* key, std::int32_t fallback, TRadioGroup* group) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, group->ItemIndex()); },
            [=](const IniFile& f, SettingsLoadState&) {
                group->SetItemIndex(f.ReadInteger(section, key, fallback));
            }};
}

// An index outside the list leaves the list without a selection.
SettingsKey ComboIndex(const char* section, const char* key, std::int32_t fallback, QComboBox* combo) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, combo->currentIndex()); },
            [=](const IniFile& f, SettingsLoadState&) {
                // The list must be filled before the load, because the check uses its current
                // count. With two entries, 0 and 1 select an item while 2 gives no selection; with
                // an empty list even the fallback 0 becomes -1.
                const std::int32_t index = f.ReadInteger(section, key, fallback);
                combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
            }};
}

// The name of the item the key before this one chose, kept beside its
// number: a device list whose order changed since (a sound server started or
// stopped) finds the device again by its name, and one that is gone gives the
// first device. Without a name the number alone counts.
SettingsKey ComboItemName(const char* section, const char* key, QComboBox* combo) {
    return {section, key,
            [=](IniFile& f) {
                f.WriteString(section, key, combo->currentIndex() < 0 ? std::string() : Utf8(combo->currentText()));
            },
            [=](const IniFile& f, SettingsLoadState&) {
                const QString name = FromUtf8(f.ReadString(section, key, ""));
                if (name.isEmpty() || (combo->currentIndex() >= 0 && combo->currentText() == name)) return;
                const int found = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
                combo->setCurrentIndex(found >= 0 ? found : combo->count() > 0 ? 0 : -1);
            }};
}

// A number outside the slider's range is brought to the nearer end by QSlider itself.
SettingsKey Slider(const char* section, const char* key, std::int32_t fallback, QSlider* slider) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, slider->value()); },
            [=](const IniFile& f, SettingsLoadState&) { slider->setValue(f.ReadInteger(section, key, fallback)); }};
}

// The row keeps the address of the member, so the object that holds it must outlive the table.
SettingsKey IntMember(const char* section, const char* key, std::int32_t fallback, std::int32_t* member) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, *member); },
            [=](const IniFile& f, SettingsLoadState&) { *member = f.ReadInteger(section, key, fallback); }};
}

SettingsKey StringMember(const char* section, const char* key, const char* fallback, QString* member) {
    return {section, key, [=](IniFile& f) { f.WriteString(section, key, Utf8(*member)); },
            [=](const IniFile& f, SettingsLoadState&) { *member = FromUtf8(f.ReadString(section, key, fallback)); }};
}

// Written from the 80-bit value rounded to double.
SettingsKey FloatMember(const char* section, const char* key, double fallback, long double* member) {
    // The fallback is a double too, so 3.8 arrives as the double nearest to 3.8 and is then
    // widened.
    return {section, key, [=](IniFile& f) { f.WriteFloat(section, key, static_cast<double>(*member)); },
            [=](const IniFile& f, SettingsLoadState&) { *member = f.ReadFloat(section, key, fallback); }};
}

// The text is stored and restored as typed; whoever uses it has to check and convert it.
SettingsKey EditText(const char* section, const char* key, const char* fallback, QLineEdit* edit) {
    return {section, key, [=](IniFile& f) { f.WriteString(section, key, Utf8(edit->text())); },
            [=](const IniFile& f, SettingsLoadState&) { edit->setText(FromUtf8(f.ReadString(section, key, fallback))); }};
}

// --- the address history: "RandomSourceHttp1", "RandomSourceHttp2", ... ---

std::string HistoryKey(int n) { return "RandomSourceHttp" + std::to_string(n); }

// The list's items in its order, then every following number that is in the
// file is deleted, up to the first one that is not.
void SaveAddressHistory(IniFile& f, const char* section, const QComboBox* list) {
    int n = 1;
    // File numbers start at 1 and list rows at 0, hence n - 1. The loop leaves n at the first
    // number the list does not use.
    for (; n <= list->count(); ++n) f.WriteString(section, HistoryKey(n), Utf8(list->itemText(n - 1)));
    // With two items in the list and numbers 1 to 4 in the file, 1 and 2 are overwritten, 3 and 4
    // are deleted, and the missing 5 ends the loop. Without this step a shortened list would get
    // its old entries back at the next load.
    for (; f.ValueExists(section, HistoryKey(n)); ++n) f.DeleteKey(section, HistoryKey(n));
}

// Appended to what the list holds, up to the first missing number; an empty
// value is an item too.
void LoadAddressHistory(const IniFile& f, const char* section, QComboBox* list) {
    // One pass over the section and one sort, however long the history is.
    const platform::IniSectionValues values = f.ReadSection(section);
    QStringList items;
    for (int n = 1;; ++n) {
        const std::string* value = values.Find(HistoryKey(n));
        if (!value) break;
        items << FromUtf8(*value);
    }
    AddSortedItems(list, items);
}

// A stored address becomes the combo's text, and joins the detected ports'
// list when it is not one of them; an empty one leaves the combo as it is.
SettingsKey PortAddress(const char* section, const char* key, QComboBox* combo) {
    return {section, key, [=](IniFile& f) { f.WriteString(section, key, Utf8(combo->currentText())); },
            [=](const IniFile& f, SettingsLoadState&) {
                const QString text = FromUtf8(f.ReadString(section, key, ""));
                if (text.isEmpty()) return;
                // The address becomes the text even when it is not among the detected ports, so a
                // port chosen by hand survives a restart.
                combo->setEditText(text);
                // A negative result means that the address is not in the list yet; the search
                // keeps repeated loads from adding it again.
                if (FindItemNoCase(combo, text) < 0) AddSortedItem(combo, text);
            }};
}

// 250000 becomes 100000 and -250000 becomes -100000. Negative positions remain possible, as a
// screen to the left of the main one has them.
std::int32_t ClampCoordinate(std::int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// A window's Left and Top are its frame's, title bar included. The default
// is taken when the key is read.
using Fallback = std::function<std::int32_t()>;

SettingsKey WindowLeft(const char* section, const char* key, Fallback fallback, QWidget* window) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, platform::FramePosition(window).x()); },
            [=](const IniFile& f, SettingsLoadState&) {
                const std::int32_t left = ClampCoordinate(f.ReadInteger(section, key, fallback()));
                platform::MoveFrame(window, {left, platform::FramePosition(window).y()});
            }};
}

SettingsKey WindowTop(const char* section, const char* key, Fallback fallback, QWidget* window) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, platform::FramePosition(window).y()); },
            [=](const IniFile& f, SettingsLoadState&) {
                const std::int32_t top = ClampCoordinate(f.ReadInteger(section, key, fallback()));
                // Read after the Left: the place as a whole is kept on the screens.
                platform::MoveFrameOnScreen(window, {platform::FramePosition(window).x(), top});
            }};
}

SettingsKey WindowLeft(const char* section, const char* key, std::int32_t fallback, QWidget* window) {
    return WindowLeft(section, key, Fallback([fallback] { return fallback; }), window);
}

SettingsKey WindowTop(const char* section, const char* key, std::int32_t fallback, QWidget* window) {
    return WindowTop(section, key, Fallback([fallback] { return fallback; }), window);
}

// The client size; above it the window may hold a menu bar of its own,
// which the stored height leaves out.
SettingsKey ClientWidth(const char* section, const char* key, std::int32_t fallback, QWidget* window) {
    // width() and resize() both leave out the window frame, so the stored number is the client
    // width in either direction.
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, window->width()); },
            [=](const IniFile& f, SettingsLoadState&) {
                // A stored 0 or negative width becomes 1 and 50000 becomes 10000.
                const std::int32_t w = std::clamp(f.ReadInteger(section, key, fallback), 1, kMaxWindowSize);
                window->resize(w, window->height());
            }};
}

// The menu height is passed as a function because it is needed at the time of each save and load,
// not when the table is built. With a menu 22 pixels high, a window 522 high is stored as 500, and
// loading 500 makes it 522 again.
SettingsKey ClientHeight(const char* section, const char* key, std::int32_t fallback, QWidget* window,
                         std::function<int()> menuHeight) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, window->height() - menuHeight()); },
            [=](const IniFile& f, SettingsLoadState&) {
                // The limit applies to the stored height alone; the menu's height is added
                // afterwards.
                const std::int32_t h = std::clamp(f.ReadInteger(section, key, fallback), 1, kMaxWindowSize);
                window->resize(window->width(), h + menuHeight());
            }};
}

// --- fonts: name, the four style keys, size, colour and character set ---

SettingsKey FontName(const char* section, const char* key, const char* fallback, QWidget* control) {
    return {section, key, [=](IniFile& f) { f.WriteString(section, key, Utf8(control->font().family())); },
            [=](const IniFile& f, SettingsLoadState&) {
                // Each font row copies the control's font, changes one attribute and sets it
                // again, so the rows for name, style and size build on one another.
                QFont font = control->font();
                font.setFamily(FromUtf8(f.ReadString(section, key, fallback)));
                control->setFont(font);
            }};
}

// The getter and setter are member pointers of QFont, so one function serves bold, italic,
// underline and strike-out. The two must belong to the same attribute. A missing key turns the
// style off.
SettingsKey FontStyle(const char* section, const char* key, bool (QFont::*get)() const, void (QFont::*set)(bool),
                      QWidget* control) {
    return {section, key, [=](IniFile& f) { f.WriteBool(section, key, (control->font().*get)()); },
            [=](const IniFile& f, SettingsLoadState&) {
                QFont font = control->font();
                (font.*set)(f.ReadBool(section, key, false));
                control->setFont(font);
            }};
}

int FontPoints(const QWidget* control) {
    const QFont font = control->font();
    // Qt reports a point size of -1 for a font that was set in pixels, so only a positive size can
    // be used directly.
    if (font.pointSize() > 0) return font.pointSize();
    // A font given in pixels: its size in points on this screen.
    const int dpi = control->logicalDpiY() > 0 ? control->logicalDpiY() : 96;
    // A point is 1/72 inch. Adding half the dpi rounds to the nearest point instead of down: 15
    // pixels at 96 dpi give (1080 + 48) / 96 = 11.
    return (font.pixelSize() * 72 + dpi / 2) / dpi;
}

SettingsKey FontSize(const char* section, const char* key, std::int32_t fallback, QWidget* control) {
    return {section, key, [=](IniFile& f) { f.WriteInteger(section, key, FontPoints(control)); },
            [=](const IniFile& f, SettingsLoadState&) {
                QFont font = control->font();
                // QFont rejects a point size of 0 or less, so 0 becomes 1 here; at the other end
                // 5000 becomes 1000.
                font.setPointSize(std::clamp(f.ReadInteger(section, key, fallback), 1, kMaxFontPoints));
                control->setFont(font);
            }};
}

// Colour numbers hold red in the lowest byte, then green, then blue; a
// negative number names a colour of the desktop's scheme, shown here as the
// scheme's text colour and written back unchanged.
constexpr const char* kColorNumber = "tvFontColorNumber";

// Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. The result lies between 0 and
// 0xFFFFFF, so it cannot be mistaken for one of the negative scheme numbers.
std::int32_t ColorNumber(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

SettingsKey FontColor(const char* section, const char* key, std::int32_t fallback, QWidget* control) {
    return {section, key,
            [=](IniFile& f) {
                // The number from the last load is kept as a property on the control, because the
                // palette alone cannot tell a scheme colour from an ordinary one that looks the
                // same.
                const QVariant stored = control->property(kColorNumber);
                const QColor shown = control->palette().color(QPalette::Text);
                // While the property holds a negative number, that number is written and the
                // palette is ignored. Code that gives the control a colour of its own must
                // therefore also replace or clear the property, or the new colour is not saved.
                const bool scheme = stored.isValid() && stored.toInt() < 0;
                f.WriteInteger(section, key, scheme ? stored.toInt() : ColorNumber(shown));
            },
            [=](const IniFile& f, SettingsLoadState&) {
                const std::int32_t number = f.ReadInteger(section, key, fallback);
                control->setProperty(kColorNumber, number);
                // Working on a copy of the palette leaves the control's other colours as they are.
                QPalette palette = control->palette();
                // Takes ColorNumber apart again: 33023 is 0x80FF, which gives red 255, green 128
                // and blue 0. For a scheme number the application's palette supplies the colour,
                // not the control's, which an earlier load may have changed.
                palette.setColor(QPalette::Text, number < 0 ? QApplication::palette().color(QPalette::Text)
                                                            : QColor(number & 0xFF, (number >> 8) & 0xFF,
                                                                     (number >> 16) & 0xFF));
                control->setPalette(palette);
            }};
}

// Fonts here carry no character set; the number is kept for the file.
constexpr const char* kCharsetNumber = "tvFontCharset";

SettingsKey FontCharset(const char* section, const char* key, std::int32_t fallback, QWidget* control) {
    return {section, key,
            [=](IniFile& f) {
                const QVariant stored = control->property(kCharsetNumber);
                // Before any load the property is not set, and the row's fallback is written.
                f.WriteInteger(section, key, stored.isValid() ? stored.toInt() : fallback);
            },
            [=](const IniFile& f, SettingsLoadState&) {
                control->setProperty(kCharsetNumber, f.ReadInteger(section, key, fallback));
            }};
}

// Adds the name and the four styles, in the order they have in the file. Size, colour and
// character set are left to the caller, since not every font has all three: the feedback symbol
// has no colour row.
void AddFontKeys(std::vector<SettingsKey>& keys, const char* section, const char* name, const char* bold,
                 const char* italic, const char* underline, const char* strikeOut, QWidget* control,
                 const char* fallbackName) {
    keys.push_back(FontName(section, name, fallbackName, control));
    keys.push_back(FontStyle(section, bold, &QFont::bold, &QFont::setBold, control));
    keys.push_back(FontStyle(section, italic, &QFont::italic, &QFont::setItalic, control));
    keys.push_back(FontStyle(section, underline, &QFont::underline, &QFont::setUnderline, control));
    keys.push_back(FontStyle(section, strikeOut, &QFont::strikeOut, &QFont::setStrikeOut, control));
}

}  // namespace

std::vector<SettingsKey> SettingsKeys(TFormMain& form) {
    std::vector<SettingsKey> keys;
    auto add = [&](SettingsKey key) { keys.push_back(std::move(key)); };

    const char* s = "SEGMENTS";
    add(SpinEdit(s, "SegmentDuration", 80, form.CSpinEditSegDuration));
    add(SpinEdit(s, "SegmentDuration2", 120, form.CSpinEditSegDuration2));
    add(CheckBox(s, "SegmentTo", false, form.CheckBoxSegTo));
    add(CheckBox(s, "UseCueList", false, form.CheckBoxUseCueList));
    add(CheckBox(s, "Overlap", false, form.CheckBoxOverlap));
    add(CheckBox(s, "ZeroCrossAdjust", true, form.CheckBoxZeroCrossAdjust));
    add(CheckBox(s, "CrossFade", false, form.CheckBoxCrossFade));
    // Kept as read: the renderer takes any other shape as linear.
    add(IntMember(s, "FadingMode", 0, &form.FadeShape));

    // The play time first: its change selects the timed item, which the
    // stored choice read next then overrides.
    s = "PLAYEVP";
    add(SpinEdit(s, "RandomPlayTime", 15, form.CSpinEditRandomPlayTime));
    add(RadioGroup(s, "RandomPlay", 0, form.RadioGroupRandomPlay));

    s = "EVPSESSION";
    QWidget* memo = form.MemoCueLabels;
    AddFontKeys(keys, s, "CueLabelFontName", "CueLabelFontStyleBold", "CueLabelFontStyleItalic",
                "CueLabelFontStyleUnderline", "CueLabelFontStyleStrikeOut", memo, "Courier New");
    add(FontSize(s, "CueLabelFontSize", 10, memo));
    add(FontColor(s, "CueLabelFontColor", 0, memo));
    add(FontCharset(s, "CueLabelFontCharset", 1, memo));
    add(StringMember(s, "EditorPath", "", &form.EditorPath));

    s = "PROGRAM";
    add(CheckBox(s, "SaveOnExit", true, FormSettings->CheckBoxSaveOnExit));
    add(CheckBox(s, "RestWinPos", true, FormSettings->CheckBoxRestWinPos));
    // Always written; read only while the position is to be restored.
    for (SettingsKey key : {WindowLeft(s, "WindowPosLeft", 200, &form), WindowTop(s, "WindowPosTop", 100, &form)}) {
        auto load = key.Load;
        key.Load = [load](const IniFile& f, SettingsLoadState& state) {
            if (FormSettings->CheckBoxRestWinPos->isChecked()) load(f, state);
        };
        add(std::move(key));
    }

    s = "INITIALDIRS";
    add(CheckBox(s, "UseSeparateFolders", true, FormSettings->CheckBoxUseSeparateFolders));
    add(StringMember(s, "SourceWavFiles", "", &form.WavFolder));
    add(StringMember(s, "OutputWavFiles", "", &form.ExportFolder));
    add(StringMember(s, "SessionFiles", "", &form.SessionFolder));
    add(StringMember(s, "RandomSourceFiles", "", &form.RandomFileFolder));
    add(StringMember(s, "OutputRandomNumberFiles", "", &form.RandomNumberFolder));

    s = "RANDOMSOURCE";
    // Read here, made current only once every random-source key is read.
    add({s, "RandomSource", [&form, s](IniFile& f) { f.WriteInteger(s, "RandomSource", form.RandomSource); },
         [s](const IniFile& f, SettingsLoadState& state) { state.RandomSource = f.ReadInteger(s, "RandomSource", 0); }});
    add({s, "RandomSourceFile",
         [&form, s](IniFile& f) { f.WriteString(s, "RandomSourceFile", Utf8(form.RandomSourceFile)); },
         [s](const IniFile& f, SettingsLoadState& state) {
             state.RandomSourceFile = FromUtf8(f.ReadString(s, "RandomSourceFile", ""));
         }});
    // The address history follows the address in the file.
    QComboBox* urls = FormInputString->ComboBoxUrl;
    add({s, "RandomSourceHttp",
         [&form, s, urls](IniFile& f) {
             f.WriteString(s, "RandomSourceHttp", Utf8(form.RandomSourceHttp));
             SaveAddressHistory(f, s, urls);
         },
         [s, urls](const IniFile& f, SettingsLoadState& state) {
             state.RandomSourceHttp = FromUtf8(f.ReadString(s, "RandomSourceHttp", ""));
             LoadAddressHistory(f, s, urls);
             if (state.RandomSourceHttp.isEmpty()) state.RandomSourceHttp = TFormMain::DefaultRandomSourceHttp;
         }});
    add(MenuCheck(s, "RandomSourceFileLoop", true, form.MenuPrefRndSrcFileLoop));
    add(MenuCheck(s, "RandomSourceRecNew", true, form.MenuPrefRndSrcRecNew));
    add(MenuCheck(s, "RandomSourceConvert", false, form.MenuPrefRndSrcConvert));
    add(MenuCheck(s, "RandomSourceRecBest", true, form.MenuPrefRndSrcRecBest));
    add(FloatMember(s, "FractalGrowthConstant", 3.8, &form.FractalGrowthConstant));
    add(FloatMember(s, "FractalInitPopulation", 0.5, &form.FractalPopulation));
    TFormManualRandom* manual = FormManualRandom;
    add(WindowLeft(s, "ManualRandomWindowLeftPosition", 0, manual));
    add(WindowTop(s, "ManualRandomWindowTopPosition", 0, manual));
    add(ClientWidth(s, "ManualRandomWindowWidth", 800, manual));
    add(ClientHeight(s, "ManualRandomWindowHeight", 70, manual, [] { return 0; }));
    add(CheckBox(s, "ManualRandomMute", true, manual->CheckBoxMute));
    TFormParallelPort* lpt = FormParallelPort;
    add(PortAddress(s, "RandomSourceParallelPortAddress", lpt->ComboBoxPortAddress));
    add(ComboIndex(s, "RandomSourceParallelInputLine", 3, lpt->ComboBoxInputLine));
    add(EditText(s, "RandomSourceParallelSampleRate", "100000", lpt->EditSampleRate));
    {
        // The section's last key; the stored source then becomes current,
        // set up from the controls loaded above.
        SettingsKey unbias = RadioGroup(s, "RandomSourceParallelUnbiasMethod", 0, lpt->RadioGroupUnbias);
        unbias.Load = [&form, load = unbias.Load](const IniFile& f, SettingsLoadState& state) {
            load(f, state);
            form.SelectRandomSource(RandomSourceKind(state.RandomSource), state.RandomSourceFile,
                                    state.RandomSourceHttp, false);
        };
        add(std::move(unbias));
    }

    s = "EFFECTS";
    add(IntMember(s, "EchoDelay", 100, &form.EchoDelay));
    add(IntMember(s, "EchoDecay", 50, &form.EchoDecay));

    // The threshold's change handler selects the fixed percentage, so the
    // stored choice is read after it.
    s = "AUTOCUT";
    add(SpinEdit(s, "ThresholdPercent", 30, FormAutoCut->CSpinEditThreshold));
    add(RadioGroup(s, "ThresholdAutomatically", 1, FormAutoCut->RadioGroupThreshold));
    add(SpinEdit(s, "EnvelopeFrameSize", 15, FormAutoCut->CSpinEditFrameSize));

    s = "SPEEDCONTROLWINDOW";
    add(MenuCheck(s, "SpeedControlWindowVisible", false, form.MenuExtrasSpeedControlWindow));
    add(WindowLeft(s, "SpeedControlWindowLeftPosition", 0, FormSpeedControlWindow));
    add(WindowTop(s, "SpeedControlWindowTopPosition", 0, FormSpeedControlWindow));
    add(Slider(s, "SpeedControlWindowSliderPosition", 50, FormSpeedControlWindow->TrackBarSpeed));

    s = "VISUALFEEDBACKWINDOW";
    TFormVisualFeedbackWindow* feedback = FormVisualFeedbackWindow;
    add(MenuCheck(s, "VisualFeedbackWindowVisible", false, form.MenuExtrasVisualFeedbackWindow));
    add(WindowLeft(s, "VisualFeedbackWindowLeftPosition", 0, feedback));
    add(WindowTop(s, "VisualFeedbackWindowTopPosition", 0, feedback));
    add(ClientWidth(s, "VisualFeedbackWindowWidth", 550, feedback));
    add(ClientHeight(s, "VisualFeedbackWindowHeight", 500, feedback,
                     [feedback] { return feedback->MainMenu->sizeHint().height(); }));
    QWidget* symbol = feedback->LabelFeedbackString;
    AddFontKeys(keys, s, "VisualFeedbackWindowFontName", "VisualFeedbackWindowFontStyleBold",
                "VisualFeedbackWindowFontStyleItalic", "VisualFeedbackWindowFontStyleUnderline",
                "VisualFeedbackWindowFontStyleStrikeOut", symbol, "Wingdings");
    add(FontSize(s, "VisualFeedbackWindowFontSize", 300, symbol));
    add(FontCharset(s, "VisualFeedbackWindowFontCharset", 1, symbol));

    s = "RECORDING";
    add(ComboTextKept(s, "RecSampleRate", FormRecParam->ComboBoxSampleRate));
    add(RadioGroupKept(s, "RecChannels", FormRecParam->RadioGroupChannels));
    add(RadioGroupKept(s, "RecResolution", FormRecParam->RadioGroupResolution));
    add(SpinEditKept(s, "RecBufferTimeMilliseconds", FormSettings->EditRecBufferTimeMilliseconds));
    add(CheckBoxAsIntegerKept(s, "RecNormalize", FormRecParam->CheckBoxNormalize));
    // By default the level window stands beside the main window, wherever
    // the main window was placed by the keys read before.
    TFormRecLevel* level = FormRecLevel;
    add(WindowLeft(s, "LevelWindowLeftPosition",
                   [&form] {
                       const QRect main = platform::FrameGeometry(&form);
                       return main.left() + main.width() + 8;
                   },
                   level));
    add(WindowTop(s, "LevelWindowTopPosition", [&form] { return platform::FrameGeometry(&form).top(); }, level));
    add(CheckBox(s, "BoostInput", false, level->CheckBoxBoost));
    add(Slider(s, "BoostSliderPos", 70, level->TrackBarBoostDecibels));

    s = "DEVICES";
    add(ComboIndex(s, "DevicePlayback", 0, FormSettings->ComboBoxDevicePlayback));
    add(ComboItemName(s, "DevicePlaybackName", FormSettings->ComboBoxDevicePlayback));
    add(ComboIndex(s, "DeviceRecord", 0, FormSettings->ComboBoxDeviceRecord));
    add(ComboItemName(s, "DeviceRecordName", FormSettings->ComboBoxDeviceRecord));
    add(ComboIndex(s, "DeviceRandomSource", 0, FormSettings->ComboBoxDeviceRandomSource));
    add(ComboItemName(s, "DeviceRandomSourceName", FormSettings->ComboBoxDeviceRandomSource));
    add(ComboIndex(s, "DeviceLiveAudioSource", 0, FormSettings->ComboBoxDeviceLiveAudioSource));
    add(ComboItemName(s, "DeviceLiveAudioSourceName", FormSettings->ComboBoxDeviceLiveAudioSource));

    s = "INPUTSOURCE";
    add(SpinEditKept(s, "LiveAudioSourceTimeSeconds", FormRecParam->CSpinEditLiveAudioSourceTimeSeconds));
    add(CheckBox(s, "AutoOpenLastWavFile", true, FormSettings->CheckBoxAutoOpenLastWavFile));
    add(StringMember(s, "LastWavFilePath", "", &form.LastWavFile));
    return keys;
}

// Decides only from its arguments and touches neither disk nor environment, so each case can be
// tried with made-up folders. The second value of the result tells SaveSettings whether the folder
// may have to be created.
SettingsLocation SettingsFileLocation(const QString& programFolder, bool programFolderWritable,
                                      const QString& xdgConfigHome, const QString& home) {
    // The program's folder exists already, so nothing needs creating.
    if (programFolderWritable) return {QDir(programFolder).filePath("tromvale.ini"), false};
    // An unset or relative XDG folder is not used. With home /home/u it leads to
    // /home/u/.config/tromvale/tromvale.ini, while an absolute /cfg gives
    // /cfg/tromvale/tromvale.ini.
    const QString config = QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : QDir(home).filePath(".config");
    return {QDir(config).filePath("tromvale/tromvale.ini"), true};
}

SettingsLocation DefaultSettingsLocation() {
    const QString folder = platform::TextFromBytes(platform::ProgramFolder());
    const bool writable = ::access(Utf8(folder).c_str(), W_OK) == 0;
    return SettingsFileLocation(folder, writable, qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

namespace {

// A reason for a box: the system's texts begin with a capital, and here
// they go mid-sentence.
QString MidSentence(const std::string& reason) {
    QString text = QString::fromLocal8Bit(reason.c_str());
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower()) text[0] = text[0].toLower();
    return text;
}

// A location with a path is used as it stands; an empty path stands for no choice and leads to the
// default. Loading and saving both go through here, so they agree on the file.
SettingsLocation Location(const SettingsLocation& chosen) {
    return chosen.Path.isEmpty() ? DefaultSettingsLocation() : chosen;
}

}  // namespace

void TFormMain::LoadSettings() {
    const QString path = Location(SettingsFile).Path;
    const IniFile ini(Utf8(path));
    // Said once: every save of this run will be refused for the same reason.
    if (!ini.ReadError().empty()) {
        platform::MessageBox(this,
                             QString("The settings file \"%1\" cannot be read: %2.\n"
                                     "Tromvale starts with its default settings and will not save settings over "
                                     "this file.")
                                 .arg(DisplayName(path), MidSentence(ini.ReadError())),
                             "Warning", platform::MB_OK | platform::MB_ICONWARNING);
    }
    SettingsLoadState state;
    for (const SettingsKey& key : SettingsKeys(*this)) key.Load(ini, state);
}

bool TFormMain::SaveSettings(QString* error) {
    const SettingsLocation where = Location(SettingsFile);
    if (where.MakeFolder) QDir().mkpath(QFileInfo(where.Path).absolutePath());
    IniFile ini(Utf8(where.Path));
    for (const SettingsKey& key : SettingsKeys(*this)) key.Save(ini);
    std::string reason;
    if (ini.UpdateFile(&reason)) return true;
    if (error)
        *error = QString("Unable to write to \"%1\": %2")
                     .arg(DisplayName(where.Path), MidSentence(reason));
    return false;
}

// Kept apart from saving, so a caller decides whether the file now open becomes the remembered
// one; otherwise SaveSettings writes the earlier name again.
void TFormMain::RememberLastWavFile() { LastWavFile = WavFileName; }

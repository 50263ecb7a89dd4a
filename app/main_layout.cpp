// Building the main window's controls, menus, tool buttons, status bar and dialogs.

#include "app/main_layout.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the main window's fixed interface: controls, menus, tool button pictures, status bar
// panels, dialog settings and one timer. BuildMainLayout drives the Build... methods in order;
// they share their results through the pointer members of TFormMainLayout, which the window's
// Connect... methods use afterwards. The free functions above them create one named button, menu
// item or separator at a time, so that names and start states are set in one place. Apart from the
// two right-click menus, no commands are connected here, and the start states chosen here describe
// a program with no sound and no session entry.
enum class Glyph { Open, Save, Record, Play, MakeEvp, Pause, Stop };

// Both the pixmap size and the icon size come from this constant, so a picture is shown as drawn.
// The shapes in DrawGlyph use fixed coordinates for a 20 by 20 field: another value here would not
// scale them, only crop them or leave them in a corner.
constexpr int kGlyphSize = 20;

// The tool buttons' pictures, drawn rather than shipped. The disabled picture
// is the same shape in grey, so that a disabled button reads as unavailable
// in every style.
QPixmap DrawGlyph(Glyph glyph, bool enabled) {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    // A new QPixmap has undefined contents. Without this fill, whatever was in memory would show
    // around the shape.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Replaces only the fill colour. The outline has a darker grey of its own, 140 against 160, so
    // that a disabled shape still shows its edge.
    auto colour = [enabled](QColor c) { return enabled ? c : QColor(160, 160, 160); };
    const QColor outline = enabled ? QColor(60, 60, 60) : QColor(140, 140, 140);
    switch (glyph) {
        case Glyph::Open: {
            // The outlined shapes use coordinates ending in .5 because a pen of width 1 is centred
            // on its path: a line at 2.5 covers 2 to 3, one whole pixel. At 2.0 it would cover 1.5
            // to 2.5 and antialiasing would smear it over two pixels.
            p.setPen(QPen(outline, 1));
            p.setBrush(colour(QColor(232, 184, 48)));
            QPainterPath folder;
            folder.moveTo(2.5, 5.5);
            folder.lineTo(7.5, 5.5);
            folder.lineTo(9.5, 7.5);
            folder.lineTo(17.5, 7.5);
            folder.lineTo(17.5, 16.5);
            folder.lineTo(2.5, 16.5);
            folder.closeSubpath();
            p.drawPath(folder);
            break;
        }
        case Glyph::Save:
            p.setPen(QPen(outline, 1));
            p.setBrush(colour(QColor(48, 96, 176)));
            p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 2, 2);
            // Not passed through colour(), which would give this area the same 160 grey as the
            // body when disabled. The lighter 220 keeps it visible; the lower rectangle does turn
            // to 160 and is then told apart by its outline alone.
            p.setBrush(enabled ? Qt::white : QColor(220, 220, 220));
            p.drawRect(QRectF(5.5, 2.5, 9, 6));
            p.setBrush(colour(QColor(200, 200, 200)));
            p.drawRect(QRectF(6.5, 12.5, 7, 5));
            break;
        case Glyph::Record:
            p.setPen(QPen(outline, 1));
            p.setBrush(colour(QColor(208, 32, 32)));
            p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
            break;
        case Glyph::Play:
            p.setPen(QPen(outline, 1));
            p.setBrush(colour(QColor(32, 160, 32)));
            p.drawPolygon(QPolygonF({QPointF(5.5, 3.5), QPointF(16.5, 10), QPointF(5.5, 16.5)}));
            break;
        case Glyph::MakeEvp:
            // The yellow Play button that the manual sweep window names.
            p.setPen(QPen(outline, 1));
            // Only this colour separates the picture from Play, since the triangle has the same
            // points. When disabled the two pictures are identical, and just their position and
            // tool tips tell them apart.
            p.setBrush(colour(QColor(255, 208, 0)));
            p.drawPolygon(QPolygonF({QPointF(5.5, 3.5), QPointF(16.5, 10), QPointF(5.5, 16.5)}));
            break;
        case Glyph::Pause:
            // Without a pen the rectangles are exactly as large as given. The bars span 5 to 8.5
            // and 11.5 to 15, which is symmetric about the centre at 10; an outline would widen
            // both and narrow the gap.
            p.setPen(Qt::NoPen);
            p.setBrush(colour(QColor(32, 80, 160)));
            p.drawRect(QRectF(5, 4, 3.5, 12));
            p.drawRect(QRectF(11.5, 4, 3.5, 12));
            break;
        case Glyph::Stop:
            p.setPen(Qt::NoPen);
            p.setBrush(colour(QColor(48, 48, 48)));
            p.drawRect(QRectF(5, 5, 10, 10));
            break;
    }
    return pixmap;
}

// Makes a button that stands alone: it shares no QAction with the menu item of the same command.
// Code that enables, disables or checks one has to do the same to the other, and each needs its
// own connection, as ConnectFileCommands shows for open and save.
QToolButton* MakeToolButton(QWidget* parent, const char* name, const char* hint, Glyph glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for example in the question or answer field,
    // so typing can go on after a tool button was used.
    button->setFocusPolicy(Qt::NoFocus);
    QIcon icon;
    // With a picture for each mode, QIcon switches between them by itself when the button is
    // enabled or disabled; no caller has to change the icon.
    icon.addPixmap(DrawGlyph(glyph, true), QIcon::Normal);
    icon.addPixmap(DrawGlyph(glyph, false), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    return button;
}

// The menu owns the item it returns. An empty key, the default, leaves the item without a
// shortcut, and the "&" in the caption marks the letter that selects it while the menu is open.
QAction* AddItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {}) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    if (!key.isEmpty()) item->setShortcut(key);
    return item;
}

// The start check mark is set while the item has no connections: BuildMainLayout runs before the
// Connect... methods in the window's constructor. An item that starts checked therefore triggers
// no command.
QAction* AddCheckItem(QMenu* menu, const char* name, const char* caption, bool checked) {
    QAction* item = AddItem(menu, name, caption);
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

// The position arrives in the owner's own coordinates, hence mapToGlobal. popup() returns at once,
// so the choice reaches the program through the menu items' signals and not through a result here.
// The connection ends when either the control or the menu is destroyed, so neither captured
// pointer is used after its object is gone.
void PopupOnRightClick(QWidget* owner, QMenu* menu) {
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu,
                     [owner, menu](const QPoint& pos) { menu->popup(owner->mapToGlobal(pos)); });
}

}  // namespace

// Has to run once, before anything uses a control: the window's constructor calls it ahead of the
// Connect... methods and FormCreate. A second call would overwrite the member pointers while the
// first set of controls still existed.
void TFormMainLayout::BuildMainLayout(QMainWindow* window) {
    // FormShow later appends a blank and VersionString to this title and keeps the result as
    // MainCaption, so "2.5" gives "Tromvale 2.5". The version does not belong in this text.
    window->setWindowTitle("Tromvale");
    // A single border: minimise and close, no maximise, no resizing.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(window);
    central->setObjectName("CentralWidget");
    // The builders below ask window->centralWidget() for the parent of their controls, which is
    // null until this call.
    window->setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 2, 6, 6);
    column->setSpacing(6);

    auto* tools = new QHBoxLayout();
    tools->setSpacing(1);
    BuildToolButtons(window, tools);
    column->addLayout(tools);

    auto* groups = new QHBoxLayout();
    // The stretch factors 1 and 0 give spare width to the segments box, while the play box keeps
    // the width it asks for.
    groups->addWidget(BuildSegments(window), 1);
    groups->addWidget(BuildPlayEvp(window), 0);
    column->addLayout(groups);
    column->addWidget(BuildSession(window));

    BuildStatusBar(window);
    BuildPopupMenus(window);
    BuildMenus(window);
    BuildDialogs(window);

    // Both pointers of each call must be set by now: the controls come from BuildSegments and
    // BuildSession, the menus from BuildPopupMenus. These calls cannot move above those steps.
    PopupOnRightClick(CheckBoxCrossFade, PopupMenuFade);
    PopupOnRightClick(ButtonSessionEdit, PopupMenuEdit);

    // The window keeps the size its contents need; it follows when a font
    // or a status text asks for more, so that no caption is ever cut.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormMainLayout::BuildToolButtons(QMainWindow* window, QBoxLayout* row) {
    QWidget* parent = window->centralWidget();
    // The keys named in these hints are plain text. The shortcuts themselves belong to the File
    // menu items in BuildMenus, so a key changed there must be changed here as well.
    ButtonOpen = MakeToolButton(parent, "ButtonOpen", "Open WAV file (F2)", Glyph::Open);
    ButtonSave = MakeToolButton(parent, "ButtonSave", "Save to a WAV file (F3)", Glyph::Save);
    ButtonRecord = MakeToolButton(parent, "ButtonRecord", "Record (F4)", Glyph::Record);
    ButtonPlay = MakeToolButton(parent, "ButtonPlay", "Play (F5)", Glyph::Play);
    ButtonRndPlay = MakeToolButton(parent, "ButtonRndPlay", "Make EVP (F6)", Glyph::MakeEvp);
    ButtonPause = MakeToolButton(parent, "ButtonPause", "Pause/Continue (F7)", Glyph::Pause);
    // The button stays down while playback is paused. MenuFilePause is checkable too, and the two
    // marks have to be kept in step by code, since nothing links them here.
    ButtonPause->setCheckable(true);
    ButtonStop = MakeToolButton(parent, "ButtonStop", "Stop (F8)", Glyph::Stop);
    // As their File menu items start: nothing to save, play or stop yet.
    for (QToolButton* b : {ButtonSave, ButtonPlay, ButtonRndPlay, ButtonPause, ButtonStop}) b->setEnabled(false);

    for (QToolButton* b : {ButtonOpen, ButtonSave}) row->addWidget(b);
    row->addSpacing(8);
    for (QToolButton* b : {ButtonRecord, ButtonPlay, ButtonRndPlay, ButtonPause, ButtonStop}) row->addWidget(b);
    // Takes up the rest of the row, which keeps the buttons together at the left instead of
    // spreading them over the width of the window.
    row->addStretch(1);
}

// Creates the controls as children of the group box and returns the box, leaving its place in the
// window to the caller. The spin edits come before the labels because LabelSegFrom is given a
// pointer to one of them.
QGroupBox* TFormMainLayout::BuildSegments(QMainWindow* window) {
    GroupBoxSegments = new QGroupBox("Segments", window->centralWidget());
    GroupBoxSegments->setObjectName("GroupBoxSegments");
    QWidget* g = GroupBoxSegments;

    CSpinEditSegDuration = platform::MakeSpinEdit(g, "CSpinEditSegDuration",
                                                  "Minimum duration of each segment (milliseconds)", 1, 10000, 80);
    CSpinEditSegDuration2 = platform::MakeSpinEdit(g, "CSpinEditSegDuration2",
                                                   "Maximum duration of each segment (milliseconds)", 1, 10000, 120);
    platform::SetControlColor(CSpinEditSegDuration, true);
    // The colour does not follow from setEnabled: SetControlColor is called with the same flag
    // beside it, true for the minimum edit and false for this one. Code that enables this edit
    // later has to set both.
    CSpinEditSegDuration2->setEnabled(false);
    platform::SetControlColor(CSpinEditSegDuration2, false);
    LabelSegFrom = platform::MakeLabel(g, "LabelSegFrom", "From", CSpinEditSegDuration);
    LabelSegFromMs = platform::MakeLabel(g, "LabelSegFromMs", "ms");
    LabelSegToMs = platform::MakeLabel(g, "LabelSegToMs", "ms");
    CheckBoxSegTo = platform::MakeCheckBox(g, "CheckBoxSegTo", "To",
                                           "Vary duration of segments between minimum and maximum value", false);
    CheckBoxUseCueList =
        platform::MakeCheckBox(g, "CheckBoxUseCueList", "Use Cue List",
                               "If the WAV file contains a Cue List, use cues instead of segments", false);
    CheckBoxOverlap =
        platform::MakeCheckBox(g, "CheckBoxOverlap", "Overlap", "Segments can be overlapping or adjacent", false);
    CheckBoxZeroCrossAdjust = platform::MakeCheckBox(g, "CheckBoxZeroCrossAdjust", "Z-Cross",
                                                     "Adjust the segment borders to avoid \"clicks\"", true);
    CheckBoxCrossFade =
        platform::MakeCheckBox(g, "CheckBoxCrossFade", "X-Fade",
                               "Cross fade segments to make output sound \"softer\" (right-click to configure)", false);

    // "From" stands where the caption of the "To" box starts.
    QStyleOptionButton option;
    // The option carries the check box's state to the style, whose metrics may depend on it. The
    // indent is the indicator width plus the gap before the caption: 13 and 6 pixels would give
    // 19. It works because label and check box share column 0 and so begin at the same left edge.
    // It is computed once, so a later change of style does not move the label.
    option.initFrom(CheckBoxSegTo);
    LabelSegFrom->setIndent(CheckBoxSegTo->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, CheckBoxSegTo) +
                            CheckBoxSegTo->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option,
                                                                CheckBoxSegTo));

    auto* durations = new QGridLayout();
    durations->setHorizontalSpacing(4);
    durations->addWidget(LabelSegFrom, 0, 0);
    durations->addWidget(CSpinEditSegDuration, 0, 1);
    durations->addWidget(LabelSegFromMs, 0, 2);
    durations->addWidget(CheckBoxSegTo, 1, 0);
    durations->addWidget(CSpinEditSegDuration2, 1, 1);
    durations->addWidget(LabelSegToMs, 1, 2);
    // Column 3 holds no widget. It absorbs the spare width, so that the edits stay next to their
    // "ms" labels; column 2 of the options grid below serves the same end.
    durations->setColumnStretch(3, 1);

    auto* options = new QGridLayout();
    options->addWidget(CheckBoxUseCueList, 0, 0);
    options->addWidget(CheckBoxOverlap, 0, 1);
    options->addWidget(CheckBoxZeroCrossAdjust, 1, 0);
    options->addWidget(CheckBoxCrossFade, 1, 1);
    options->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(GroupBoxSegments);
    layout->addLayout(durations);
    layout->addLayout(options);
    layout->addStretch(1);
    return GroupBoxSegments;
}

TRadioGroup* TFormMainLayout::BuildPlayEvp(QMainWindow* window) {
    RadioGroupRandomPlay = new TRadioGroup("Play EVP", window->centralWidget());
    RadioGroupRandomPlay->setObjectName("RadioGroupRandomPlay");
    RadioGroupRandomPlay->setToolTip("Play segments until \"Stop\", or stop after x seconds");
    // The run of blanks in the second caption leaves room for the seconds edit, which
    // SetItemWidget attaches to item 1 below. Caption, blanks and edit width belong together. The
    // items must exist before the calls that refer to them by index.
    RadioGroupRandomPlay->SetItems({"continuously", "for               s"});
    RadioGroupRandomPlay->SetItemIndex(0);
    CSpinEditRandomPlayTime =
        platform::MakeSpinEdit(RadioGroupRandomPlay, "CSpinEditRandomPlayTime",
                               "Number of seconds after which EVP generation stops automatically", 1, 999, 15);
    platform::SetControlColor(CSpinEditRandomPlayTime, true);
    RadioGroupRandomPlay->SetItemWidget(1, CSpinEditRandomPlayTime);
    return RadioGroupRandomPlay;
}

// Creates the controls first and arranges them afterwards in nested rows. Qt's default Tab order
// is the order of creation, not of the layout, so moving a creation line can change how the Tab
// key walks through the box.
QGroupBox* TFormMainLayout::BuildSession(QMainWindow* window) {
    GroupBoxSession = new QGroupBox("EVP Session", window->centralWidget());
    GroupBoxSession->setObjectName("GroupBoxSession");
    QWidget* g = GroupBoxSession;

    EditSessionFile = platform::MakeEdit(g, "EditSessionFile", "Name of Session file", true);
    ButtonCloseSessionFile =
        platform::MakeCompactButton(g, "ButtonCloseSessionFile", "&New", "Close Session file / New session");
    ButtonOpenSessionFile = platform::MakeCompactButton(g, "ButtonOpenSessionFile", "&Open", "Open Session file");
    ButtonSaveSessionFile = platform::MakeCompactButton(g, "ButtonSaveSessionFile", "&Save", "Save Session file");
    EditDateTime = platform::MakeEdit(g, "EditDateTime", "Date/Time when EVP was recorded", true);
    EditSequence = platform::MakeEdit(g, "EditSequence", "Current EVP number within session", true);
    EditSequence->setText("0/0");
    EditQuestion = platform::MakeEdit(g, "EditQuestion", "Enter your question here!", false);
    EditAnswer = platform::MakeEdit(g, "EditAnswer", "Enter your EVP Interpretation here!", false);
    // There is no entry yet that could take the text, so both fields start disabled, with the
    // matching colour.
    for (QLineEdit* edit : {EditQuestion, EditAnswer}) {
        edit->setEnabled(false);
        platform::SetControlColor(edit, false);
    }

    MemoCueLabels = new QPlainTextEdit(g);
    MemoCueLabels->setObjectName("MemoCueLabels");
    MemoCueLabels->setToolTip("Right-click to change Font...");
    MemoCueLabels->setReadOnly(true);
    MemoCueLabels->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The bar is permanent because the fixed height below counts it in. If it came and went with
    // the length of the lines, the number of visible lines would change with it.
    MemoCueLabels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The right button chooses the font; the edit's own menu would be in the way.
    MemoCueLabels->setContextMenuPolicy(Qt::PreventContextMenu);
    // The style hint matters where "Courier New" is not installed: the font matcher then prefers
    // another typewriter face, so the text stays in fixed columns.
    QFont memoFont("Courier New", 10);
    memoFont.setStyleHint(QFont::TypeWriter);
    MemoCueLabels->setFont(memoFont);
    {
        // Three lines of the start font above the scroll bar.
        const QFontMetrics fm(memoFont);
        // frameWidth and documentMargin are values for one side, so each counts twice. With a line
        // spacing of 16, a frame of 1, a margin of 4 and a bar of 14 the height is 48 + 2 + 8 + 14
        // = 72 pixels. It is not computed again when MemoCueLabelsMouseDown sets another font, so
        // a larger font shows fewer lines.
        const int frame = MemoCueLabels->frameWidth() * 2;
        const int margin = static_cast<int>(MemoCueLabels->document()->documentMargin() * 2);
        const int bar = MemoCueLabels->horizontalScrollBar()->sizeHint().height();
        MemoCueLabels->setFixedHeight(fm.lineSpacing() * 3 + frame + margin + bar);
    }

    // The labels follow the fields because they are given pointers to them; created earlier, they
    // would receive pointers that are not set yet.
    LabelSessionFile = platform::MakeLabel(g, "LabelSessionFile", "Session file", EditSessionFile);
    LabelDateTime = platform::MakeLabel(g, "LabelDateTime", "Date/Time", EditDateTime);
    LabelSequence = platform::MakeLabel(g, "LabelSequence", "EVP No.", EditSequence);
    LabelQuestion = platform::MakeLabel(g, "LabelQuestion", "&Question", EditQuestion);
    LabelAnswer = platform::MakeLabel(g, "LabelAnswer", "EVP &Answer", EditAnswer);
    LabelCueLabels = platform::MakeLabel(g, "LabelCueLabels", "&Cue Labels", MemoCueLabels);
    LabelPhonemes = platform::MakeLabel(g, "LabelPhonemes", "(Phonemes)");

    LabelSessionRecordMode = platform::MakeLabel(g, "LabelSessionRecordMode", "");
    LabelSessionRecordMode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        // palette() gives read access only, so a copy is changed and set back. Just the text role
        // turns red; the other colours stay those of the desktop.
        QPalette pal = LabelSessionRecordMode->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        LabelSessionRecordMode->setPalette(pal);
        // Room for the text it shows in record mode, so that the window
        // does not grow when it appears.
        LabelSessionRecordMode->setMinimumWidth(LabelSessionRecordMode->fontMetrics().horizontalAdvance("Recording") +
                                                4);
    }

    ButtonSessionRec = platform::MakeCompactButton(g, "ButtonSessionRec", "&Rec", "Recording session ON/OFF");
    ButtonSessionPlay = platform::MakeCompactButton(g, "ButtonSessionPlay", "&Play", "Play entire session");
    // The letter E is also that of the Extras menu, as S of "&Save" is that of the Session menu.
    // KeepMenuMnemonics is declared in main.h for such pairs, so a new caption or menu title
    // should be checked against both sets of letters.
    ButtonSessionPlaySeq =
        platform::MakeCompactButton(g, "ButtonSessionPlaySeq", "&EVP", "Play previously recorded EVP");
    ButtonSessionStop = platform::MakeCompactButton(g, "ButtonSessionStop", "S&top", "Stop playing");
    ButtonSessionWav = platform::MakeCompactButton(g, "ButtonSessionWav", "E&xp", "Export EVP as WAV file");
    ButtonSessionEdit = platform::MakeCompactButton(g, "ButtonSessionEdit", "E&dit",
                                                    "Open EVP in external editor (right-click to configure)");
    ButtonSessionPrev = platform::MakeCompactButton(g, "ButtonSessionPrev", "&-", "Skip to previous EVP");
    ButtonSessionNext = platform::MakeCompactButton(g, "ButtonSessionNext", "&+", "Skip to next EVP");
    for (QPushButton* b : {ButtonSessionPrev, ButtonSessionNext}) {
        QFont f = b->font();
        // A size in pixels replaces the size in points, so "-" and "+" do not follow the desktop's
        // font size as the other captions do.
        f.setPixelSize(16);
        b->setFont(f);
    }

    auto* fileRow = new QHBoxLayout();
    fileRow->setSpacing(2);
    fileRow->addWidget(EditSessionFile, 1);
    fileRow->addSpacing(4);
    for (QPushButton* b : {ButtonCloseSessionFile, ButtonOpenSessionFile, ButtonSaveSessionFile}) fileRow->addWidget(b);

    auto* infoRow = new QHBoxLayout();
    // The factors 3 and 1 share out the width left by the labels: of 400 pixels the date gets 300
    // and the number 100, as long as neither falls below its minimum.
    infoRow->addWidget(EditDateTime, 3);
    infoRow->addSpacing(4);
    infoRow->addWidget(LabelSequence);
    infoRow->addWidget(EditSequence, 1);
    infoRow->addWidget(LabelSessionRecordMode);

    // Two labels describe the one cue field, so they are stacked in a layout of their own that
    // fills a single grid cell. The stretch at the end keeps them at the top, level with the first
    // line of the field.
    auto* cueCaption = new QVBoxLayout();
    cueCaption->setSpacing(0);
    cueCaption->addWidget(LabelCueLabels);
    cueCaption->addWidget(LabelPhonemes);
    cueCaption->addStretch(1);

    auto* fields = new QGridLayout();
    fields->setVerticalSpacing(4);
    fields->addWidget(LabelSessionFile, 0, 0);
    fields->addLayout(fileRow, 0, 1);
    fields->addWidget(LabelDateTime, 1, 0);
    fields->addLayout(infoRow, 1, 1);
    fields->addWidget(LabelQuestion, 2, 0);
    fields->addWidget(EditQuestion, 2, 1);
    fields->addWidget(LabelAnswer, 3, 0);
    fields->addWidget(EditAnswer, 3, 1);
    fields->addLayout(cueCaption, 4, 0);
    fields->addWidget(MemoCueLabels, 4, 1);
    fields->setColumnStretch(1, 1);

    auto* commands = new QHBoxLayout();
    commands->setSpacing(2);
    for (QPushButton* b : {ButtonSessionRec, ButtonSessionPlay, ButtonSessionPlaySeq, ButtonSessionStop,
                           ButtonSessionWav, ButtonSessionEdit, ButtonSessionPrev, ButtonSessionNext}) {
        // One height for the row, whatever the font of "-" and "+".
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        // Equal stretch factors make the buttons equally wide where the captions allow it. The
        // Minimum policy set above keeps a button from shrinking below the width its caption
        // needs.
        commands->addWidget(b, 1);
    }

    auto* layout = new QVBoxLayout(GroupBoxSession);
    layout->addLayout(fields);
    layout->addLayout(commands);
    return GroupBoxSession;
}

void TFormMainLayout::BuildStatusBar(QMainWindow* window) {
    StatusBar = window->statusBar();
    StatusBar->setObjectName("StatusBar");
    // The window cannot be resized by hand, so a grip would promise something that does not work.
    StatusBar->setSizeGripEnabled(false);
    // Start texts and the minimum widths of the panels; each panel is wide
    // enough for the longest text it usually shows, and grows beyond that.
    struct Panel {
        const char* name;
        const char* text;
        int width;
        // Used for measuring only and not shown. The middle dots are not ASCII, which is why the
        // text is read with fromUtf8 before its width is taken.
        const char* widest;
    };
    const Panel panels[3] = {
        {"StatusBarPanel0", "Sample:", 170, "Sample: 192000 Hz \u00B7 16 Bit \u00B7 Stereo"},
        {"StatusBarPanel1", "Cues:", 65, "Cues: 99999"},
        {"StatusBarPanel2", "Time:", 50, "Time: 10:00:00.000"},
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(panels[i].text, StatusBar);
        label->setObjectName(panels[i].name);
        // One blank's width serves as margin on both sides. With a blank of 4 pixels and a widest
        // text of 240, panel 0 gets max(170, 240 + 8) = 248; a widest text of 50 in panel 1 gives
        // max(65, 58) = 65, so the fixed width wins.
        const int margin = label->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        label->setMinimumWidth(std::max(panels[i].width, label->fontMetrics().horizontalAdvance(
                                                             QString::fromUtf8(panels[i].widest)) + 2 * margin));
        label->setIndent(margin);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // Only the last panel stretches and fills the rest of the bar; the first two keep the
        // width of their contents.
        StatusBar->addWidget(label, i == 2 ? 1 : 0);
        // The index is the panel's position from the left. FormShow copies the three start texts
        // from this array into InitialPanelTexts, so each entry has to be set before the window is
        // shown.
        StatusBarPanels[i] = label;
    }
}

void TFormMainLayout::BuildMenus(QMainWindow* window) {
    Menu = window->menuBar();
    Menu->setObjectName("Menu");

    MenuFile = Menu->addMenu("&File");
    MenuFile->setObjectName("MenuFile");
    MenuFileOpen = AddItem(MenuFile, "MenuFileOpen", "&Open WAV file...", Qt::Key_F2);
    MenuFileSave = AddItem(MenuFile, "MenuFileSave", "&Save WAV file...", Qt::Key_F3);
    N1 = AddSeparator(MenuFile, "N1");
    MenuFileRecord = AddItem(MenuFile, "MenuFileRecord", "&Record WAV file...", Qt::Key_F4);
    MenuFilePlay = AddItem(MenuFile, "MenuFilePlay", "&Play WAV file", Qt::Key_F5);
    MenuFileEVP = AddItem(MenuFile, "MenuFileEVP", "&Make an EVP!", Qt::Key_F6);
    MenuFilePause = AddItem(MenuFile, "MenuFilePause", "P&ause", Qt::Key_F7);
    MenuFilePause->setCheckable(true);
    MenuFileStop = AddItem(MenuFile, "MenuFileStop", "S&top", Qt::Key_F8);
    N2 = AddSeparator(MenuFile, "N2");
    MenuFileExit = AddItem(MenuFile, "MenuFileExit", "&Exit");
    // A disabled item also ignores its shortcut, so F3 and F5 to F8 do nothing until the item is
    // enabled. Open, Record and Exit stay available from the start.
    for (QAction* item : {MenuFileSave, MenuFilePlay, MenuFileEVP, MenuFilePause, MenuFileStop})
        item->setEnabled(false);

    MenuSession = Menu->addMenu("&Session");
    MenuSession->setObjectName("MenuSession");
    MenuSessionNew = AddItem(MenuSession, "MenuSessionNew", "&New", Qt::CTRL | Qt::Key_N);
    MenuSessionOpen = AddItem(MenuSession, "MenuSessionOpen", "&Open...", Qt::CTRL | Qt::Key_O);
    MenuSessionSave = AddItem(MenuSession, "MenuSessionSave", "&Save...", Qt::CTRL | Qt::Key_S);
    N3 = AddSeparator(MenuSession, "N3");
    MenuSessionRecord = AddItem(MenuSession, "MenuSessionRecord", "&Record", Qt::CTRL | Qt::Key_R);
    MenuSessionRecord->setCheckable(true);
    MenuSessionPlay = AddItem(MenuSession, "MenuSessionPlay", "&Play", Qt::CTRL | Qt::Key_P);
    MenuSessionEVP = AddItem(MenuSession, "MenuSessionEVP", "Play &EVP", Qt::CTRL | Qt::Key_E);
    MenuSessionStop = AddItem(MenuSession, "MenuSessionStop", "S&top", Qt::CTRL | Qt::Key_T);
    N4 = AddSeparator(MenuSession, "N4");
    // An editable text field that has the focus claims Ctrl+X for its own cut command, so the
    // shortcut reaches this item only when the focus is elsewhere.
    MenuSessionWAV = AddItem(MenuSession, "MenuSessionWAV", "E&xport EVP as WAV file...", Qt::CTRL | Qt::Key_X);
    MenuSessionEdit = AddItem(MenuSession, "MenuSessionEdit", "Loa&d EVP into WAV editor", Qt::CTRL | Qt::Key_D);
    N5 = AddSeparator(MenuSession, "N5");
    MenuSessionPrev = AddItem(MenuSession, "MenuSessionPrev", "&- Skip to previous EVP");
    MenuSessionNext = AddItem(MenuSession, "MenuSessionNext", "&+ Skip to next EVP");

    Extras1 = Menu->addMenu("&Extras");
    Extras1->setObjectName("Extras1");
    // The check mark is itself the state of live input: FormCloseQuery and OpenFileByType read it
    // to learn whether the input is running. Setting it without starting or stopping the input
    // would mislead both.
    MenuExtrasLive = AddCheckItem(Extras1, "MenuExtrasLive", "L&ive audio source", false);
    N7 = AddSeparator(Extras1, "N7");
    MenuExtrasReverse = AddItem(Extras1, "MenuExtrasReverse", "Re&verse signal");
    MenuExtrasEcho = AddItem(Extras1, "MenuExtrasEcho", "Add &echo to signal...");
    MenuExtrasNormalize = AddItem(Extras1, "MenuExtrasNormalize", "&Normalize signal");
    MenuExtrasAutocut = AddItem(Extras1, "MenuExtrasAutocut", "Auto-&cut signal...");
    N11 = AddSeparator(Extras1, "N11");
    MenuExtrasSpeedControlWindow = AddCheckItem(Extras1, "MenuExtrasSpeedControlWindow", "Spee&d control", false);
    MenuExtrasVisualFeedbackWindow =
        AddCheckItem(Extras1, "MenuExtrasVisualFeedbackWindow", "Visual &feedback window", false);
    N10 = AddSeparator(Extras1, "N10");

    MenuPrefRndSrc = Extras1->addMenu("&Random source");
    MenuPrefRndSrc->setObjectName("MenuPrefRndSrc");
    MenuPrefRndSrcGroup = new QActionGroup(MenuPrefRndSrc);
    MenuPrefRndSrcGroup->setObjectName("MenuPrefRndSrcGroup");
    MenuPrefRndSrcGroup->setExclusive(true);
    // Each row holds the address of a member pointer, so the loop can store the new item in the
    // member as well as name it. A new source needs one row here and its member in the header.
    struct Radio {
        QAction** item;
        const char* name;
        const char* caption;
    };
    const Radio sources[] = {
        {&MenuPrefRndSrcProgram, "MenuPrefRndSrcProgram", "&Pseudo RNG"},
        {&MenuPrefRndSrcFractal, "MenuPrefRndSrcFractal", "&Fractal equation..."},
        {&MenuPrefRndSrcSoundcard, "MenuPrefRndSrcSoundcard", "&Sound card"},
        {&MenuPrefRndSrcFile, "MenuPrefRndSrcFile", "F&ile..."},
        {&MenuPrefRndSrcHttp, "MenuPrefRndSrcHttp", "I&nternet..."},
        {&MenuPrefRndSrcManual, "MenuPrefRndSrcManual", "&Manual sweep"},
        {&MenuPrefRndSrcLPT, "MenuPrefRndSrcLPT", "P&arallel printer port..."},
    };
    for (const Radio& r : sources) {
        *r.item = AddCheckItem(MenuPrefRndSrc, r.name, r.caption, false);
        MenuPrefRndSrcGroup->addAction(*r.item);
    }
    // An exclusive group starts with nothing checked, so one source has to be chosen here. From
    // then on a click can move the mark to another item but cannot remove it.
    MenuPrefRndSrcProgram->setChecked(true);
    MenuPrefRndSrcSeparator = AddSeparator(MenuPrefRndSrc, "MenuPrefRndSrcSeparator");
    // This item and the three after it are left out of the group: they are options that can be
    // combined freely and do not affect which source is checked.
    MenuPrefRndSrcConvert = AddCheckItem(MenuPrefRndSrc, "MenuPrefRndSrcConvert", "Bitwise &convert 32 RN to 1 RN", false);
    MenuPrefRndSrcRecBest = AddCheckItem(MenuPrefRndSrc, "MenuPrefRndSrcRecBest", "Use &best sample rate", true);
    MenuPrefRndSrcRecNew = AddCheckItem(MenuPrefRndSrc, "MenuPrefRndSrcRecNew", "&Retrieve new RN for each EVP", true);
    MenuPrefRndSrcFileLoop = AddCheckItem(MenuPrefRndSrc, "MenuPrefRndSrcFileLoop", "&Loop file", true);

    // This member is a separator line despite its name; the menu that holds it is Extras1.
    MenuExtras = AddSeparator(Extras1, "MenuExtras");
    MenuExtrasProtRN = AddCheckItem(Extras1, "MenuExtrasProtRN", "&Log random numbers...", false);
    MenuExtrasWriteRN = AddItem(Extras1, "MenuExtrasWriteRN", "&Write RN to a file...");
    N8 = AddSeparator(Extras1, "N8");
    MenuPrefMixer = Extras1->addMenu("Audio &mixer");
    MenuPrefMixer->setObjectName("MenuPrefMixer");
    MenuPrefMixerPlayback = AddItem(MenuPrefMixer, "MenuPrefMixerPlayback", "&Playback");
    MenuPrefMixerRecordig = AddItem(MenuPrefMixer, "MenuPrefMixerRecordig", "&Recordig");
    MenuExtrasSettings = AddItem(Extras1, "MenuExtrasSettings", "&Settings...");

    MenuHelp = Menu->addMenu("&Help");
    MenuHelp->setObjectName("MenuHelp");
    MenuHelpManual = AddItem(MenuHelp, "MenuHelpManual", "&Manual", Qt::Key_F1);
    QuickstartGuide1 = AddItem(MenuHelp, "QuickstartGuide1", "&Quickstart guide");
    MenuHelpDownload = AddItem(MenuHelp, "MenuHelpDownload", "Go to &web site / download");
    N6 = AddSeparator(MenuHelp, "N6");
    MenuHelpAbout = AddItem(MenuHelp, "MenuHelpAbout", "&About Tromvale...");
}

// These menus hang in no menu bar. They belong to the window, which deletes them, and appear only
// through PopupOnRightClick, which is why BuildMainLayout connects them after this step.
void TFormMainLayout::BuildPopupMenus(QMainWindow* window) {
    PopupMenuEdit = new QMenu(window);
    PopupMenuEdit->setObjectName("PopupMenuEdit");
    PopupMenuEditSelect = AddItem(PopupMenuEdit, "PopupMenuEditSelect", "&Select editor...");
    PopupMenuEditDefault = AddItem(PopupMenuEdit, "PopupMenuEditDefault", "Use desktop &default");

    PopupMenuFade = new QMenu(window);
    PopupMenuFade->setObjectName("PopupMenuFade");
    PopupMenuFadeGroup = new QActionGroup(PopupMenuFade);
    PopupMenuFadeGroup->setObjectName("PopupMenuFadeGroup");
    PopupMenuFadeGroup->setExclusive(true);
    struct Shape {
        QAction** item;
        const char* name;
        const char* caption;
    };
    // The order of the rows fixes the meaning of the index in PopupMenuFadeItems: 0 to 2 are
    // linear, sine and half-wave, and from 3 on the trapezoid percentage is (i - 2) * 10, so 3 is
    // 10% and 11 is 90%. Rows must not be reordered without checking the code that uses the index.
    // The length 12 also appears in the loop and has to fit the member array.
    const Shape shapes[12] = {
        {&PopupMenuFadeLinear, "PopupMenuFadeLinear", "&Linear"},
        {&PopupMenuFadeSine, "PopupMenuFadeSine", "&Sine"},
        {&PopupMenuFadeSineHalf, "PopupMenuFadeSineHalf", "Sine &half-wave"},
        {&PopupMenuFadeTrapez10, "PopupMenuFadeTrapez10", "Trapezoid &10%"},
        {&PopupMenuFadeTrapez20, "PopupMenuFadeTrapez20", "Trapezoid &20%"},
        {&PopupMenuFadeTrapez30, "PopupMenuFadeTrapez30", "Trapezoid &30%"},
        {&PopupMenuFadeTrapez40, "PopupMenuFadeTrapez40", "Trapezoid &40%"},
        {&PopupMenuFadeTrapez50, "PopupMenuFadeTrapez50", "Trapezoid &50%"},
        {&PopupMenuFadeTrapez60, "PopupMenuFadeTrapez60", "Trapezoid &60%"},
        {&PopupMenuFadeTrapez70, "PopupMenuFadeTrapez70", "Trapezoid &70%"},
        {&PopupMenuFadeTrapez80, "PopupMenuFadeTrapez80", "Trapezoid &80%"},
        {&PopupMenuFadeTrapez90, "PopupMenuFadeTrapez90", "Trapezoid &90%"},
    };
    // Each shape is created unchecked, so after this loop the group has no selection until other
    // code checks one.
    for (int i = 0; i < 12; ++i) {
        *shapes[i].item = AddCheckItem(PopupMenuFade, shapes[i].name, shapes[i].caption, false);
        PopupMenuFadeGroup->addAction(*shapes[i].item);
        PopupMenuFadeItems[i] = *shapes[i].item;
    }
}

// Only fills in the settings of the dialog members; no dialog is opened here. They keep these
// values until a command uses them.
void TFormMainLayout::BuildDialogs(QMainWindow* window) {
    using platform::FileDialog;
    // A filter is a list of pairs, description and pattern, all separated by "|". This one has two
    // pairs; a missing bar would shift each later description into the place of a pattern.
    const QString wavFilter = "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*";
    const QString sessionFilter = "Tromvale session files (*.evp)|*.evp|All Files (*.*)|*.*";
    const QString textFilter = "Text File (*.txt)|*.txt|All Files (*.*)|*.*";
    // The two flags at the end are easy to swap: first the question before overwriting, then the
    // demand that the file exists. SaveDialogSession is the one save dialog here without the
    // question, and OpenDialogSession accepts a name that does not exist yet, since it also serves
    // to begin a new session.
    auto set = [](FileDialog& d, FileDialog::Kind kind, const QString& title, const QString& filter,
                  const QString& ext, bool overwritePrompt, bool mustExist) {
        d.kind = kind;
        d.title = title;
        d.filter = filter;
        d.defaultExt = ext;
        d.overwritePrompt = overwritePrompt;
        d.fileMustExist = mustExist;
    };
    set(OpenDialog, FileDialog::Open, "Open WAV file...", wavFilter, "*.wav", false, false);
    set(SaveDialog, FileDialog::Save, "Save WAV file...", wavFilter, "*.wav", true, false);
    set(OpenDialogSession, FileDialog::Open, "Open new or existing session file...", sessionFilter, "*.evp", false,
        false);
    set(SaveDialogSession, FileDialog::Save, "Save session file...", sessionFilter, "*.evp", false, false);
    set(SaveDialogWAV, FileDialog::Save, "Export current sequence as WAV file...", wavFilter, "*.wav", true, false);
    set(OpenDialogRandom, FileDialog::Open, "Open random source file...",
        "PCM Raw Data (*.pcm)|*.pcm|Text File (*.txt)|*.txt|All Files (*.*)|*.*", "*.pcm", false, true);
    set(SaveDialogWriteRN, FileDialog::Save, "Write random numbers to file...", textFilter, "*.txt", true, false);
    set(SaveDialogProtRN, FileDialog::Save, "Log random numbers to file...", textFilter, "*.txt", true, false);
    // Programs here carry no extension: a default one would turn the chosen
    // editor into a file that does not exist, and a pattern would hide it.
    set(OpenDialogEditor, FileDialog::Open, "Select WAV editor...", "All Files|*.*", "", false, true);

    // The same family, size and style hint as memoFont in BuildSession, so that dialog and field
    // start out alike; a change to one belongs in the other too.
    FontDialogCueLabels.font = QFont("Courier New", 10);
    FontDialogCueLabels.font.setStyleHint(QFont::TypeWriter);

    // Created stopped and without an interval; the code that starts it has to supply one. It is
    // not set to single shot, so it keeps firing until it is stopped.
    TimerRandomPlay = new QTimer(window);
    TimerRandomPlay->setObjectName("TimerRandomPlay");
    // A coarse timer may fire 5 % early or late: 3 s off in a minute.
    TimerRandomPlay->setTimerType(Qt::PreciseTimer);
}

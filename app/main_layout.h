/*
 * Holds the pointers through which the program reaches the main window's widgets, actions and
 * dialogs. The pointers start as null, so nothing may use them until BuildMainLayout, which a
 * derived class calls with the window to fill, has done its work. SettingsKeys puts many of these
 * controls straight into its table, so they must exist before settings are loaded or saved. The
 * file and font dialogs are plain members instead and exist as soon as the object does.
 */
#pragma once
// The main window's controls, menus and non-visual components. Object names
// are the control names, so that tests and the settings file find them; the
// commands are connected by TFormMain.

#include "platform/dialogs.h"
#include "platform/widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

// The class has no base and is not a widget itself, which is why each builder is handed the
// window. It declares no destructor that deletes the raw pointers, so the widgets and actions rely
// on their Qt parents to be freed.
class TFormMainLayout {
public:
    // --- tool buttons ---
    QToolButton* ButtonOpen = nullptr;
    QToolButton* ButtonSave = nullptr;
    QToolButton* ButtonRecord = nullptr;
    QToolButton* ButtonPlay = nullptr;
    QToolButton* ButtonRndPlay = nullptr;
    // This button and MenuFilePause show the same paused state, so a change of that state has to
    // reach both.
    QToolButton* ButtonPause = nullptr;  // checkable: down while paused
    QToolButton* ButtonStop = nullptr;

    // --- group "Segments" ---
    QGroupBox* GroupBoxSegments = nullptr;
    QLabel* LabelSegFrom = nullptr;
    // The settings row SegmentDuration stores this value; a file without the key gives 80.
    TCSpinEdit* CSpinEditSegDuration = nullptr;
    QLabel* LabelSegFromMs = nullptr;
    QCheckBox* CheckBoxSegTo = nullptr;
    // Stored separately as SegmentDuration2, with 120 for a missing key. CheckBoxSegTo has its own
    // row, so this value is kept even while the box is unchecked.
    TCSpinEdit* CSpinEditSegDuration2 = nullptr;
    QLabel* LabelSegToMs = nullptr;
    QCheckBox* CheckBoxUseCueList = nullptr;
    QCheckBox* CheckBoxOverlap = nullptr;
    QCheckBox* CheckBoxZeroCrossAdjust = nullptr;
    QCheckBox* CheckBoxCrossFade = nullptr;  // right click opens PopupMenuFade

    // --- group "Play EVP" ---
    TRadioGroup* RadioGroupRandomPlay = nullptr;
    // A change of this value selects the timed item of RadioGroupRandomPlay. Code that sets both
    // must therefore set the time first and the radio item second, as the settings table does.
    TCSpinEdit* CSpinEditRandomPlayTime = nullptr;  // in the row of item 1

    // --- group "EVP Session" ---
    QGroupBox* GroupBoxSession = nullptr;
    QLabel* LabelSessionFile = nullptr;
    QLineEdit* EditSessionFile = nullptr;
    QPushButton* ButtonCloseSessionFile = nullptr;
    QPushButton* ButtonOpenSessionFile = nullptr;
    QPushButton* ButtonSaveSessionFile = nullptr;
    QLabel* LabelDateTime = nullptr;
    QLineEdit* EditDateTime = nullptr;
    QLabel* LabelSequence = nullptr;
    QLineEdit* EditSequence = nullptr;
    QLabel* LabelSessionRecordMode = nullptr;
    QLabel* LabelQuestion = nullptr;
    QLineEdit* EditQuestion = nullptr;
    QLabel* LabelAnswer = nullptr;
    QLineEdit* EditAnswer = nullptr;
    QLabel* LabelCueLabels = nullptr;
    QLabel* LabelPhonemes = nullptr;
    // The font and text colour of this memo are settings too: they are read from and applied to
    // the widget itself, with no separate copy in the form.
    QPlainTextEdit* MemoCueLabels = nullptr;
    QPushButton* ButtonSessionRec = nullptr;
    QPushButton* ButtonSessionPlay = nullptr;
    QPushButton* ButtonSessionPlaySeq = nullptr;
    QPushButton* ButtonSessionStop = nullptr;
    QPushButton* ButtonSessionWav = nullptr;
    QPushButton* ButtonSessionEdit = nullptr;  // right click opens PopupMenuEdit
    QPushButton* ButtonSessionPrev = nullptr;
    QPushButton* ButtonSessionNext = nullptr;

    // --- status bar ---
    QStatusBar* StatusBar = nullptr;
    // Valid indices are 0 to 2, and each entry is null until the status bar is built.
    QLabel* StatusBarPanels[3] = {};

    // --- menu bar ---
    QMenuBar* Menu = nullptr;

    QMenu* MenuFile = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileSave = nullptr;
    QAction* N1 = nullptr;
    QAction* MenuFileRecord = nullptr;
    QAction* MenuFilePlay = nullptr;
    QAction* MenuFileEVP = nullptr;
    QAction* MenuFilePause = nullptr;  // checkable: checked while paused
    QAction* MenuFileStop = nullptr;
    QAction* N2 = nullptr;
    QAction* MenuFileExit = nullptr;

    QMenu* MenuSession = nullptr;
    QAction* MenuSessionNew = nullptr;
    QAction* MenuSessionOpen = nullptr;
    QAction* MenuSessionSave = nullptr;
    QAction* N3 = nullptr;
    // Record mode is shown by this check, while LabelSessionRecordMode is a separate label in the
    // session group.
    QAction* MenuSessionRecord = nullptr;  // checkable: checked in record mode
    QAction* MenuSessionPlay = nullptr;
    QAction* MenuSessionEVP = nullptr;
    QAction* MenuSessionStop = nullptr;
    QAction* N4 = nullptr;
    QAction* MenuSessionWAV = nullptr;
    QAction* MenuSessionEdit = nullptr;
    QAction* N5 = nullptr;
    QAction* MenuSessionPrev = nullptr;
    QAction* MenuSessionNext = nullptr;

    // Checkable items below toggle their own check when triggered, as Qt does
    // for every checkable action; a handler that "inverts the check" must not
    // invert it a second time.
    QMenu* Extras1 = nullptr;
    QAction* MenuExtrasLive = nullptr;  // checkable
    QAction* N7 = nullptr;
    QAction* MenuExtrasReverse = nullptr;
    QAction* MenuExtrasEcho = nullptr;
    QAction* MenuExtrasNormalize = nullptr;
    QAction* MenuExtrasAutocut = nullptr;
    QAction* N11 = nullptr;
    // Loading the settings sets this check through setChecked, which emits toggled but not
    // triggered. A handler connected to triggered does not run at that point, so the window's
    // visibility must be brought into line separately.
    QAction* MenuExtrasSpeedControlWindow = nullptr;    // checkable
    QAction* MenuExtrasVisualFeedbackWindow = nullptr;  // checkable
    QAction* N10 = nullptr;
    QMenu* MenuPrefRndSrc = nullptr;
    // Exclusivity covers the seven source items from MenuPrefRndSrcProgram to MenuPrefRndSrcLPT.
    // The Convert, RecBest, RecNew and FileLoop items in the same menu are stored as independent
    // booleans and must stay out of the group.
    QActionGroup* MenuPrefRndSrcGroup = nullptr;  // the seven exclusive radio items
    QAction* MenuPrefRndSrcProgram = nullptr;
    QAction* MenuPrefRndSrcFractal = nullptr;
    QAction* MenuPrefRndSrcSoundcard = nullptr;
    QAction* MenuPrefRndSrcFile = nullptr;
    QAction* MenuPrefRndSrcHttp = nullptr;
    QAction* MenuPrefRndSrcManual = nullptr;
    QAction* MenuPrefRndSrcLPT = nullptr;
    QAction* MenuPrefRndSrcSeparator = nullptr;
    QAction* MenuPrefRndSrcConvert = nullptr;
    QAction* MenuPrefRndSrcRecBest = nullptr;
    QAction* MenuPrefRndSrcRecNew = nullptr;
    QAction* MenuPrefRndSrcFileLoop = nullptr;
    QAction* MenuExtras = nullptr;  // a separator, named so in the menu
    QAction* MenuExtrasProtRN = nullptr;
    QAction* MenuExtrasWriteRN = nullptr;
    QAction* N8 = nullptr;
    QMenu* MenuPrefMixer = nullptr;
    QAction* MenuPrefMixerPlayback = nullptr;
    QAction* MenuPrefMixerRecordig = nullptr;
    QAction* MenuExtrasSettings = nullptr;

    QMenu* MenuHelp = nullptr;
    QAction* MenuHelpManual = nullptr;
    QAction* QuickstartGuide1 = nullptr;
    QAction* MenuHelpDownload = nullptr;
    QAction* N6 = nullptr;
    QAction* MenuHelpAbout = nullptr;

    // --- popup menus ---
    QMenu* PopupMenuEdit = nullptr;
    QAction* PopupMenuEditSelect = nullptr;
    QAction* PopupMenuEditDefault = nullptr;

    QMenu* PopupMenuFade = nullptr;
    // Twelve shapes belong here: linear, two sine forms and nine trapezoids from 10 to 90.
    // Settings keep the stored shape number as read, so FadeShape can hold a number outside 0 to
    // 11, for which PopupMenuFadeItems has no entry.
    QActionGroup* PopupMenuFadeGroup = nullptr;  // exclusive radio items
    QAction* PopupMenuFadeLinear = nullptr;
    QAction* PopupMenuFadeSine = nullptr;
    QAction* PopupMenuFadeSineHalf = nullptr;
    QAction* PopupMenuFadeTrapez10 = nullptr;
    QAction* PopupMenuFadeTrapez20 = nullptr;
    QAction* PopupMenuFadeTrapez30 = nullptr;
    QAction* PopupMenuFadeTrapez40 = nullptr;
    QAction* PopupMenuFadeTrapez50 = nullptr;
    QAction* PopupMenuFadeTrapez60 = nullptr;
    QAction* PopupMenuFadeTrapez70 = nullptr;
    QAction* PopupMenuFadeTrapez80 = nullptr;
    QAction* PopupMenuFadeTrapez90 = nullptr;
    // The same twelve items indexed by their fade shape value (0 = Linear).
    QAction* PopupMenuFadeItems[12] = {};

    // --- non-visual components ---
    platform::FileDialog OpenDialog;
    platform::FileDialog SaveDialog;
    platform::FileDialog OpenDialogSession;
    platform::FileDialog SaveDialogSession;
    platform::FileDialog SaveDialogWAV;
    platform::FileDialog OpenDialogRandom;
    platform::FileDialog SaveDialogWriteRN;
    platform::FileDialog SaveDialogProtRN;
    platform::FileDialog OpenDialogEditor;
    platform::FontDialog FontDialogCueLabels;
    QTimer* TimerRandomPlay = nullptr;  // stopped at start

protected:
    // Must run before any of the pointers above is used. It is protected because only the class
    // that derives from this layout has the window to pass in.
    void BuildMainLayout(QMainWindow* window);

private:
    // The signatures divide the work: the tool buttons go into a row supplied by the caller, while
    // the three group builders return their box for the caller to place in the window.
    void BuildToolButtons(QMainWindow* window, QBoxLayout* row);
    QGroupBox* BuildSegments(QMainWindow* window);
    TRadioGroup* BuildPlayEvp(QMainWindow* window);
    QGroupBox* BuildSession(QMainWindow* window);
    void BuildStatusBar(QMainWindow* window);
    void BuildMenus(QMainWindow* window);
    void BuildPopupMenus(QMainWindow* window);
    void BuildDialogs(QMainWindow* window);
};

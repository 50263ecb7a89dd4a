#pragma once
// The main window. One class holds all program state as plain members: it
// inherits what each subsystem folder owns from that folder's state header
// (the data, and the operations that need nothing else) and declares the
// window's steps and the dispatchers, which reach every part by name.

#include "app/main_layout.h"
#include "app/settings_state.h"
#include "app/spin_snap.h"
#include "app/wait_cursor.h"
#include "engine/effects_state.h"
#include "engine/evp_state.h"
#include "engine/live_input_state.h"
#include "engine/recording_state.h"
#include "engine/ring_state.h"
#include "platform/wave.h"
#include "random/random_state.h"
#include "session/session_state.h"
#include "wave/wave_state.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class QComboBox;
class TFormRecParam;
namespace platform { class MessageEvent; }
namespace platform { enum class ExistingTarget; }
struct RandomDraw;
struct WavPiece;
struct WavWriteCue;

enum TWavWriteMode : std::int32_t {
    wwCurrentSequence = 0,
    wwWholeSound = 1,
};

class TFormMain : public QMainWindow,
                  public TFormMainLayout,
                  public WaveState,
                  public RingState,
                  public RecordingState,
                  public SessionState,
                  public RandomState,
                  public EvpState,
                  public LiveInputState,
                  public EffectsState,
                  public SettingsState,
                  public SpinEditState {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    // --- program start, end and message map (app/) ---
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void WMDropFiles(const platform::MessageEvent& message);
    void OpenFileByType(QString path);

    // Arguments after the program's own path, opened by FormShow.
    QStringList CommandLine;

    QString VersionString;
    QString MainCaption;
    QString AppTitle;
    QString InitialPanelTexts[3];
    bool FormAlive = false;

    // --- wave document (wave/) ---
    void ShowWavInfo(const QString& path, bool takeSampleRate);
    void ClearWav();
    // "<file name> - <main caption>" as the caption and the application
    // title, a name that is not UTF-8 shown as DisplayName shows it.
    void ShowFileCaption(const QString& fileName);
    int LoadWavFile(const QString& path);
    int WriteWavFile(const QString& path, TWavWriteMode mode);
    void OpenWavFile(const QString& path);
    int CloseWav();
    int SaveWavAs(bool ask);


    // --- random numbers (random/) ---
    std::int32_t GetRandomNumber(std::int32_t n);

    // --- random sources, their selection, the log and the dump (random/) ---
    static const char* const DefaultRandomSourceHttp;
    void ConnectRandomCommands();
    void SelectRandomSource(RandomSourceKind kind, const QString& fileName, const QString& url, bool showDialog);
    // Checks the radio item of RandomSource and captions the file and Internet items.
    void UpdateRandomSourceCaptions();
    void MenuExtrasProtRNClick();
    void MenuExtrasWriteRNClick();
    // Draws count numbers into the open LogFile (the body of the dump).
    void WriteRandomNumbers(std::int32_t count);
    // Opens LogFile at path, offering Retry with the text refusalText while
    // it cannot be opened; false when the user cancels.
    bool OpenLogFile(const QString& path, bool append, const QString& refusalText);
    // Closes LogFile, reporting a write or close that failed; false then.
    bool CloseLogFile();
    // Each source's set-up when it is chosen (false: it stays unchosen) and
    // its draw for GetRandomNumber (false: it failed and has told the user);
    // those that need only the source's state are RandomState's.
    bool DrawNoiseNumber(std::int32_t n, std::int32_t need, RandomDraw& draw);
    bool SetUpFileSource(const QString& fileName);
    bool DrawFileNumber(std::int32_t n, std::int32_t need, RandomDraw& draw);
    bool SetUpFractalSource(bool showDialog);
    bool SetUpHttpSource(const QString& url);
    bool DrawHttpNumber(std::int32_t n, RandomDraw& draw);
    bool DrawManualNumber(std::int32_t n, RandomDraw& draw);
    bool SetUpLptSource(bool showDialog);
    bool DrawLptNumber(std::int32_t n, RandomDraw& draw);
    bool RefillRandomFile(std::int32_t need);
    std::int32_t ReadRandomFile(std::FILE* stream);
    bool RefillRandomHttp(const QString& caption);
    void DetectParallelPorts();
    std::int32_t ReadParallelPortBits();

    // --- play state (engine/) ---
    void SetPlayState(TPlayState state);
    void UpdateSegmentControls(TControlMode mode);
    void UpdatePlayEvpControls(TControlMode mode);
    void UpdateSessionControls(TControlMode mode);
    bool IsManualSweepRunning() const;
    // True while a device plays or records from the sound or the session.
    bool DeviceBusy() const;

    // --- output device and ring (engine/) ---
    // Opens the playback device chosen in the settings at the current speed;
    // false (with the error shown) when it cannot be opened.
    bool OpenPlaybackDevice();
    void PlayWavFile();
    void TogglePause();
    // Paused off, and the Pause button and menu item with it.
    void ClearPause();
    void StopAudio();
    void MMWomDone(const platform::MessageEvent& message);
    // MM_WOM_FAILED: the playback device failed for good; the run it plays
    // ends with its box, and the buffers it handed back drain the ring.
    void MMWomFailed(const platform::MessageEvent& message);
    void ShowWaveOutError(MMRESULT error);
    void ShowWaveInError(MMRESULT error);
    void ConnectEngineCommands();
    // Gives each free slot one buffer from queue (which fills slot
    // CurrentBuffer), starting at slot first, while going holds. A slot whose
    // write was refused is tried again so, and the ring stays full.
    // queue and going are declared in the window itself: the sanitizer's
    // alignment check misreports a call through such a pointer to a member
    // of a base struct.
    void FillFreeSlots(std::int32_t first, void (TFormMain::*queue)(), bool (TFormMain::*going)() const);
    // The visual feedback window shows the segment of the sounding slot.
    void ShowSoundingSymbol() const;
    // Closes the playback device, clears its handle and returns to idle.
    void CloseOutputDevice();
    // One returned buffer: its slot is unprepared and refilled, replayed or
    // counted off.
    void BufferDone(const WAVEHDR* header);
    // The ring has drained: closes the device, returns to idle, cuts back the
    // recorded session entry, frees the slot blocks and clears Paused.
    void CloseDrainedRing();
    void ReplayDeferredCompletions();

    // --- EVP generation (engine/) ---
    void MakeEvp();
    void QueueRandomSegment();
    // The refill of the ring after the buffer of slot came back.
    void RefillEvpSlot(std::int32_t slot);
    // The run is still on and the device open: checked after every draw.
    bool EvpRunGoing() const;
    // The run goes on and no source failed: the ring may take more segments.
    bool EvpFillGoing() const;
    // At a Stop of a run: the number of the last segment that was heard.
    void NoteLastHeardSegment();
    // The same when the device failed: the buffers it handed back unplayed
    // are flagged done, but their completions have not come yet.
    void NoteHeardBeforeFailure();
    void CalcMinSegmentLength();
    void CalcMaxSegmentLength();
    void ConnectFadeMenu();
    void PopupMenuFadeOnPopup();
    // Renders n frames from frame start, cross-faded with the continuation of
    // the previous piece, into the block of slot CurrentBuffer.
    std::uint8_t* RenderCrossFade(std::int32_t& start, std::int32_t n);

    // --- sequence playback (engine/) ---
    void PlaySequences(SEQUENCE* first, std::int32_t count);
    void QueueSequenceSegment();
    // The replay's share of a returned buffer, after its slot was unprepared.
    void SequenceReplayStep(std::int32_t slot);
    bool ReplayFillGoing() const;

    // --- recording (engine/) ---
    void StartRecording();
    // The format chosen in the recording parameters dialog, for recording
    // and live input; false, with the message shown, for a rate that is no number.
    bool RecordingParameterFormat(WAVEFORMATEX& format);
    // Closes the sound, asks for the parameters in the dialog as showOptions
    // sets it up and frees the input from the noise source; false when the
    // sound stays, the dialog is cancelled or the rate is refused.
    bool AskInputFormat(void (TFormRecParam::*showOptions)(), WAVEFORMATEX& format);
    // Opens the input device a Settings list names; false (with the error
    // shown and the handle null) when it cannot be opened.
    bool OpenInputDevice(HWAVEIN& handle, const QComboBox* deviceList, const WAVEFORMATEX& format);
    // The device a device list of the Settings dialog names: its item index,
    // or the system's default device when nothing is selected.
    static unsigned SelectedDevice(const QComboBox* list);
    MMRESULT AddRecordBuffer();
    // MM_WIM_DATA: a block of the recording or the live buffer, told apart by
    // the device it came from; a block of a device closed since is dropped.
    void MMWimData(const platform::MessageEvent& message);
    // MM_WIM_FAILED: the recording ends, keeping what was captured, or live
    // input ends, each with its box.
    void MMWimFailed(const platform::MessageEvent& message);
    void RecordBlockDone(WAVEHDR* header);
    void ShowRecordStatus();
    void ProcessRecordedBlock(WAVEHDR* header);
    // Ends a recording whose device cannot go on: no more buffers are queued,
    // and the ones still queued come back and are joined as after a Stop.
    void FinishRecordingEarly(MMRESULT error);
    void JoinRecording();
    // Resets and closes every input device before the buffers it fills go.
    void CloseInputDevices();
    void ConnectRecordingCommands();

    // --- live audio input (engine/) ---
    bool SetLiveAudio(bool on);
    bool StartLiveBuffer();
    void LiveBufferDone();

    // --- sound-card noise source (random/) ---
    // Captures one fresh buffer into RandomSamples; false (AbortEvp set, the
    // failure shown) when it cannot.
    bool RefillNoiseSamples(std::int32_t need);
    bool NoiseCaptureFailed(MMRESULT error);

    // --- signal effects and auto-cut (engine/) ---
    void ReverseSignal();
    void AddEcho();
    void NormalizeSignal();
    void AutoCutSignal();
    void ConnectEffectCommands();

    // --- sessions (session/) ---
    int CloseSession();
    bool BeginSessionSequence();
    // The end of a recorded EVP: keeps the segments that were heard.
    void EndSessionSequence();
    void ToggleSessionRecordMode();
    void ShowSessionSequence();
    void StopSequencePlayback();
    void SelectPreviousSequence();
    void SelectNextSequence();
    void QuestionChanged();
    void AnswerChanged();
    // Stores an edit's text in the displayed entry when the user changed it.
    void EntryTextChanged(const QLineEdit* edit, std::string SEQUENCE::*field);
    void ConnectSessionCommands();


    // Session files, EVP export and the external editor (session/).
    void OpenSessionFile(const QString& path);
    int SaveSessionFile(bool ask);
    void ExportSequenceWav();
    void OpenSequenceInEditor();
    void SelectWavEditor();
    // The displayed entry as the sequence mode of the WAV writer lays it out.
    void LayOutCurrentSequence(std::vector<WavPiece>& pieces, std::vector<WavWriteCue>& cues);
    // WriteWavFile with a rule for what an existing file at the path may be.
    int WriteWavFile(const QString& path, TWavWriteMode mode, platform::ExistingTarget existing);

    // --- speed, feedback and device lists (engine/, app/) ---
    void ApplySpeed();
    void SetPlaybackSpeed(std::int32_t percent);
    void UpdateSpeedControlWindow();
    void UpdateVisualFeedbackWindow();
    void ListAudioDevices();
    void ConnectWindowCommands();
    // Takes the shortcut from every button whose letter a menu uses.
    void KeepMenuMnemonics();

    // --- main window commands (app/) ---
    void ConnectFileCommands();

    // --- settings file, help, web page, mixer and cue-label font (app/) ---
    void LoadSettings();
    // False, with a message naming the file, when the file could not be
    // written; the file is then as it was.
    bool SaveSettings(QString* error = nullptr);
    void RememberLastWavFile();
    void ConnectHelpCommands();
    void MemoCueLabelsMouseDown(Qt::MouseButton button);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool Shown = false;
};

extern TFormMain* FormMain;

// Text read from a file (label, note, purpose) as it is shown: UTF-8 when the
// bytes are valid UTF-8, otherwise Windows-1252.
QString DisplayText(const std::string& bytes);
// A file name as the caption and the session view show it: a name whose
// bytes are not UTF-8 reads as Windows-1252, as such texts do.
QString DisplayName(const QString& name);

// The two tool-window switches of the Extras menu, the Settings and About
// dialogs, the playback speed and the device lists of the Settings dialog.

#include "app/about.h"
#include "app/main.h"
#include "app/menu_shortcuts.h"
#include "app/settings.h"
#include "engine/feedback.h"
#include "engine/speed.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QKeySequence>

#include <cstring>
#include <string>

namespace {

// Shows a tool window, or brings it to the front when it already shows.
void ShowToolWindow(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

template <typename Caps>
QString DeviceName(unsigned device, MMRESULT (*query)(unsigned, Caps*, unsigned)) {
    Caps caps{};
    if (query(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        // The item index is the device number, so a device that does not
        // answer still takes its place.
        return QString("Device %1 (unavailable)").arg(device);
    return DisplayText(std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname)));
}

void AppendDevices(QComboBox* list, const QStringList& names) {
    // Adding to an empty combo box selects its first item; the selection is
    // left to the settings file.
    const int selected = list->currentIndex();
    list->addItems(names);
    list->setCurrentIndex(selected);
}

}  // namespace

void TFormMain::ConnectWindowCommands() {
    KeepMenuMnemonics();
    GiveMenuKeysPriority(this, Menu);
    // Qt has already inverted the check when triggered fires.
    connect(MenuExtrasSpeedControlWindow, &QAction::triggered, this, [this] { UpdateSpeedControlWindow(); });
    connect(MenuExtrasVisualFeedbackWindow, &QAction::triggered, this, [this] { UpdateVisualFeedbackWindow(); });
    // The Settings dialog has only its close button, and the program reads
    // its controls where it needs them: the result means nothing.
    connect(MenuExtrasSettings, &QAction::triggered, this, [] {
        if (FormSettings) platform::ShowModal(*FormSettings);
    });
    connect(MenuHelpAbout, &QAction::triggered, this, [] {
        if (FormAbout) platform::ShowModal(*FormAbout);
    });
}

void TFormMain::KeepMenuMnemonics() {
    // Alt with a menu's letter opens the menu. A button with the same letter
    // would share the shortcut, and Qt gives an ambiguous one to each owner in
    // turn: the button only takes the focus, the menu opens every other time.
    // Such a button keeps its caption and loses the shortcut.
    QList<QKeySequence> menuKeys;
    for (QAction* menu : Menu->actions())
        if (!menu->isSeparator()) menuKeys << QKeySequence::mnemonic(menu->text());
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (const QKeySequence key = QKeySequence::mnemonic(button->text()); !key.isEmpty() && menuKeys.contains(key))
            button->setShortcut(QKeySequence());
}

void TFormMain::UpdateSpeedControlWindow() {
    if (MenuExtrasSpeedControlWindow->isChecked())
        ShowToolWindow(FormSpeedControlWindow);
    else if (FormSpeedControlWindow->isVisible())
        FormSpeedControlWindow->close();
}

void TFormMain::UpdateVisualFeedbackWindow() {
    if (MenuExtrasVisualFeedbackWindow->isChecked())
        ShowToolWindow(FormVisualFeedbackWindow);
    else if (FormVisualFeedbackWindow->isVisible())
        FormVisualFeedbackWindow->close();
}

void TFormMain::ApplySpeed() {
    if (!FormSpeedControlWindow->TrackBarSpeed->isEnabled()) return;
    // 64-bit: 200 % of a rate above 10.7 MHz does not fit 32 bits.
    const std::int64_t rate = std::int64_t{FormSpeedControlWindow->GetSpeedPercent()} * FileSampleRate / 100;
    WaveFormat.nSamplesPerSec = static_cast<std::uint32_t>(rate);
}

void TFormMain::SetPlaybackSpeed(std::int32_t percent) {
    // 16.16 fixed point, relative to the rate the device was opened with.
    const auto rate = static_cast<std::uint32_t>(std::int64_t{percent} * 65536 / 100);
    if (PlayState == psPlayWav || PlayState == psMakeEvp || PlayState == psPlaySequences)
        // A device without rate control refuses; playback goes on unchanged.
        waveOutSetPlaybackRate(WaveOutHandle, rate);
}

void TFormMain::ListAudioDevices() {
    QStringList playback;
    const unsigned outputs = waveOutGetNumDevs();
    for (unsigned i = 0; i < outputs; ++i) playback << DeviceName<WAVEOUTCAPS>(i, waveOutGetDevCaps);
    AppendDevices(FormSettings->ComboBoxDevicePlayback, playback);

    QStringList inputs;
    const unsigned count = waveInGetNumDevs();
    for (unsigned i = 0; i < count; ++i) inputs << DeviceName<WAVEINCAPS>(i, waveInGetDevCaps);
    AppendDevices(FormSettings->ComboBoxDeviceRecord, inputs);
    AppendDevices(FormSettings->ComboBoxDeviceRandomSource, inputs);
    AppendDevices(FormSettings->ComboBoxDeviceLiveAudioSource, inputs);
}

unsigned TFormMain::SelectedDevice(const QComboBox* list) {
    const int item = list->currentIndex();
    return item < 0 ? WAVE_MAPPER : unsigned(item);
}

// The "Echo parameters" dialog's controls and the delay and decay texts.

#include "engine/echodlg.h"

#include "platform/dialogs.h"
#include "platform/form.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds a modal dialog with two scroll bars whose positions are the only state it holds. The
// caller sets them before showing, each change rewrites the label above its bar, and the caller
// reads them back when the dialog ends with mrOk.
TFormEcho* FormEcho = nullptr;

namespace {

QScrollBar* MakeScrollBar(QWidget* parent, const char* name, int max, int large) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    // QScrollBar clamps to this range, so a stored delay of 1500 set on the 0 to 1000 bar becomes
    // 1000.
    bar->setRange(0, max);
    bar->setPageStep(large);
    bar->setSingleStep(1);
    bar->setMinimumWidth(260);
    return bar;
}

}  // namespace

TFormEcho::TFormEcho(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormEcho");
    setWindowTitle("Echo parameters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LabelDelay = new QLabel("Delay:", this);
    LabelDelay->setObjectName("LabelDelay");
    // Room for the longest text, so the window does not change width.
    LabelDelay->setMinimumWidth(LabelDelay->fontMetrics().horizontalAdvance("Delay: 1000 ms") + 8);
    // Milliseconds: at 44100 frames a second, AddEcho turns 250 into 11025 frames.
    ScrollBarDelay = MakeScrollBar(this, "ScrollBarDelay", 1000, 100);
    LabelDecay = new QLabel("Decay:", this);
    LabelDecay->setObjectName("LabelDecay");
    LabelDecay->setMinimumWidth(LabelDecay->fontMetrics().horizontalAdvance("Decay: 100 %") + 8);
    // Percent; staying within 0 to 100 keeps 16-bit sounds on the Pcm16 path of AddFeedbackEcho.
    ScrollBarDecay = MakeScrollBar(this, "ScrollBarDecay", 100, 10);
    // Only a real change of position renames the label.
    connect(ScrollBarDelay, &QScrollBar::valueChanged, this, [this] { ScrollBarDelayChange(); });
    connect(ScrollBarDecay, &QScrollBar::valueChanged, this, [this] { ScrollBarDecayChange(); });

    const platform::DialogButtons buttons = platform::MakeDialogButtons(this);
    ButtonOK = buttons.Ok;
    ButtonCancel = buttons.Cancel;
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    // Moved bars are not put back here; AddEcho returns before reading them and sets both again at
    // the next opening.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelDelay);
    layout->addWidget(ScrollBarDelay);
    layout->addSpacing(6);
    layout->addWidget(LabelDecay);
    layout->addWidget(ScrollBarDecay);
    layout->addSpacing(6);
    layout->addLayout(buttons.Row);
    // Ties the window to the layout's size hint, so the user cannot resize it and a wider label
    // would widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormEcho::ScrollBarDelayChange() {
    LabelDelay->setText("Delay: " + QString::number(ScrollBarDelay->value()) + " ms");
}

void TFormEcho::ScrollBarDecayChange() {
    LabelDecay->setText("Decay: " + QString::number(ScrollBarDecay->value()) + " %");
}

void TFormEcho::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormEcho::FormShow() {
    CentreOnOwner();
}

// The visual feedback window, and the stand-in symbols for a missing "Wingdings" font.

#include "engine/feedback.h"

#include "app/main.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <string>

TFormVisualFeedbackWindow* FormVisualFeedbackWindow = nullptr;

const QColor TFormVisualFeedbackWindow::kSymbolColors[kColorCount] = {
    QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0), QColor(0, 0, 128),
    QColor(128, 0, 128),   QColor(0, 128, 128), QColor(192, 192, 192), QColor(128, 128, 128), QColor(255, 0, 0),
    QColor(0, 255, 0),     QColor(255, 255, 0), QColor(0, 0, 255),   QColor(255, 0, 255), QColor(0, 255, 255),
};

namespace {

constexpr int kFirstCode = 33;

// Stand-ins for the "Wingdings" codes 33..255, all distinct and all drawn by
// DejaVu Sans. Where Wingdings has a plain Unicode counterpart (scissors,
// hands, zodiac, circled digits, arrows) it is used; the pictures Unicode
// only has outside the fonts we can rely on get a symbol of similar weight.
constexpr char16_t kWingdings[TFormVisualFeedbackWindow::kSymbolCount] = {
    // 33..47: writing, mail, telephone
    0x270F, 0x2702, 0x2701, 0x26AF, 0x266A, 0x270E, 0x2710, 0x260E, 0x2706, 0x2709, 0x260F, 0x2302, 0x2328,
    0x2310, 0x2301,
    // 48..63: folders, pages, computer
    0x25A4, 0x25A5, 0x25AF, 0x25A7, 0x25A8, 0x25A6, 0x29D3, 0x2324, 0x2325, 0x2387, 0x2394, 0x232C, 0x25A3,
    0x25A9, 0x2707, 0x270D,
    // 64..80: hands, faces, flags
    0x261A, 0x270C, 0x261B, 0x2714, 0x2718, 0x261C, 0x261E, 0x261D, 0x261F, 0x263B, 0x263A, 0x2687, 0x2639,
    0x2622, 0x2620, 0x2690, 0x2691,
    // 81..93: weather, religious signs
    0x2708, 0x263C, 0x2602, 0x2744, 0x271D, 0x271E, 0x271F, 0x2720, 0x2721, 0x262A, 0x262F, 0x2626, 0x2638,
    // 94..105: zodiac
    0x2648, 0x2649, 0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651, 0x2652, 0x2653,
    // 106..127: ornaments, shapes, quotes
    0x2767, 0x2619, 0x25CF, 0x274D, 0x25A0, 0x25A1, 0x25FC, 0x2751, 0x2752, 0x25CA, 0x29EB, 0x25C6, 0x2756,
    0x25C8, 0x2327, 0x2B1A, 0x2318, 0x2740, 0x273F, 0x275D, 0x275E, 0x2591,
    // 128..149: circled digits 0..10, negative circled digits 0..10
    0x2299, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x2B24, 0x2776,
    0x2777, 0x2778, 0x2779, 0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F,
    // 150..182: leaves, dots, circles, stars
    0x2761, 0x2762, 0x2763, 0x2764, 0x2765, 0x2766, 0x2618, 0x2698, 0x00B7, 0x2022, 0x25AA, 0x26AA, 0x26AB,
    0x26AC, 0x25C9, 0x25CE, 0x25CC, 0x25FE, 0x25FB, 0x2727, 0x2726, 0x2605, 0x2736, 0x2734, 0x2739, 0x2735,
    0x2738, 0x2295, 0x27E0, 0x2311, 0x203D, 0x272A, 0x2730,
    // 183..194: clock faces
    0x25D0, 0x25D1, 0x25D2, 0x25D3, 0x25F4, 0x25F5, 0x25F6, 0x25F7, 0x25F0, 0x25F1, 0x25F2, 0x25F3,
    // 195..214: bent arrows, florettes, erase keys
    0x21B0, 0x21B1, 0x21B2, 0x21B3, 0x21B4, 0x21B5, 0x21B6, 0x21B7, 0x2741, 0x2742, 0x2743, 0x2745, 0x2746,
    0x2747, 0x2748, 0x2749, 0x274A, 0x274B, 0x232B, 0x2326,
    // 215..248: arrows
    0x2B05, 0x2B06, 0x2B07, 0x2B08, 0x2B09, 0x2B0A, 0x2B0B, 0x2B0C, 0x2190, 0x2192, 0x2191, 0x2193, 0x2196,
    0x2197, 0x2199, 0x2198, 0x2794, 0x2798, 0x2799, 0x279A, 0x279B, 0x279C, 0x279D, 0x279E, 0x21E6, 0x21E8,
    0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B00, 0x2B01, 0x2B03, 0x2B02,
    // 249..255: boxes, checks, the squared plus of the last code
    0x25AD, 0x25AB, 0x2717, 0x2713, 0x2612, 0x2611, 0x229E,
};

bool IsWingdings(const QString& family) { return family.compare("Wingdings", Qt::CaseInsensitive) == 0; }

// "Wingdings" asked for and not installed: the stand-ins are drawn instead.
bool DrawsStandIns(const QFont& font) {
    return IsWingdings(font.family()) && !IsWingdings(QFontInfo(font).family());
}

// The font the label really draws with: the stand-ins' font, or the family
// the system matched for the one asked for.
QFont FontInUse(const QFont& asked) {
    if (!DrawsStandIns(asked)) return platform::DrawnFont(asked);
    QFont standIns = asked;
    standIns.setFamilies({QString("DejaVu Sans")});
    return platform::DrawnFont(standIns);
}

// The label's text is the symbol byte. It is drawn as it is in a symbol font;
// with "Wingdings" asked for but not installed, as its stand-in; in an
// ordinary font, as the Windows code page would show the byte.
class SymbolLabel : public QLabel {
public:
    using QLabel::QLabel;

    QString DisplayedText(QFont* drawFont) const {
        const QString caption = text();
        *drawFont = font();
        const QString matched = QFontInfo(font()).family();
        if (DrawsStandIns(font())) {
            *drawFont = FontInUse(font());
            QString shown;
            for (QChar c : caption) shown += WingdingsSubstitute(c.unicode());
            return shown;
        }
        if (QFontDatabase::writingSystems(matched).contains(QFontDatabase::Symbol)) return caption;
        QString shown;
        for (QChar c : caption) {
            const char16_t code = c.unicode();
            shown += (code >= 0x80 && code < 0xA0) ? DisplayText(std::string(1, static_cast<char>(code))) : QString(c);
        }
        return shown;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFont drawFont;
        const QString shown = DisplayedText(&drawFont);
        if (shown == text() && drawFont == font()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(drawFont);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

}  // namespace

QChar WingdingsSubstitute(int code) {
    if (code < kFirstCode || code >= kFirstCode + TFormVisualFeedbackWindow::kSymbolCount) return QChar(code);
    return QChar(kWingdings[code - kFirstCode]);
}

TFormVisualFeedbackWindow::TFormVisualFeedbackWindow(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormVisualFeedbackWindow");
    setWindowTitle("Visual Feedback Window");
    // Sizeable, with minimise and maximise as any ordinary window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    BuildLayout();
    connect(Font1, &QAction::triggered, this, [this] { Font1Click(); });
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(); });
}

void TFormVisualFeedbackWindow::BuildLayout() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    Settings1 = MainMenu->addMenu("&Settings");
    Settings1->setObjectName("Settings1");
    Font1 = Settings1->addAction("&Font...");
    Font1->setObjectName("Font1");
    N1 = Settings1->addSeparator();
    N1->setObjectName("N1");
    Close1 = Settings1->addAction("&Close");
    Close1->setObjectName("Close1");

    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    Panel->setFrameShape(QFrame::Box);
    Panel->setFrameShadow(QFrame::Plain);
    Panel->setLineWidth(1);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(white);
    Panel->setAutoFillBackground(true);

    LabelFeedbackString = new SymbolLabel("A", Panel);
    LabelFeedbackString->setObjectName("LabelFeedbackString");
    LabelFeedbackString->setAlignment(Qt::AlignCenter);
    QFont symbolFont("Wingdings");
    symbolFont.setPixelSize(400);
    LabelFeedbackString->setFont(symbolFont);
    // The symbol may be larger than the window; it is cut, never a reason to
    // grow the window.
    LabelFeedbackString->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    LabelNote1 = new QLabel(Panel);
    LabelNote1->setObjectName("LabelNote1");
    LabelNote1->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    LabelNote1->setWordWrap(true);
    QFont noteFont("MS Sans Serif");
    noteFont.setStyleHint(QFont::SansSerif);
    noteFont.setPointSize(8);
    LabelNote1->setFont(noteFont);
    QPalette red = LabelNote1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelNote1->setPalette(red);
    LabelNote1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    // Both labels fill the panel: the symbol centred, the note along the bottom.
    auto* inside = new QGridLayout(Panel);
    inside->setContentsMargins(4, 4, 4, 4);
    inside->addWidget(LabelFeedbackString, 0, 0);
    inside->addWidget(LabelNote1, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(Panel);

    // The client area below the menu is 550 x 500 at start.
    resize(550, 500 + MainMenu->sizeHint().height());
}

void TFormVisualFeedbackWindow::ShowSegmentSymbol(int index) {
    // -1 marks a segment from a session file that kept no index; any other
    // negative index can only come from a damaged file and is taken the same way.
    if (!isVisible() || index < 0) return;

    const bool overlapNote = FormMain->CheckBoxOverlap->isChecked() && FormMain->CheckBoxOverlap->isEnabled();
    const bool countNote = FormMain->SegmentTotal > kCombinations && FormMain->CSpinEditSegDuration->isEnabled();
    QString note;
    if (overlapNote || countNote) note += "Note: ";
    if (countNote)
        note += QString("Number of segments (%1) is greater than number of character/color combinations (%2). ")
                    .arg(FormMain->SegmentTotal)
                    .arg(kCombinations);
    if (overlapNote && countNote) note += "Also ";
    if (overlapNote) note += "\"Overlap\" should not be checked.";
    LabelNote1->setText(note);

    const QChar symbol(static_cast<char16_t>(index % kSymbolCount + kFirstCode));
    SetFeedbackString(QString(symbol), kSymbolColors[(index / kSymbolCount) % kColorCount]);
}

void TFormVisualFeedbackWindow::SetFeedbackString(const QString& text, const QColor& color) {
    LabelFeedbackString->setText(text);
    QPalette pal = LabelFeedbackString->palette();
    pal.setColor(QPalette::WindowText, color);
    LabelFeedbackString->setPalette(pal);
}

void TFormVisualFeedbackWindow::Font1Click() {
    // OK without a change keeps the font asked for, so that a missing symbol
    // font keeps its stand-ins rather than turning into letters.
    if (const std::optional<QFont> chosen = FontDialog.Choose(this, FontInUse(LabelFeedbackString->font())))
        LabelFeedbackString->setFont(*chosen);
}

void TFormVisualFeedbackWindow::Close1Click() { close(); }

void TFormVisualFeedbackWindow::FormClose() {
    // While the main window closes the check stays: it is saved as visible.
    if (FormMain && FormMain->FormAlive) FormMain->MenuExtrasVisualFeedbackWindow->setChecked(false);
}

void TFormVisualFeedbackWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}


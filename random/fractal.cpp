// The fractal equation dialog: its controls, the parameters and the bifurcation
// graph with its zoom by mouse clicks.

#include "random/fractal.h"

#include "app/wait_cursor.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "random/random_formulas.h"
#include "random/random_state.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

// Lets the user pick r and x for the logistic growth formula and draws the graph of its values
// over a range of r. Each of the two parameters lives as text in an edit; its slider follows that
// text, and the Random and Iterate buttons and a right-click on the graph write to the edit alone.
// Apply stores checked values through Parameters, while OK only checks them and accepts. Drawing
// reads its ranges from the edits around the graph and records them in the Drawn bounds once
// finished, and mouse clicks are converted by those bounds. Four zero bounds mean that there is no
// finished graph yet.
TFormFractal* FormFractal = nullptr;

namespace {

// One slider step. Sliders hold whole numbers, so a position counts millionths: 3500000 stands for
// 3.5, and the page step of 1000 moves the value by 0.001.
constexpr long double kMillionth = 0.000001L;

QString RealText(long double v) { return QString::fromStdString(RealLogText(v)); }

// The range is set before the position because a slider clamps its value to the range it has at
// that moment; with the default range of 0 to 99, a position of 3500000 would be cut to 99.
QSlider* MakeSlider(QWidget* parent, const char* name, int min, int max, int position, const char* hint) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(min, max);
    slider->setValue(position);
    slider->setPageStep(1000);
    slider->setToolTip(hint);
    return slider;
}

}  // namespace

// The fixed size equals the picture's, so a mouse position in the widget is also a pixel position
// and needs no scaling before it goes to the form.
TFractalImage::TFractalImage(TFormFractal* form) : QWidget(form), form_(form) {
    setObjectName("ImageFractal");
    setFixedSize(Image.width, Image.height);
    setCursor(Qt::CrossCursor);
}

// Copies the whole pixel array at each repaint, so a half-finished graph shows as far as it has
// been plotted. Pixels are stored row by row from the top.
void TFractalImage::paintEvent(QPaintEvent*) {
    QImage picture(Image.width, Image.height, QImage::Format_RGB32);
    for (int y = 0; y < Image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < Image.width; ++x) {
            const std::uint32_t c = Image.pixels[std::size_t(y) * std::size_t(Image.width) + std::size_t(x)];
            // Stored pixels keep red in the lowest byte, then green, then blue, while QRgb has
            // blue lowest. 0x0000FF is therefore pure red here, and copying the number unchanged
            // would show it as blue.
            line[x] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
    }
    QPainter(this).drawImage(0, 0, picture);
}

void TFractalImage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    form_->ImageFractalMouseDown(event->button(), p.x(), p.y());
}

// The order matters: BuildLayout creates the widgets that the connections need, and the sliders
// get their first positions before anything listens, so building the page writes nothing into the
// edits. FormCreate comes last because it fills edits and the picture.
TFormFractal::TFormFractal(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormFractal");
    setWindowTitle("Fractal formula");
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button named here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BuildLayout();

    connect(TrackBarGrowthConstant, &QSlider::valueChanged, this, [this] { TrackBarGrowthConstantChange(); });
    connect(TrackBarInitPopulation, &QSlider::valueChanged, this, [this] { TrackBarInitPopulationChange(); });
    connect(EditFracGrowthConstant, &QLineEdit::textChanged, this, [this] { EditFracGrowthConstantChange(); });
    connect(EditFracInitPopulation, &QLineEdit::textChanged, this, [this] { EditFracInitPopulationChange(); });
    connect(ButtonGrowthConstant, &QPushButton::clicked, this, [this] { ButtonGrowthConstantClick(); });
    connect(ButtonInitPopulation, &QPushButton::clicked, this, [this] { ButtonInitPopulationClick(); });
    connect(ButtonIterate, &QPushButton::clicked, this, [this] { ButtonIterateClick(); });
    connect(ButtonDraw, &QPushButton::clicked, this, [this] { ButtonDrawClick(); });
    connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonApply, &QPushButton::clicked, this, [this] { ButtonApplyClick(); });
    FormCreate();
}

// Creates all controls first and arranges them afterwards. Tab visits widgets in the order of
// their creation, so moving a creation line changes the keyboard path even when the layout stays
// the same.
void TFormFractal::BuildLayout() {
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    auto* page = new QWidget(PageControl);
    page->setObjectName("TabSheetVerhulst");
    PageControl->addTab(page, "Verhulst");

    auto* formula = new QLabel(QString::fromUtf8("Growth Equation    f(x) = r \u00B7 x \u00B7 (1 - x)"), page);
    formula->setObjectName("LabelFormula");
    auto* clickHint = new QLabel("Left-click: Graphics values, Right-click: Random source", page);
    clickHint->setObjectName("LabelClickHint");

    ImageFractal = new TFractalImage(this);
    // The constructor takes the form, which it needs for passing on clicks, and makes it the
    // parent. The widget is then moved to the tab page, where the page's layout places it.
    ImageFractal->setParent(page);

    EditFracGrowthConstant =
        platform::MakeEdit(page, "EditFracGrowthConstant", "\"r\" parameter (\"growth\" constant)");
    EditFracInitPopulation = platform::MakeEdit(page, "EditFracInitPopulation", "\"x\" parameter (\"population\")");
    TrackBarGrowthConstant =
        MakeSlider(page, "TrackBarGrowthConstant", 3500000, 4000000, 3500000, "Slide to select an \"r\" value");
    TrackBarInitPopulation = MakeSlider(page, "TrackBarInitPopulation", 0, 1000000, 1, "Slide to select an \"x\" value");
    ButtonGrowthConstant = platform::MakeButton(page, "ButtonGrowthConstant", "Random", "Set \"r\" to random value");
    ButtonInitPopulation = platform::MakeButton(page, "ButtonInitPopulation", "Random", "Set \"x\" to random value");
    ButtonIterate = platform::MakeButton(page, "ButtonIterate", "Iterate!", "Compute once");
    EditrMin = platform::MakeEdit(page, "EditrMin", "Minimum \"r\" parameter");
    EditrMax = platform::MakeEdit(page, "EditrMax", "Maximum \"r\" parameter");
    EditxMin = platform::MakeEdit(page, "EditxMin", "Minimum \"x\" parameter");
    EditxMax = platform::MakeEdit(page, "EditxMax", "Maximum \"x\" parameter");
    EditxStart = platform::MakeEdit(page, "EditxStart", "Initial \"x\" value");
    for (QLineEdit* e : {EditrMin, EditrMax, EditxMin, EditxMax, EditxStart}) e->setMaximumWidth(70);
    EditnIterations = platform::MakeSpinEdit(page, "EditnIterations", "Number of iterations", 1, 100000, 300, 10);
    EditnInvisible =
        platform::MakeSpinEdit(page, "EditnInvisible", "Number of \"invisible\" iterations", 0, 100000, 50, 10);
    EditnColors = platform::MakeSpinEdit(page, "EditnColors", "Number of colors", 1, 255, 4);
    CheckBoxR = new QCheckBox("R", page);
    CheckBoxR->setObjectName("CheckBoxR");
    CheckBoxR->setToolTip("Red");
    CheckBoxG = new QCheckBox("G", page);
    CheckBoxG->setObjectName("CheckBoxG");
    CheckBoxG->setToolTip("Green");
    CheckBoxG->setChecked(true);
    CheckBoxB = new QCheckBox("B", page);
    CheckBoxB->setObjectName("CheckBoxB");
    CheckBoxB->setToolTip("Blue");
    ButtonDraw = platform::MakeButton(page, "ButtonDraw", "Draw", "Draw the Feigenbaum graph");
    ButtonReset = platform::MakeButton(page, "ButtonReset", "Reset", "Reset graphics values to default");

    ButtonOK = platform::MakeButton(this, "ButtonOK", "&OK", "Accept values and close");
    ButtonOK->setDefault(true);
    ButtonCancel = platform::MakeButton(this, "ButtonCancel", "&Cancel", "Discard values and close");
    ButtonApply = platform::MakeButton(this, "ButtonApply", "&Apply", "Accept values, don't close");

    auto label = [page](const char* text) { return new QLabel(text, page); };

    // Parameters: r and x, each with its edit, slider and Random button.
    auto* params = new QGridLayout;
    params->addWidget(label("Growth"), 0, 0);
    params->addWidget(label("r"), 1, 0);
    params->addWidget(EditFracGrowthConstant, 0, 1);
    params->addWidget(ButtonGrowthConstant, 0, 2);
    params->addWidget(TrackBarGrowthConstant, 1, 1, 1, 2);
    params->addWidget(label("Popu-"), 2, 0);
    params->addWidget(label("lation"), 3, 0);
    params->addWidget(EditFracInitPopulation, 2, 1);
    params->addWidget(ButtonInitPopulation, 2, 2);
    params->addWidget(TrackBarInitPopulation, 3, 1, 1, 2);
    params->addWidget(ButtonIterate, 4, 1, 1, 2);

    // The graph with its ranges: x at the left, r below.
    auto* graph = new QGridLayout;
    graph->addWidget(EditxMax, 0, 0, Qt::AlignTop);
    graph->addWidget(label("x"), 1, 0, Qt::AlignCenter);
    graph->addWidget(EditxMin, 2, 0, Qt::AlignBottom);
    // The picture spans three rows and two columns, so the x limits stand level with its top and
    // bottom edges and the r limits under its left and right ends, matching the directions in
    // which the graph is drawn.
    graph->addWidget(ImageFractal, 0, 1, 3, 2);
    graph->addWidget(EditrMin, 3, 1, Qt::AlignLeft);
    graph->addWidget(EditrMax, 3, 2, Qt::AlignRight);
    auto* rLabel = label("r");
    rLabel->setAlignment(Qt::AlignCenter);
    graph->addWidget(rLabel, 4, 1, 1, 2);

    auto* settings = new QGridLayout;
    settings->addWidget(label("Xo:"), 0, 0);
    settings->addWidget(EditxStart, 0, 1);
    settings->addWidget(label("Iterations:"), 1, 0);
    settings->addWidget(EditnIterations, 1, 1);
    settings->addWidget(label("Invisible:"), 2, 0);
    settings->addWidget(EditnInvisible, 2, 1);
    settings->addWidget(label("# Colors:"), 3, 0);
    settings->addWidget(EditnColors, 3, 1);
    settings->addWidget(label("Colors:"), 4, 0);
    auto* channels = new QHBoxLayout;
    channels->addWidget(CheckBoxR);
    channels->addWidget(CheckBoxG);
    channels->addWidget(CheckBoxB);
    settings->addLayout(channels, 4, 1);
    settings->addWidget(ButtonDraw, 5, 0, 1, 2);
    settings->addWidget(ButtonReset, 6, 0, 1, 2);
    // The empty row 7 takes all spare height, which keeps the settings together at the top beside
    // the taller graph.
    settings->setRowStretch(7, 1);

    auto* middle = new QHBoxLayout;
    middle->addLayout(graph);
    middle->addLayout(settings);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(formula);
    pageLayout->addLayout(params);
    pageLayout->addWidget(clickHint);
    pageLayout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormFractal::FormCreate() {
    ResetGraphicsValues();
    std::fill(ImageFractal->Image.pixels.begin(), ImageFractal->Image.pixels.end(), 0u);
    DrawnRMin = DrawnRMax = DrawnXMin = DrawnXMax = 0;
}

// Runs at every showing and reloads both edits from Parameters, so text left from an earlier
// showing is replaced. Setting the text also moves the sliders through textChanged. Without
// Parameters the edits and the dialog's place are left alone.
void TFormFractal::FormShow() {
    if (Parameters) {
        CentreOnOwner();
        EditFracGrowthConstant->setText(RealText(Parameters->FractalGrowthConstant));
        EditFracInitPopulation->setText(RealText(Parameters->FractalPopulation));
    }
}

// Draws the first graph without a press of Draw. The flag is tested again here because several
// showings may have queued this call before the first one ran.
void TFormFractal::FormActivate() {
    if (GraphDrawnOnce) return;
    DrawFeigenbaumGraph();
    // Only a draw that completed counts; a refused one is tried again next time.
    if (DrawnRMin != 0 || DrawnRMax != 0 || DrawnXMin != 0 || DrawnXMax != 0) GraphDrawnOnce = true;
}

void TFormFractal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    // Drawn once the dialog is on the screen, so it builds up before the eyes.
    if (!GraphDrawnOnce) QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

// Carries a slider move into the edit. While syncing_ is set the move came from the edit itself,
// and answering it would overwrite the text being typed.
void TFormFractal::SliderToEdit(const QSlider* slider, QLineEdit* edit) {
    if (syncing_) return;
    edit->setText(RealText(slider->value() * kMillionth));
}

// Runs at every change of the text, so half-typed input such as a lone minus sign is passed over
// silently and the slider stays. A value outside the slider's range stops it at the nearer end: 5
// typed for r puts the slider at 4000000, while the edit still says 5.
void TFormFractal::EditToSlider(const QLineEdit* edit, QSlider* slider) {
    long double v = 0;
    if (!ParseReal(edit->text().toStdString(), v) || !std::isfinite(v)) return;
    const long double scaled = std::round(v / kMillionth);
    // Checked before the cast, since converting a number too large for int is undefined. Dividing
    // by a millionth can also overflow to infinity, which this test refuses too.
    if (!(std::fabs(scaled) <= INT_MAX)) return;
    // The edit keeps the text typed; only the slider follows.
    syncing_ = true;
    slider->setValue(int(scaled));
    syncing_ = false;
}

void TFormFractal::TrackBarGrowthConstantChange() { SliderToEdit(TrackBarGrowthConstant, EditFracGrowthConstant); }
void TFormFractal::TrackBarInitPopulationChange() { SliderToEdit(TrackBarInitPopulation, EditFracInitPopulation); }
void TFormFractal::EditFracGrowthConstantChange() { EditToSlider(EditFracGrowthConstant, TrackBarGrowthConstant); }
void TFormFractal::EditFracInitPopulationChange() { EditToSlider(EditFracInitPopulation, TrackBarInitPopulation); }

// Only the edit is written; the slider follows through textChanged. The span counts both ends: for
// r it is 4000000 + 1 - 3500000 = 500001, so a remainder of 500000 gives exactly 4.0. It is worked
// out in 64 bits so that adding 1 cannot overflow.
void TFormFractal::RandomPosition(QSlider* slider, QLineEdit* edit) {
    const std::int64_t span = std::int64_t(slider->maximum()) + 1 - slider->minimum();
    const std::int64_t position = span == 0 ? slider->minimum() : slider->minimum() + ProgramRandomValue() % span;
    edit->setText(RealText(position * kMillionth));
}

void TFormFractal::ButtonGrowthConstantClick() { RandomPosition(TrackBarGrowthConstant, EditFracGrowthConstant); }
void TFormFractal::ButtonInitPopulationClick() { RandomPosition(TrackBarInitPopulation, EditFracInitPopulation); }

// For input the user has asked to be used: text that is no number brings a message and false.
// Infinity and NaN are not looked for here, so a caller that needs a finite number tests for it
// itself.
bool TFormFractal::ReadReal(const QLineEdit* edit, long double& value) {
    if (ParseReal(edit->text().toStdString(), value)) return true;
    platform::ErrorBox(this, QString("'%1' is not a valid floating point value.").arg(edit->text()));
    return false;
}

// Accepts only finite values whose count of millionths fits an int. 5000 is refused, as it makes
// 5000000000 steps against a limit of 2147483647. Text that is no number gives false without a
// message even when report is set, and value changes only on success.
bool TFormFractal::ParameterValue(const QLineEdit* edit, long double& value, bool report) {
    long double v = 0;
    if (!ParseReal(edit->text().toStdString(), v)) return false;
    if (!std::isfinite(v) || !(std::fabs(v) / kMillionth <= INT_MAX)) {
        if (report)
            platform::ErrorBox(this, QString("'%1' cannot be used: the value must be a finite number "
                                             "between -2147.483647 and 2147.483647.")
                                         .arg(edit->text()));
        return false;
    }
    value = v;
    return true;
}

// The result replaces x, so repeated presses walk along the sequence: with r = 3.5 and x = 0.5 the
// formula gives 0.875, then 0.3828125. Each step starts again from the text in the edit.
void TFormFractal::ButtonIterateClick() {
    long double r = 0, x = 0;
    if (!ReadReal(EditFracGrowthConstant, r) || !ReadReal(EditFracInitPopulation, x)) return;
    EditFracInitPopulation->setText(RealText(LogisticStep(r, x)));
}

void TFormFractal::ButtonDrawClick() { DrawFeigenbaumGraph(); }

void TFormFractal::ButtonResetClick() { ResetGraphicsValues(); }

void TFormFractal::ButtonOKClick() {
    // A value that is no number is left to the caller, which keeps the old
    // one; a value the source cannot use keeps the dialog open.
    long double v = 0;
    for (const QLineEdit* edit : {EditFracGrowthConstant, EditFracInitPopulation}) {
        if (ParseReal(edit->text().toStdString(), v) && !ParameterValue(edit, v, true)) return;
    }
    accept();
}

void TFormFractal::ButtonApplyClick() {
    if (!Parameters) return;
    long double v = 0;
    // The two values are stored independently: a refused r keeps its old value in Parameters, and
    // x is still checked and stored.
    if (ParameterValue(EditFracGrowthConstant, v, true)) Parameters->FractalGrowthConstant = v;
    if (ParameterValue(EditFracInitPopulation, v, true)) Parameters->FractalPopulation = v;
}

// Restores the ranges and the start value only. The iteration counts, the colors and the picture
// stay, and the new ranges show in the graph at the next drawing.
void TFormFractal::ResetGraphicsValues() {
    EditrMin->setText("3.5");
    EditrMax->setText("4.0");
    EditxMin->setText("0.0");
    EditxMax->setText("1.0");
    EditxStart->setText("0.5");
}

void TFormFractal::DrawFeigenbaumGraph() {
    // Messages handled during a drawing can lead back here, not only through the Draw button but
    // also through a queued FormActivate, which the disabled button would not stop.
    if (drawing_) return;
    FractalGraphParams p;
    // Every input is read before the picture is cleared, so a refused one
    // leaves the last graph and its bounds.
    for (auto [edit, value] : {std::pair{EditrMin, &p.rMin}, std::pair{EditrMax, &p.rMax},
                               std::pair{EditxMin, &p.xMin}, std::pair{EditxMax, &p.xMax},
                               std::pair{EditxStart, &p.x0}}) {
        if (!ReadReal(edit, *value)) return;
        if (!std::isfinite(*value)) {
            platform::ErrorBox(this, QString("'%1' is not a finite number.").arg(edit->text()));
            return;
        }
    }
    p.iterations = EditnIterations->Value();
    p.invisible = EditnInvisible->Value();
    p.colors = EditnColors->Value();
    p.red = CheckBoxR->isChecked();
    p.green = CheckBoxG->isChecked();
    p.blue = CheckBoxB->isChecked();
    if (p.colors < 1) {
        platform::ErrorBox(this, "The number of colors must be at least 1.");
        return;
    }
    // This also guarantees that a finished graph never has four zero bounds, since its two x
    // limits differ. FormActivate and ImageFractalMouseDown rely on that to tell whether a graph
    // exists.
    if (p.xMin == p.xMax) {
        platform::ErrorBox(this, "The minimum and the maximum \"x\" parameter must differ.");
        return;
    }

    FractalImage& image = ImageFractal->Image;
    std::fill(image.pixels.begin(), image.pixels.end(), 0u);
    // The columns pump messages: Draw must not start a second drawing inside.
    drawing_ = true;
    ButtonDraw->setEnabled(false);
    {
        CWaitCursor wait;
        // p was filled completely beforehand, so edits changed while messages are handled do not
        // affect the columns still to come. The update only requests a repaint; the painting
        // happens during message handling, after the column has been plotted.
        for (int c = 0; c < image.width; ++c) {
            ImageFractal->update();
            PlotFractalColumn(image, p, c);
            platform::ProcessMessages();
        }
    }
    ImageFractal->update();
    ButtonDraw->setEnabled(true);
    drawing_ = false;
    // Recorded only after the last column, so the bounds describe a completed graph. They are kept
    // apart from the edits, which the user may change without drawing again.
    DrawnRMin = p.rMin;
    DrawnRMax = p.rMax;
    DrawnXMin = p.xMin;
    DrawnXMax = p.xMax;
}

// A right-click takes the point's r and x as the random source's parameters; a left-click narrows
// the ranges in the edits for the next drawing and does not redraw by itself.
void TFormFractal::ImageFractalMouseDown(Qt::MouseButton button, int X, int Y) {
    if (DrawnRMin == 0 && DrawnRMax == 0 && DrawnXMin == 0 && DrawnXMax == 0) return;
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    long double rMin = 0, rMax = 0, xMin = 0, xMax = 0;
    if (!ReadReal(EditrMin, rMin) || !ReadReal(EditrMax, rMax) || !ReadReal(EditxMin, xMin) ||
        !ReadReal(EditxMax, xMax))
        return;
    const int W = ImageFractal->Image.width;
    const int H = ImageFractal->Image.height;
    // Converted by the bounds of the graph on the screen, not by the edits. For a graph from 3.5
    // to 4.0, a click in the middle column gives r = 3.75. Rows count downwards, hence H - Y: the
    // top row gives the largest x.
    const long double r = (DrawnRMax - DrawnRMin) * X / W + DrawnRMin;
    const long double x = (DrawnXMax - DrawnXMin) * (H - Y) / H + DrawnXMin;
    if (button == Qt::RightButton) {
        EditFracGrowthConstant->setText(RealText(r));
        EditFracInitPopulation->setText(RealText(x));
        return;
    }
    // Makes the last two clicks the new range. The flag says that the latest click lies in lo
    // instead of hi. From 3.5 to 4.0, a click at 3.6 gives 3.6 to 4.0 with the flag set; a second
    // at 3.8 first copies 3.6 into hi, then yields 3.6 to 3.8 and leaves the flag clear.
    const auto corner = [](long double& lo, long double& hi, long double v, bool& swapped) {
        if (swapped) {
            swapped = false;
            hi = lo;
        }
        lo = hi;
        hi = v;
        if (hi < lo) {
            std::swap(lo, hi);
            swapped = true;
        }
    };
    corner(rMin, rMax, r, ZoomRSwapped);
    corner(xMin, xMax, x, ZoomXSwapped);
    // Two clicks at the same value would give an empty range, so those edits keep their old
    // limits. The r and x ranges are judged separately, and one may change without the other.
    if (rMin != rMax) {
        EditrMin->setText(RealText(rMin));
        EditrMax->setText(RealText(rMax));
    }
    if (xMin != xMax) {
        EditxMin->setText(RealText(xMin));
        EditxMax->setText(RealText(xMax));
    }
}

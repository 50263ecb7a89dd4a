// The About box: its drawn picture, its labels and the click that closes it.

#include "app/about.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

TFormAbout* FormAbout = nullptr;

namespace {

constexpr int kWidth = 196;
constexpr int kHeight = 308;

// Night blue fading to black, crossed by a faint trace of a voice in noise.
QPixmap DrawPicture() {
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(18, 24, 64));
    sky.setColorAt(0.65, QColor(6, 8, 24));
    sky.setColorAt(1.0, Qt::black);
    p.fillRect(pixmap.rect(), sky);
    QPainterPath trace;
    const double mid = kHeight * 0.62;
    trace.moveTo(0, mid);
    for (int x = 1; x <= kWidth; ++x) {
        const double envelope = std::exp(-std::pow((x - kWidth / 2.0) / 40.0, 2));
        const double y = mid - 28 * envelope * std::sin(x * 0.45) - 3 * std::sin(x * 2.3) * (1 - envelope);
        trace.lineTo(x, y);
    }
    p.setPen(QPen(QColor(64, 200, 120, 150), 1.5));
    p.drawPath(trace);
    return pixmap;
}

QLabel* WhiteLabel(QWidget* parent, const char* name, const char* text, int pixelHeight) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPixelSize(pixelHeight);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* owner) : platform::Form(owner) {
    setObjectName("FormAbout");
    setWindowTitle("About Tromvale");
    // The small caption of a tool window, with only the close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    // Back to front: the picture first, the labels over it in the same cell.
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(DrawPicture());
    Image1->setScaledContents(true);
    Label1 = WhiteLabel(this, "Label1", "Trom", 64);
    Label2 = WhiteLabel(this, "Label2", "vale", 37);
    LabelVersion = WhiteLabel(this, "LabelVersion", "Version", 16);
    Label4 = WhiteLabel(this, "Label4", "Freeware", 16);

    auto* words = new QVBoxLayout();
    words->setContentsMargins(10, 24, 10, 10);
    words->setSpacing(0);
    words->addWidget(Label1, 0, Qt::AlignHCenter);
    words->addWidget(Label2, 0, Qt::AlignHCenter);
    words->addSpacing(10);
    words->addWidget(LabelVersion, 0, Qt::AlignHCenter);
    words->addStretch(1);
    words->addWidget(Label4, 0, Qt::AlignLeft);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1, 0, 0);
    layout->addLayout(words, 0, 0);
    setFixedSize(kWidth, kHeight);

    // The labels are transparent to the eye, not to the mouse: each one
    // closes the box as the picture does.
    for (QLabel* control : {Image1, Label1, Label2, LabelVersion, Label4}) control->installEventFilter(this);
}

void TFormAbout::showEvent(QShowEvent* event) {
    platform::Form::showEvent(event);
    FormShow();
}

void TFormAbout::FormShow() {
    CentreOnOwner();
}

void TFormAbout::Image1Click() { close(); }

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    // A click is a press and a release of the left button over the control.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* control = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && control && control->rect().contains(mouse->position().toPoint())) {
            Image1Click();
            return true;
        }
    }
    return platform::Form::eventFilter(watched, event);
}

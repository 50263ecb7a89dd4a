// The spin edit, level bar, radio group and compact button, and the colour rule of fields.

#include "platform/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

// --- TCSpinEdit ---

TCSpinEdit::TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
    // Text left unfinished (empty, out of range) becomes the nearest valid value
    // when editing ends, through fixup, instead of silently snapping back.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // SetText relies on this: with tracking off, valueChanged would wait until editing ends
    // instead of following each change of the text.
    setKeyboardTracking(true);
    // The line edit is a child widget and gets the mouse events itself, so clicks into the text
    // are seen only through this filter.
    lineEdit()->installEventFilter(this);
}

void TCSpinEdit::SetText(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        setValue(minimum());
        return;
    }
    // Goes through the editor as typing does, so that valueChanged fires for
    // the new text exactly once.
    lineEdit()->setText(text);
    // Qt does not take a number outside the range while typing; the class
    // library takes it and clamps when the value is set. (A handler may
    // already have set another value in reply to the new text: keep that.)
    if (n < minimum() || n > maximum()) setValue(std::clamp(n, minimum(), maximum()));
}

bool TCSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release goes to the widget that took the press, even when the pointer has left it.
        // The rectangle test drops such releases.
        if (mouse->button() == Qt::LeftButton && lineEdit()->rect().contains(mouse->position().toPoint()))
            emit Clicked();
    }
    // The event is passed on, so the field still handles the click itself.
    return QSpinBox::eventFilter(watched, event);
}

// QSpinBox calls this for text it cannot accept when editing ends. With a range of 5..60, an empty
// text becomes "5" and "72" becomes "60".
void TCSpinEdit::fixup(QString& input) const {
    bool ok = false;
    const int n = input.trimmed().toInt(&ok);
    input = textFromValue(ok ? std::clamp(n, minimum(), maximum()) : minimum());
}

// --- TCGauge ---

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {}

void TCGauge::SetKind(Kind kind) {
    if (kind_ == kind) return;
    kind_ = kind;
    // sizeHint depends on the kind, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// A minimum above the maximum pulls the maximum up with it. This must come before the clamp,
// because std::clamp needs its low bound not above its high one. From 0..100 with progress 30, a
// minimum of 120 gives the range 120..120 and progress 120.
void TCGauge::SetMinValue(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    progress_ = std::clamp(progress_, min_, max_);
    update();
}

// The mirror case: a maximum below the minimum pulls the minimum down. Going from 0..100 to
// 200..300, setting the minimum first passes through 200..200, while setting the maximum first
// passes through 0..300.
void TCGauge::SetMaxValue(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    progress_ = std::clamp(progress_, min_, max_);
    update();
}

void TCGauge::SetProgress(int v) {
    v = std::clamp(v, min_, max_);
    if (v == progress_) return;
    progress_ = v;
    update();
}

int TCGauge::PercentDone() const {
    // An empty range counts as 0 percent, which also keeps the division below from dividing by
    // zero.
    if (max_ == min_) return 0;
    // The product is formed in long long because progress times 100 can exceed an int. The
    // division drops the fraction: 2 of 0..3 gives 200 / 3 = 66.
    return static_cast<int>((static_cast<long long>(progress_ - min_) * 100) / (max_ - min_));
}

void TCGauge::SetForeColor(const QColor& c) {
    fore_ = c;
    update();
}

void TCGauge::SetBackColor(const QColor& c) {
    back_ = c;
    update();
}

void TCGauge::SetShowText(bool on) {
    showText_ = on;
    update();
}

void TCGauge::SetBorder(bool on) {
    border_ = on;
    update();
}

QSize TCGauge::sizeHint() const { return kind_ == gkVerticalBar ? QSize(16, 100) : QSize(100, 16); }

void TCGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect area = rect();
    if (border_) {
        p.setPen(palette().color(QPalette::WindowText));
        // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // hence the -1. The area then shrinks by the line, so that the fills leave the border
        // standing.
        p.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    p.fillRect(area, back_);
    if (max_ > min_) {
        const long long span = max_ - min_;
        const long long done = progress_ - min_;
        QRect bar = area;
        if (kind_ == gkVerticalBar) {
            const int h = static_cast<int>(done * area.height() / span);
            // QRect's bottom() is the last row inside, so + 1 makes the bar exactly h rows high.
            // At 16 x 100 with a border the area covers rows 1..98; a quarter done gives h = 24
            // and rows 75..98. With h = 0 the rectangle is empty and nothing is drawn.
            bar.setTop(area.bottom() + 1 - h);
        } else {
            bar.setWidth(static_cast<int>(done * area.width() / span));
        }
        p.fillRect(bar, fore_);
    }
    if (showText_) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(area, Qt::AlignCenter, QString::number(PercentDone()) + "%");
    }
}

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, &TRadioGroup::ButtonToggled);
    layout_ = new QVBoxLayout(this);
    // This stretch stays the last entry of the layout and keeps the rows at the top. SetItems
    // inserts each row just before it.
    layout_->addStretch(1);
}

void TRadioGroup::SetItems(const QStringList& items) {
    const int old = index_;
    for (QRadioButton* button : buttons_) delete button;
    for (QLabel* tail : tails_) delete tail;
    for (QHBoxLayout* row : rows_) delete row;
    buttons_.clear();
    tails_.clear();
    rows_.clear();
    // The old choice goes with the old buttons. The signal waits until the new rows stand, so a
    // handler that reads the group finds the new items.
    index_ = -1;

    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* row = new QHBoxLayout();
        auto* button = new QRadioButton(items_[i], this);
        // The button's id is its item index, which lets ButtonToggled use the id as the index
        // directly.
        group_->addButton(button, i);
        row->addWidget(button);
        row->addStretch(1);
        layout_->insertLayout(layout_->count() - 1, row);
        rows_ << row;
        buttons_ << button;
        // The null entry keeps tails_ in step with items_, buttons_ and rows_, so one index serves
        // all four lists. SetItemWidget may replace it with a label.
        tails_ << nullptr;
    }
    if (old != -1) emit ItemIndexChanged(-1);
}

QRadioButton* TRadioGroup::Button(int index) const {
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

QLabel* TRadioGroup::ItemTail(int index) const {
    return index >= 0 && index < tails_.size() ? tails_[index] : nullptr;
}

void TRadioGroup::SetItemIndex(int index) {
    // With three items, 7 becomes 2 and -4 becomes -1. With no items both bounds are -1, so
    // nothing can be chosen.
    index = std::clamp(index, -1, Count() - 1);
    if (index == index_) return;
    if (index == -1) {
        // An exclusive group cannot uncheck its last button.
        group_->setExclusive(false);
        buttons_[index_]->setChecked(false);
        group_->setExclusive(true);
        // ButtonToggled ignores a button going off, so the index and the signal are handled here.
        index_ = -1;
        emit ItemIndexChanged(-1);
        return;
    }
    buttons_[index]->setChecked(true);  // ButtonToggled stores and emits
}

void TRadioGroup::ButtonToggled(int id, bool checked) {
    // Changing the choice toggles two buttons, the old one off and the new one on. Only the one
    // going on counts, so a change is reported once.
    if (!checked || id == index_) return;
    index_ = id;
    emit ItemIndexChanged(id);
}

void TRadioGroup::SetItemWidget(int index, QWidget* widget) {
    if (index < 0 || index >= Count()) return;
    // The split starts from the stored caption, not the button's text, and items_ keeps the full
    // caption. "for   s" gives the head "for" and the tail "s"; a caption without two blanks in a
    // row stays whole and gets no tail label.
    const QString caption = items_[index];
    static const QRegularExpression blanks(" {2,}");
    const QRegularExpressionMatch match = blanks.match(caption);
    QString head = caption, tail;
    if (match.hasMatch()) {
        head = caption.left(match.capturedStart()).trimmed();
        tail = caption.mid(match.capturedEnd()).trimmed();
    }
    buttons_[index]->setText(head);
    QHBoxLayout* row = rows_[index];
    widget->setParent(this);
    // The row holds the button at 0 and a stretch at its end. The control goes in at 1 and the
    // tail at 2, both ahead of the stretch.
    row->insertWidget(1, widget);
    if (!tail.isEmpty()) {
        auto* label = new QLabel(tail, this);
        label->installEventFilter(this);
        row->insertWidget(2, label);
        tails_[index] = label;
    }
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The cast pointer is only compared with the list, never followed, so it does not matter
        // if the watched object is no label. The position found is the item index.
        const int i = tails_.indexOf(static_cast<QLabel*>(watched));
        if (i >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
            SetItemIndex(i);
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

// --- CompactButton ---

CompactButton::CompactButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QSize CompactButton::sizeHint() const {
    const QSize full = QPushButton::sizeHint();
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics fm = fontMetrics();
    const int margins = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) +
                        2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // A little air on both sides, and never narrower than it is high.
    const int w = fm.horizontalAdvance(StripMnemonic(text())) + margins + fm.horizontalAdvance(QLatin1Char(' ')) * 2;
    // The width lies between the button's height and the style's own width. With a full hint of 80
    // x 24, w = 20 gives 24, w = 50 gives 50 and w = 95 gives 80.
    return QSize(std::min(full.width(), std::max(w, full.height())), full.height());
}

// Without this a layout could use a different lower limit from the style; here the minimum is the
// compact size itself.
QSize CompactButton::minimumSizeHint() const { return sizeHint(); }

void MakeEditableCombo(QComboBox* combo) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // This has to follow setEditable, which creates the line edit together with its default
    // completer.
    combo->setCompleter(nullptr);
}

// A single '&' is dropped, also at the end of the text, and a pair yields one. The pair is
// consumed as a whole, so "&&&Open" becomes "&Open".
QString StripMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            out += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

// --- colour rule ---

void SetControlColor(QWidget* control, bool editable) {
    const QPalette app = QApplication::palette();
    const QColor colour = editable ? app.color(QPalette::Active, QPalette::Base)
                                   : app.color(QPalette::Active, QPalette::Button);
    QPalette pal = control->palette();
    // All three groups get the same colour, so the look does not change when the window loses
    // focus or the control is disabled. The other roles keep the control's own colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, colour);
    control->setPalette(pal);
    control->setProperty("tvColor", editable ? "clWindow" : "clBtnFace");
}

// A control that never went through SetControlColor has no such property and gives an empty
// string.
QString ControlColor(const QWidget* control) { return control->property("tvColor").toString(); }

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                        bool checked) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    // The state is set before the caller has the box, so no handler of the caller sees this first
    // change.
    box->setChecked(checked);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& hint, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setReadOnly(readOnly);
    return edit;
}

TCSpinEdit* MakeSpinEdit(QWidget* parent, const QString& name, const QString& hint, int min, int max, int value,
                         int step) {
    auto* edit = new TCSpinEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    // The range comes before the value because setValue clamps. QSpinBox starts with 0..99, so a
    // value of 150 meant for 0..200 would otherwise end up as 99.
    edit->setRange(min, max);
    edit->setSingleStep(step);
    edit->SetValue(value);
    return edit;
}

namespace {
QPushButton* NameButton(QPushButton* button, const QString& name, const QString& hint) {
    button->setObjectName(name);
    button->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would then take Enter.
    button->setAutoDefault(false);
    return button;
}
}  // namespace

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    return NameButton(new QPushButton(caption, parent), name, hint);
}

QPushButton* MakeCompactButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    return NameButton(new CompactButton(caption, parent), name, hint);
}

}  // namespace platform

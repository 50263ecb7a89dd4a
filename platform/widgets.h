#pragma once
// The small widgets the windows are built from (a spin edit, a level bar,
// a radio group, a compact button), plus the colour rule of editable fields.
// Nothing here knows about EVPs.

#include <QButtonGroup>
#include <QColor>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace platform {

// A numeric spin edit. A value set by code is clamped into the range (QSpinBox
// does that); a text that is no number counts as the minimum. valueChanged is
// emitted only when the value really changes, whether by the arrows, by typing
// or by code.
class TCSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TCSpinEdit(QWidget* parent = nullptr);

    int Value() const { return value(); }
    void SetValue(int v) { setValue(v); }

    // Replaces the whole text as one edit by the user would, e.g. "80" -> "81"
    // when the last digit is overwritten: the value follows at once.
    void SetText(const QString& text);

signals:
    // A left click into the text field (not on the arrows).
    void Clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void fixup(QString& input) const override;
};

// A level bar: the part from MinValue to Progress in ForeColor, the rest in
// BackColor, growing from the left or from the bottom.
class TCGauge : public QWidget {
    Q_OBJECT
public:
    enum Kind { gkHorizontalBar, gkVerticalBar };

    explicit TCGauge(QWidget* parent = nullptr);

    Kind GaugeKind() const { return kind_; }
    void SetKind(Kind kind);
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    int Progress() const { return progress_; }
    // Clamped into MinValue..MaxValue.
    void SetProgress(int v);
    // 0..100 of the range that Progress covers.
    int PercentDone() const;
    QColor ForeColor() const { return fore_; }
    QColor BackColor() const { return back_; }
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);
    bool ShowText() const { return showText_; }
    void SetShowText(bool on);
    bool Border() const { return border_; }
    void SetBorder(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_ = gkHorizontalBar;
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    QColor fore_ = Qt::black;
    QColor back_ = Qt::white;
    bool showText_ = true;
    bool border_ = true;
};

// A titled group of radio buttons with one index: -1 (none chosen) .. last.
// ItemIndexChanged is emitted whenever the index changes, by the user or by code.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& title, QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    QStringList Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    QRadioButton* Button(int index) const;

    int ItemIndex() const { return index_; }
    // Clamped into -1 .. Count() - 1.
    void SetItemIndex(int index);

    // Puts a control into an item's row where its caption has a run of blanks
    // ("for               s"): the text before the blanks stays on the radio
    // button, the control follows, then the text after the blanks. A click on
    // that trailing text chooses the item, as a click on the caption would.
    void SetItemWidget(int index, QWidget* widget);
    QLabel* ItemTail(int index) const;

signals:
    void ItemIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonToggled(int id, bool checked);

    QStringList items_;
    QList<QRadioButton*> buttons_;
    QList<QLabel*> tails_;
    QList<QHBoxLayout*> rows_;
    QVBoxLayout* layout_ = nullptr;
    QButtonGroup* group_ = nullptr;
    int index_ = -1;
};

// A push button as wide as its caption needs. Qt styles give a text button at
// least 80 pixels, which would make a row of short captions ("&-", "E&dit")
// far wider than the window.
class CompactButton : public QPushButton {
    Q_OBJECT
public:
    explicit CompactButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// An editable combo box: any text may be typed and typed text does not join
// the list. It completes nothing, so Enter in it always presses the dialog's
// default button and leaves the text as it stands (Qt's inline completion
// would take Enter over a selected text for itself, completing what stands
// before the selection).
void MakeEditableCombo(QComboBox* combo);

// Named controls as the windows build them: the object name is the one tests
// and the settings file find the control by; hint is its tool tip.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy = nullptr);
QCheckBox* MakeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {},
                        bool checked = false);
QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& hint, bool readOnly = false);
TCSpinEdit* MakeSpinEdit(QWidget* parent, const QString& name, const QString& hint, int min, int max, int value,
                         int step = 1);
// Buttons that Enter does not press: only a dialog's OK is a default button.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint);
QPushButton* MakeCompactButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint);

// The caption as it is drawn: "&Open" -> "Open", "&&" -> "&".
QString StripMnemonic(const QString& caption);

// The enabled look of a spin edit or edit: the window colour while it can be
// edited, the button face colour otherwise. The name of the colour set is kept
// in the property "tvColor" ("clWindow" or "clBtnFace").
void SetControlColor(QWidget* control, bool editable);
QString ControlColor(const QWidget* control);

}  // namespace platform

using platform::TCGauge;
using platform::TCSpinEdit;
using platform::TRadioGroup;

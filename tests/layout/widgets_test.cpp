/*
 * Drives the custom Qt controls and caption helpers through their public calls, and checks the
 * value, the text, the emitted signals and, for the gauge, the painted pixels. Each test builds
 * its own widgets, so nothing carries over between tests, though some case tables run in sequence
 * on one widget. Signals arrive by direct connection within the call that causes them, so results
 * can be read on the next line without running an event loop. Qt needs a QApplication to exist
 * before a widget is built.
 */
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

namespace {

// Sends press and release straight to the widget at its centre. sendEvent delivers synchronously
// and bypasses hit testing, so the caller picks the exact child that gets the click. The buttons
// argument is the state after the event, hence NoButton on release.
void LeftClick(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// The snapping a change handler does in the program: one step up from 80
// lands on 85. Used to show that a value set inside valueChanged sticks.
int SnapUp(int previous, int value) { return value == previous + 1 ? (previous / 5 + 1) * 5 : value; }

// Records the int argument of every emission.
template <typename Object, typename Signal>
std::vector<int>* Record(Object* object, Signal signal) {
    // The list lives as long as the observed object: the pointer returned must not be read after
    // that object is gone, and callers must not delete it.
    auto* seen = new std::vector<int>();
    QObject::connect(object, signal, object, [seen](int v) { seen->push_back(v); });
    // No context object is passed, so the deletion runs from the object's own destroyed signal,
    // when it can emit no further values.
    QObject::connect(object, &QObject::destroyed, [seen] { delete seen; });
    return seen;
}

}  // namespace

// Both ends of the range belong to it: 10000 stays while 10001 becomes 10000. The text is checked
// too, since it must show the clamped number and not the one passed in.
TEST(SpinEdit, ValueSetByCodeIsClampedIntoTheRange) {
    struct Case { int set, expected; };
    for (const Case c : std::vector<Case>{{0, 1}, {-7, 1}, {1, 1}, {5000, 5000}, {10000, 10000}, {10001, 10000}}) {
        TCSpinEdit edit;
        edit.setRange(1, 10000);
        edit.SetValue(c.set);
        EXPECT_EQ(edit.Value(), c.expected) << c.set;
        EXPECT_EQ(edit.text(), QString::number(c.expected)) << c.set;
    }
}

// The minimum of 100 and the earlier value of 500 tell the outcomes apart: bad text neither keeps
// the old value nor falls to 0. "1x" shows that a leading digit is not enough; the whole text must
// be a number.
TEST(SpinEdit, TextThatIsNoNumberGivesTheMinimum) {
    for (const QString& text : {QString("abc"), QString(""), QString("1x")}) {
        TCSpinEdit edit;
        edit.setRange(100, 1000);
        edit.SetValue(500);
        edit.SetText(text);
        EXPECT_EQ(edit.Value(), 100) << text.toStdString();
        EXPECT_EQ(edit.text(), "100") << text.toStdString();
    }
}

TEST(SpinEdit, UnfinishedTypingBecomesANumberWhenEditingEnds) {
    struct Case { QString typed; int expected; };
    for (const Case& c : std::vector<Case>{{"", 1}, {"0", 1}}) {
        TCSpinEdit edit;
        edit.setRange(1, 999);
        edit.SetValue(15);
        // Writing into the inner line edit imitates typing and goes around SetText. The field may
        // then hold an empty or too small text until interpretText settles it, here to the minimum
        // of 1 and not back to 15.
        edit.findChild<QLineEdit*>()->setText(c.typed);
        edit.interpretText();
        EXPECT_EQ(edit.Value(), c.expected) << c.typed.toStdString();
    }
}

// SetText("81") emits 81; the handler computes (80 / 5 + 1) * 5 = 85 and sets it, which emits 85
// from inside the first emission. SetText must not write its own 81 back after the handler
// returns, or the last two checks fail.
TEST(SpinEdit, OneTextChangeFiresOnceAndAValueSetInTheHandlerSticks) {
    TCSpinEdit edit;
    edit.setRange(1, 10000);
    edit.SetValue(80);
    std::vector<int> seen;
    int previous = 80;
    bool busy = false;
    QObject::connect(&edit, &QSpinBox::valueChanged, [&](int v) {
        seen.push_back(v);
        // The nested emission is recorded above but not snapped again, because previous is still
        // 80 at that moment.
        if (busy) return;
        busy = true;
        edit.SetValue(SnapUp(previous, v));
        previous = edit.Value();
        busy = false;
    });
    edit.SetText("81");
    EXPECT_EQ(seen, (std::vector<int>{81, 85}));
    EXPECT_EQ(edit.Value(), 85);
    EXPECT_EQ(edit.text(), "85");
}

TEST(SpinEdit, TypingDigitByDigitPassesEveryValueOnce) {
    TCSpinEdit edit;
    edit.setRange(1, 10000);
    edit.SetValue(80);
    // Recording starts after the value 80 is set, so that first change is not in the list.
    std::vector<int>* seen = Record(&edit, &QSpinBox::valueChanged);
    for (const char* text : {"1", "12", "120"}) edit.SetText(text);
    edit.SetValue(120);  // unchanged: no signal
    EXPECT_EQ(*seen, (std::vector<int>{1, 12, 120}));
}

// 1000 is one digit too long for the range, yet it gives the maximum instead of being refused,
// which would leave 950.
TEST(SpinEdit, TypedNumberOutsideTheRangeIsClamped) {
    TCSpinEdit edit;
    edit.setRange(1, 999);
    edit.SetValue(950);
    edit.SetText("1000");
    EXPECT_EQ(edit.Value(), 999);
}

TEST(SpinEdit, ClickIntoTheTextFieldIsReported) {
    TCSpinEdit edit;
    edit.resize(80, 24);
    edit.show();
    int clicks = 0;
    QObject::connect(&edit, &TCSpinEdit::Clicked, [&clicks] { ++clicks; });
    // The click goes to the child line edit, which receives the mouse in place of the spin box, so
    // the control has to pass it on. Press and release together count as one click.
    LeftClick(edit.findChild<QLineEdit*>());
    EXPECT_EQ(clicks, 1);
}

// The percentage comes from the clamped progress: 301 is held at 300 and gives 100, and 270 of 300
// gives 90.
TEST(Gauge, ProgressIsClampedAndGivesThePercentage) {
    TCGauge gauge;
    gauge.SetMinValue(0);
    gauge.SetMaxValue(300);
    struct Case { int set, progress, percent; };
    for (const Case c : std::vector<Case>{{-5, 0, 0}, {0, 0, 0}, {150, 150, 50}, {270, 270, 90}, {301, 300, 100}}) {
        gauge.SetProgress(c.set);
        EXPECT_EQ(gauge.Progress(), c.progress) << c.set;
        EXPECT_EQ(gauge.PercentDone(), c.percent) << c.set;
    }
}

// Text and border are off so that the sampled pixels show plain fill. A quarter of 100 rows is 25,
// so rows 75 to 99 are filled: 78 is green and 70 is still black.
TEST(Gauge, VerticalBarFillsFromTheBottom) {
    TCGauge gauge;
    gauge.SetKind(TCGauge::gkVerticalBar);
    gauge.SetShowText(false);
    gauge.SetBorder(false);
    gauge.SetForeColor(Qt::green);
    gauge.SetBackColor(Qt::black);
    gauge.SetMaxValue(300);
    gauge.SetProgress(75);  // a quarter
    gauge.resize(10, 100);
    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 98), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(5, 78), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(5, 70), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 2), QColor(Qt::black));
}

// No kind is set, so this also relies on the horizontal bar being the default. With a maximum of 1
// the bar is either full up to the right edge or empty from the left edge.
TEST(Gauge, HorizontalBarFillsFromTheLeft) {
    TCGauge gauge;
    gauge.SetShowText(false);
    gauge.SetBorder(false);
    gauge.SetForeColor(Qt::red);
    gauge.SetBackColor(Qt::white);
    gauge.SetMaxValue(1);
    gauge.SetProgress(1);
    gauge.resize(40, 10);
    EXPECT_EQ(gauge.grab().toImage().pixelColor(38, 5), QColor(Qt::red));
    gauge.SetProgress(0);
    EXPECT_EQ(gauge.grab().toImage().pixelColor(1, 5), QColor(Qt::white));
}

TEST(RadioGroup, ItemIndexIsClampedAndReportedOncePerChange) {
    TRadioGroup group("Play EVP");
    group.SetItems({"continuously", "for               s"});
    std::vector<int>* seen = Record(&group, &TRadioGroup::ItemIndexChanged);
    struct Case { int set, index; std::vector<int> reported; };
    // The rows run in order on one group, so each starts from the index the row before left. 7 is
    // held at the last item, 1; -5 becomes -1, which means no item is chosen. The second 0 and the
    // -1 after -5 change nothing and report nothing.
    for (const Case& c : std::vector<Case>{{0, 0, {0}}, {0, 0, {}}, {7, 1, {1}}, {-5, -1, {-1}}, {-1, -1, {}},
                                           {1, 1, {1}}}) {
        seen->clear();
        group.SetItemIndex(c.set);
        EXPECT_EQ(group.ItemIndex(), c.index) << c.set;
        EXPECT_EQ(*seen, c.reported) << c.set;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(group.Button(i)->isChecked(), i == c.index) << c.set;
    }
}

TEST(RadioGroup, ClickChoosesTheItem) {
    TRadioGroup group("Channels");
    group.SetItems({"&Mono", "&Stereo"});
    group.SetItemIndex(0);
    std::vector<int>* seen = Record(&group, &TRadioGroup::ItemIndexChanged);
    // A click by the user must take the same path as SetItemIndex: the index moves and one signal
    // carries the new one. The 0 set earlier is not recorded, as Record comes after it.
    group.Button(1)->click();
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(*seen, (std::vector<int>{1}));
}

TEST(RadioGroup, ControlSitsInTheBlanksOfItsItem) {
    TRadioGroup group("Play EVP");
    group.SetItems({"continuously", "for               s"});
    group.SetItemIndex(0);
    // The control is handed over: the group becomes its parent and deletes it, so it needs no
    // delete here.
    auto* edit = new TCSpinEdit();
    group.SetItemWidget(1, edit);
    // Positions are compared below, and showing the group is what gets its children laid out.
    group.show();
    // Items keeps the full text with its blanks, while the display splits it at the run of blanks
    // into a button caption and a separate label for the tail.
    EXPECT_EQ(group.Items()[1], "for               s");
    EXPECT_EQ(group.Button(1)->text(), "for");
    ASSERT_NE(group.ItemTail(1), nullptr);
    EXPECT_EQ(group.ItemTail(1)->text(), "s");
    EXPECT_EQ(edit->parentWidget(), &group);
    // Left to right: caption, control, the rest of the caption.
    EXPECT_LT(group.Button(1)->geometry().right(), edit->geometry().left());
    EXPECT_LT(edit->geometry().right(), group.ItemTail(1)->geometry().left());
    // The tail is a label apart from the radio button, so a click on it must be led to the item:
    // the index goes from 0 to 1.
    LeftClick(group.ItemTail(1));
    EXPECT_EQ(group.ItemIndex(), 1);
}

// Colours are compared with the application palette and not with fixed values, so the test holds
// under different themes. Both states change the Base role, the one a line edit paints its
// background with.
TEST(ControlColor, EditableGetsTheWindowColourOtherwiseTheButtonFace) {
    QLineEdit edit;
    platform::SetControlColor(&edit, false);
    EXPECT_EQ(platform::ControlColor(&edit), "clBtnFace");
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    platform::SetControlColor(&edit, true);
    EXPECT_EQ(platform::ControlColor(&edit), "clWindow");
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

// A single ampersand vanishes whatever follows it, even a dash or a digit, and a doubled one
// leaves one behind.
TEST(Mnemonic, StrippedAsDrawn) {
    struct Case { const char* caption; const char* drawn; };
    for (const Case c : std::vector<Case>{{"&Open", "Open"}, {"E&xp", "Exp"}, {"&-", "-"}, {"A && B", "A & B"},
                                          {"Trapezoid &10%", "Trapezoid 10%"}, {"plain", "plain"}})
        EXPECT_EQ(platform::StripMnemonic(c.caption), c.drawn) << c.caption;
}

// The rows cover a listed text, one that is not in the list and an empty one, with full, partial
// and no selection. Enter must neither complete, replace nor clear the text on its way to the
// button.
TEST(EditableCombo, EnterPressesTheDefaultButtonAndKeepsTheTextWhateverIsSelected) {
    const struct {
        const char* text;
        int start, length;  // the selection; -1: none, the cursor at the start
    } cases[] = {{"22050", 0, 5}, {"22050", -1, 0}, {"22050", 1, 3}, {"12345", 0, 5}, {"", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start));
        QDialog dialog;
        auto* combo = new QComboBox(&dialog);
        platform::MakeEditableCombo(combo);
        combo->addItems({"8000", "11025", "22050", "44100"});
        auto* ok = new QPushButton("&OK", &dialog);
        // QDialog clicks its default button when Return reaches it unhandled, so the key pressed
        // in the line edit has to travel up through the combo box.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(combo);
        layout->addWidget(ok);
        // Shown before the key press, so that the later check for a hidden dialog proves that
        // Enter closed it.
        dialog.show();
        combo->setCurrentText(c.text);
        QLineEdit* edit = combo->lineEdit();
        if (c.start < 0)
            edit->setCursorPosition(0);
        else
            edit->setSelection(c.start, c.length);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(combo->currentText(), c.text);
        // "12345" is the telling row: an editable QComboBox adds a new text on Enter by default,
        // which would make five entries.
        EXPECT_EQ(combo->count(), 4) << "typed text does not join the list";
    }
}

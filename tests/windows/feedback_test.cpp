/*
 * Tests the window that shows a symbol for a segment: the index picks a character and a colour,
 * and a note warns when the options make symbols ambiguous. The fixture creates the program's
 * forms, shows the window and destroys the forms after each test. Options are set on the main form
 * before ShowSegmentSymbol is called, because that call refreshes both symbol and note. Results
 * are read from the label's text and palette, and also from drawn pixels, since the text keeps the
 * character code even where another glyph is drawn for it.
 */
#include "app/main.h"
#include "engine/feedback.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <set>

using namespace testing_support;

namespace {

const QColor kBlack(0, 0, 0), kMaroon(128, 0, 0), kOlive(128, 128, 0), kAqua(0, 255, 255);

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateProgramForms();
        feedback = FormVisualFeedbackWindow;
        // A hidden window ignores ShowSegmentSymbol, so without this the tests would go on seeing
        // the start caption.
        feedback->show();
    }
    void TearDown() override { DestroyForms(); }

    // Gives the character code in the label, or -1, which is no code, when the text is not exactly
    // one character long.
    int ShownCode() const {
        const QString text = feedback->LabelFeedbackString->text();
        return text.size() == 1 ? text[0].unicode() : -1;
    }
    QColor ShownColor() const { return feedback->LabelFeedbackString->palette().color(QPalette::WindowText); }

    // The segment options as the play state leaves them.
    void Options(int segmentTotal, bool overlapChecked, bool durationMode) {
        FormMain->SegmentTotal = segmentTotal;
        FormMain->CheckBoxOverlap->setChecked(overlapChecked);
        FormMain->CheckBoxOverlap->setEnabled(durationMode);
        FormMain->CSpinEditSegDuration->setEnabled(durationMode);
    }

    // QFont::family() repeats the name asked for, while QFontInfo names the font the system really
    // found. Only the second tells whether Wingdings is there.
    static bool WingdingsInstalled() {
        return QFontInfo(QFont("Wingdings")).family().compare("Wingdings", Qt::CaseInsensitive) == 0;
    }

    TFormVisualFeedbackWindow* feedback = nullptr;
};

TEST_F(FeedbackTest, StartsWithTheLetterAInTheSymbolFont) {
    EXPECT_EQ(feedback->windowTitle(), "Visual Feedback Window");
    EXPECT_EQ(feedback->LabelFeedbackString->text(), "A");
    EXPECT_EQ(feedback->LabelFeedbackString->font().family(), "Wingdings");
    EXPECT_EQ(feedback->LabelFeedbackString->font().pixelSize(), 400);
    EXPECT_EQ(feedback->LabelNote1->text(), "");
    EXPECT_TRUE(feedback->LabelNote1->wordWrap());
    EXPECT_EQ(feedback->LabelNote1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(feedback->Panel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(feedback->Settings1->title(), "&Settings");
    ASSERT_EQ(feedback->Settings1->actions().size(), 3);
    EXPECT_EQ(feedback->Settings1->actions()[0]->text(), "&Font...");
    EXPECT_TRUE(feedback->Settings1->actions()[1]->isSeparator());
    EXPECT_EQ(feedback->Settings1->actions()[2]->text(), "&Close");
    EXPECT_EQ(feedback->Panel->size(), QSize(550, 500));
}

TEST_F(FeedbackTest, EachIndexHasItsCharacterAndColour) {
    struct Case { int index; int code; QColor color; };
    // Codes run from 33 to 255, which is 223 per colour, and 15 colours give 3345 combinations.
    // Index 700 is 3 * 223 + 31: colour 3, counted from 0, is olive, and the code is 33 + 31 = 64.
    // Index 3345 starts again with code 33 in black.
    for (const Case& c : {Case{0, 33, kBlack}, Case{5, 38, kBlack}, Case{222, 255, kBlack}, Case{223, 33, kMaroon},
                          Case{700, 64, kOlive}, Case{3344, 255, kAqua}, Case{3345, 33, kBlack},
                          Case{3345 * 1000 + 700, 64, kOlive}}) {
        feedback->ShowSegmentSymbol(c.index);
        EXPECT_EQ(ShownCode(), c.code) << "index " << c.index;
        EXPECT_EQ(ShownColor(), c.color) << "index " << c.index;
    }
}

TEST_F(FeedbackTest, UnknownIndexOrHiddenWindowChangesNothing) {
    Options(4000, true, true);
    feedback->ShowSegmentSymbol(700);
    const QString note = feedback->LabelNote1->text();
    ASSERT_FALSE(note.isEmpty());
    // These options would give an empty note, so a call that refreshed the window would show up in
    // the note as well as in the symbol.
    Options(10, false, true);
    // -1 is a segment without index; below that only a damaged session file.
    for (int index : {-1, -2, -224, INT32_MIN}) {
        // C++ keeps the sign in a remainder: -224 % 223 is -1, which would lead to code 32,
        // outside the range. A negative index therefore has to be turned away, not calculated
        // with.
        feedback->ShowSegmentSymbol(index);
        EXPECT_EQ(ShownCode(), 64) << "index " << index;
        EXPECT_EQ(ShownColor(), kOlive) << "index " << index;
        EXPECT_EQ(feedback->LabelNote1->text(), note) << "index " << index;
    }
    feedback->hide();
    // Index 0 would be code 33 in black, so a remaining 64 shows that the call was ignored.
    feedback->ShowSegmentSymbol(0);
    EXPECT_EQ(ShownCode(), 64);
    EXPECT_EQ(feedback->LabelNote1->text(), note);
    feedback->show();
    EXPECT_EQ(ShownCode(), 64) << "the old symbol until the next segment";
}

TEST_F(FeedbackTest, NoteSaysWhenSymbolsCannotTellSegmentsApart) {
    const QString count =
        "Number of segments (4000) is greater than number of character/color combinations (3345). ";
    struct Case { int total; bool overlap; bool durationMode; QString note; };
    // The limit is strict: 3345 segments still get a combination each, 3346 do not. "Also" appears
    // only when both sentences are shown, and the count sentence keeps its trailing space even
    // when nothing follows.
    for (const Case& c : {
             Case{4000, false, true, "Note: " + count},
             Case{4000, true, true, "Note: " + count + "Also \"Overlap\" should not be checked."},
             Case{10, true, true, "Note: \"Overlap\" should not be checked."},
             Case{3345, false, true, ""},
             Case{3346, false, true,
                  "Note: Number of segments (3346) is greater than number of character/color combinations (3345). "},
             Case{4000, true, false, ""},  // cue mode: both options disabled
             Case{10, false, true, ""},
         }) {
        Options(c.total, c.overlap, c.durationMode);
        feedback->ShowSegmentSymbol(1);
        EXPECT_EQ(feedback->LabelNote1->text(), c.note) << c.total << " segments, overlap " << c.overlap;
    }
}

TEST_F(FeedbackTest, FontDialogStartsWithTheSymbolFontAndAppliesTheChoice) {
    ScriptedUi ui;
    QFont offered;
    // The lambda plays the user: what it leaves in dialog.font is the choice, and its return value
    // is true for OK and false for cancel.
    ui.AnswerFont([&](platform::FontDialog& dialog) {
        offered = dialog.font;
        dialog.font = QFont("DejaVu Serif", 72);
        return true;
    });
    feedback->Font1->trigger();
    // The font really in use: the stand-ins' where "Wingdings" is missing.
    EXPECT_EQ(offered.family(), WingdingsInstalled() ? "Wingdings" : "DejaVu Sans");
    EXPECT_EQ(offered.pixelSize(), 400);
    EXPECT_EQ(feedback->LabelFeedbackString->font().family(), "DejaVu Serif");
    EXPECT_EQ(feedback->LabelFeedbackString->font().pointSize(), 72);

    ui.AnswerFont([](platform::FontDialog& dialog) {
        // The font is changed before the cancel, so a window that looked only at dialog.font would
        // take it.
        dialog.font = QFont("DejaVu Sans Mono", 10);
        return false;
    });
    feedback->Font1->trigger();
    EXPECT_EQ(feedback->LabelFeedbackString->font().family(), "DejaVu Serif") << "cancel keeps the font";
}

TEST_F(FeedbackTest, FontDialogConfirmedWithoutAChangeChangesNothingShown) {
    ScriptedUi ui;
    feedback->ShowSegmentSymbol(0);
    const QImage before = feedback->LabelFeedbackString->grab().toImage();
    // The real dialog answers with a font of its own making: the family and
    // the size in points that it showed.
    ui.AnswerFont([](platform::FontDialog& dialog) {
        const QFontInfo shown(dialog.font);
        // At 96 dpi the 400 pixels become 300 points, and where Wingdings is not installed the
        // family is that of the substitute. The answer thus differs from the label's font although
        // the user changed nothing; taken literally, it would make the label draw plain characters
        // in place of symbols.
        dialog.font = QFont(shown.family(), shown.pointSize());
        return true;
    });
    feedback->Font1->trigger();
    EXPECT_EQ(feedback->LabelFeedbackString->font().family(), "Wingdings");
    EXPECT_EQ(feedback->LabelFeedbackString->grab().toImage(), before);

    // Only the style changed: that is a change.
    ui.AnswerFont([](platform::FontDialog& dialog) {
        dialog.font.setItalic(true);
        return true;
    });
    feedback->Font1->trigger();
    EXPECT_TRUE(feedback->LabelFeedbackString->font().italic());
}

TEST_F(FeedbackTest, SymbolStandInsAreDistinctAndDrawable) {
    // QRawFont looks in this one font only. A QFont could borrow a glyph from another font and
    // hide a gap.
    const QRawFont dejavu = QRawFont::fromFont(QFont("DejaVu Sans"));
    ASSERT_TRUE(dejavu.isValid());
    std::set<char16_t> seen;
    for (int code = 33; code <= 255; ++code) {
        const QChar symbol = WingdingsSubstitute(code);
        EXPECT_TRUE(seen.insert(symbol.unicode()).second) << "code " << code << " repeats U+" << std::hex << int(symbol.unicode());
        EXPECT_TRUE(dejavu.supportsCharacter(symbol)) << "code " << code << " U+" << std::hex << int(symbol.unicode());
    }
    EXPECT_EQ(seen.size(), 223u);
    EXPECT_EQ(WingdingsSubstitute(32), QChar(32));
    EXPECT_EQ(WingdingsSubstitute('A'), QChar(0x270C)) << "the start caption is Wingdings' victory hand";
}

// Counts the pixels of one colour in the symbol label as it is drawn.
int PixelsOf(QWidget* widget, const QColor& color) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    // Only exact matches count; the blended pixels along smooth edges are left out.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == color;
    return n;
}

// The widget as drawn over a white ground, whatever its own background.
QImage OnWhite(QLabel* label) {
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // DrawChildren alone leaves out the window background, so a label inside the panel and a free
    // one can be compared pixel by pixel.
    label->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(FeedbackTest, SymbolIsDrawnLargeInItsColour) {
    // Every code, also 128..159 which are control characters as text, draws a
    // visible symbol.
    for (int index : {0, 95, 110, 126, 222}) {
        // Adding 223 moves on to the second colour, maroon, and leaves the code alone: 95 + 223
        // gives code 128, 126 + 223 gives 159.
        feedback->ShowSegmentSymbol(index + 223);
        EXPECT_GT(PixelsOf(feedback->LabelFeedbackString, kMaroon), 2000) << "index " << index;
    }
}

TEST_F(FeedbackTest, MissingSymbolFontDrawsTheStandIn) {
    if (QFontInfo(QFont("Wingdings")).family().compare("Wingdings", Qt::CaseInsensitive) == 0)
        GTEST_SKIP() << "Wingdings is installed here";
    QLabel* label = feedback->LabelFeedbackString;
    feedback->ShowSegmentSymbol(0);
    const QImage shown = OnWhite(label);

    // The expected picture comes from a separate label with the same size, palette and centring,
    // so only the glyph can differ.
    QLabel pencil(QString(QChar(0x270F)));
    QFont dejavu("DejaVu Sans");
    dejavu.setPixelSize(400);
    pencil.setFont(dejavu);
    pencil.setAlignment(Qt::AlignCenter);
    pencil.setPalette(label->palette());
    pencil.resize(label->size());
    EXPECT_EQ(shown, OnWhite(&pencil)) << "code 33 is the pencil";

    label->setFont(dejavu);
    EXPECT_NE(OnWhite(label), shown) << "an installed font shows the character itself";
}

TEST_F(FeedbackTest, OrdinaryFontShowsTheCharacter) {
    feedback->LabelFeedbackString->setFont(QFont("DejaVu Sans", 100));
    feedback->ShowSegmentSymbol(95 + 223);  // code 128: the euro sign of the Windows code page
    // The text keeps the code; the change to the euro sign happens only in drawing.
    EXPECT_EQ(ShownCode(), 128);
    EXPECT_GT(PixelsOf(feedback->LabelFeedbackString, kMaroon), 100);
}

TEST_F(FeedbackTest, ScreenshotOfTheWindow) {
    Options(4000, true, true);
    feedback->ShowSegmentSymbol(700);
    // Lets the layout settle after the new note before the picture is taken.
    QCoreApplication::processEvents();
    const QImage picture = feedback->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(picture.save(QCoreApplication::applicationDirPath() + "/visual_feedback_window.png"));

    // What the picture shows: the symbol large in olive on the white panel,
    // and the note about "Overlap" in red.
    auto pixels = [&](QWidget* part, auto matches) {
        // The picture is of the whole window, so the part's corner is mapped into window
        // coordinates. QRect's bottom and right still lie inside the rectangle, hence the <= in
        // both loops.
        const QRect area(part->mapTo(feedback, QPoint(0, 0)), part->size());
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += matches(QColor(picture.pixel(x, y)));
        return n;
    };
    EXPECT_GT(pixels(feedback->LabelFeedbackString, [](const QColor& c) { return c == kOlive; }), 2000);
    const QRect panel(feedback->Panel->mapTo(feedback, QPoint(0, 0)), feedback->Panel->size());
    EXPECT_EQ(QColor(picture.pixel(panel.topLeft() + QPoint(2, 2))), QColor(Qt::white));
    EXPECT_TRUE(feedback->LabelNote1->text().contains("\"Overlap\" should not be checked."));
    // Small smoothed text has few pixels of pure red, so a range of reddish colours is counted
    // instead of an exact match.
    EXPECT_GT(pixels(feedback->LabelNote1, [](const QColor& c) { return c.red() > 160 && c.green() < 90 && c.blue() < 90; }),
              20)
        << "the note is drawn in red";
}

}  // namespace

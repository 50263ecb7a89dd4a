#pragma once
// The visual feedback window.
#include "platform/form.h"
#include "platform/dialogs.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QString>

// The visual feedback window: one large symbol per sounding segment, each
// segment index with its own pair of character (33..255) and colour, so that
// recurring segments can be seen. Below it a red note says when the symbols
// cannot tell the segments apart.
class TFormVisualFeedbackWindow : public platform::Form {
    Q_OBJECT
public:
    explicit TFormVisualFeedbackWindow(QWidget* owner = nullptr);

    static constexpr int kSymbolCount = 223;  // character codes 33..255
    static constexpr int kColorCount = 15;
    static constexpr int kCombinations = kSymbolCount * kColorCount;
    // The symbol colours; white, the panel's colour, is not among them.
    static const QColor kSymbolColors[kColorCount];

    QMenuBar* MainMenu = nullptr;
    QMenu* Settings1 = nullptr;
    QAction* Font1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Close1 = nullptr;
    QFrame* Panel = nullptr;
    // Its text is the symbol byte as a character (U+0021..U+00FF); it paints
    // a stand-in symbol where the "Wingdings" font is not installed.
    QLabel* LabelFeedbackString = nullptr;
    QLabel* LabelNote1 = nullptr;
    platform::FontDialog FontDialog;

    void ShowSegmentSymbol(int index);
    void SetFeedbackString(const QString& text, const QColor& color);
    void Font1Click();
    void Close1Click();
    // The window is being closed (by the user, the menu or the program's end).
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
};

// The stand-in symbol for a "Wingdings" character code 33..255 (a symbol that
// DejaVu Sans draws; every code has its own); other codes are returned as
// they are.
QChar WingdingsSubstitute(int code);

extern TFormVisualFeedbackWindow* FormVisualFeedbackWindow;

#pragma once
// The fractal equation dialog: r and x of the logistic map with sliders,
// random buttons and one iteration step, and the bifurcation graph, which
// the user zooms with left clicks and picks r and x from with right clicks.

#include "platform/form.h"
#include "platform/widgets.h"
#include "random/fractal_graph.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

class TFractalImage;
struct RandomState;

class TFormFractal : public platform::Form {
    Q_OBJECT
public:
    explicit TFormFractal(QWidget* owner = nullptr);

    QTabWidget* PageControl = nullptr;
    TFractalImage* ImageFractal = nullptr;
    QLineEdit* EditFracGrowthConstant = nullptr;
    QLineEdit* EditFracInitPopulation = nullptr;
    QSlider* TrackBarGrowthConstant = nullptr;
    QSlider* TrackBarInitPopulation = nullptr;
    QPushButton* ButtonGrowthConstant = nullptr;
    QPushButton* ButtonInitPopulation = nullptr;
    QPushButton* ButtonIterate = nullptr;
    QLineEdit* EditrMin = nullptr;
    QLineEdit* EditrMax = nullptr;
    QLineEdit* EditxMin = nullptr;
    QLineEdit* EditxMax = nullptr;
    QLineEdit* EditxStart = nullptr;
    TCSpinEdit* EditnIterations = nullptr;
    TCSpinEdit* EditnInvisible = nullptr;
    TCSpinEdit* EditnColors = nullptr;
    QCheckBox* CheckBoxR = nullptr;
    QCheckBox* CheckBoxG = nullptr;
    QCheckBox* CheckBoxB = nullptr;
    QPushButton* ButtonDraw = nullptr;
    QPushButton* ButtonReset = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonApply = nullptr;

    // The graph last drawn; all four 0 until one was drawn.
    long double DrawnRMin = 0, DrawnRMax = 0, DrawnXMin = 0, DrawnXMax = 0;
    bool ZoomRSwapped = false, ZoomXSwapped = false;
    bool GraphDrawnOnce = false;
    // The source whose parameters the dialog shows and applies; none: the
    // dialog keeps its own texts.
    RandomState* Parameters = nullptr;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void TrackBarGrowthConstantChange();
    void TrackBarInitPopulationChange();
    void EditFracGrowthConstantChange();
    void EditFracInitPopulationChange();
    void ButtonGrowthConstantClick();
    void ButtonInitPopulationClick();
    void ButtonIterateClick();
    void ButtonDrawClick();
    void ButtonResetClick();
    void ButtonOKClick();
    void ButtonApplyClick();
    void ImageFractalMouseDown(Qt::MouseButton button, int X, int Y);
    void ResetGraphicsValues();
    void DrawFeigenbaumGraph();

    // The r or x that an edit holds, for storing it: false for text that is
    // no number (silently), and for a value that is not finite or too large
    // for its slider (with a message when report is set).
    bool ParameterValue(const QLineEdit* edit, long double& value, bool report);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads an edit as a real, or shows the conversion error and gives false.
    bool ReadReal(const QLineEdit* edit, long double& value);
    void SliderToEdit(const QSlider* slider, QLineEdit* edit);
    void EditToSlider(const QLineEdit* edit, QSlider* slider);
    void RandomPosition(QSlider* slider, QLineEdit* edit);
    void BuildLayout();
    bool syncing_ = false;  // an edit moves its slider: the slider does not write back
    bool drawing_ = false;
};

// The 200 x 200 picture of the graph.
class TFractalImage : public QWidget {
    Q_OBJECT
public:
    explicit TFractalImage(TFormFractal* form);
    FractalImage Image{200, 200};
    QSize sizeHint() const override { return {Image.width, Image.height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TFormFractal* form_;
};

extern TFormFractal* FormFractal;

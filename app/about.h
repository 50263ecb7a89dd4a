#pragma once
// The About box.
#include "platform/form.h"

#include <QLabel>

class QShowEvent;

// The About box: the product word, the version and "Freeware" over a picture.
// A click anywhere inside it closes it.
class TFormAbout : public platform::Form {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);

    QLabel* Image1 = nullptr;  // the picture, stretched over the whole window
    QLabel* Label1 = nullptr;  // "Trom"
    QLabel* Label2 = nullptr;  // "vale"
    QLabel* LabelVersion = nullptr;
    QLabel* Label4 = nullptr;  // "Freeware"

    // Centres the box on the main window; runs each time it is shown.
    void FormShow();
    // The click of the picture and of every label.
    void Image1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFormAbout* FormAbout;

#pragma once
#include <QDialog>
#include <QLabel>

// The About box: the product word, the version and "Freeware" over a picture.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);

    QLabel* Image1 = nullptr;  // the picture, stretched over the whole window
    QLabel* Label1 = nullptr;  // "Trom"
    QLabel* Label2 = nullptr;  // "vale"
    QLabel* LabelVersion = nullptr;
    QLabel* Label4 = nullptr;  // "Freeware"
};

extern TFormAbout* FormAbout;

#pragma once
// The question asked before each EVP recorded into a session.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFormSessionEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFormSessionEdit(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;  // the prompt, set by the caller before each use
    QLineEdit* EditString = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    // Centred on the main window each time, focus in the text.
    void showEvent(QShowEvent* event) override;
    // Escape is not bound to Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();  // sessedit_layout.cpp
};

extern TFormSessionEdit* FormSessionEdit;

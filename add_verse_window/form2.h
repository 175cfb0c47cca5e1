#pragma once

#include "form2_core.h"

#include <QWidget>

class Form1;
class QLabel;
class QPushButton;
class VerseTextBox;

namespace orlinde {
class VerseSource;
}

// The window in which a new verse is typed and added to the end of the verse file. It takes
// turns with the main window: "Add Verse" there brings it up, "Done" here goes back.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    // Created hidden, once, during the program's start-up.
    Form2(orlinde::VerseSource& verses, Form1& form1, Desktop desktop, QWidget* parent = nullptr);

protected:
    // The frame's close button does what "Done" does, so a window is always left to use.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void showinsteadofmain();
    void addverse();
    void returntomain();

private:
    void readyfortyping();

    Form1& form1_;
    Form2Core core_;
    QLabel* Label1 = nullptr;
    VerseTextBox* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
};

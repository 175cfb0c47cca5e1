#pragma once

#include "form1_core.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class VerseAnnouncer;
class VerseLabel;

namespace orlinde {
class VerseSource;
}

// The main window: shows one verse at a time, the next one on every click, and carries the
// program's menu.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    Form1(orlinde::VerseSource& verses, Desktop desktop, QWidget* parent = nullptr);

    // The program's start-up, run before the window is first shown (see Form1Core::load).
    void load();

    // What the window does beyond drawing, for the add-verse window to share.
    Form1Core& core() { return core_; }

public slots:
    // Shows the next verse, or says that there is none.
    void showverse();

signals:
    // "Add Verse" was chosen.
    void addverserequested();

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void editverses();
    void quit();
    void copyverse();

private:
    void createlabels();
    void createmenus();
    void createshortcuts();
    void setverse(const QString& verse);

    Form1Core core_;
    QLabel* Label1 = nullptr;
    VerseLabel* Label2 = nullptr;
    VerseAnnouncer* announcer_ = nullptr;
    bool announced_ = false; // the verse shown when the window first became active
    QMenu* f = nullptr;
    QAction* addv = nullptr;
    QAction* everses = nullptr;
    QAction* qt = nullptr;
};

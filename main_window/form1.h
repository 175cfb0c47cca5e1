#pragma once

#include "desktop.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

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

    // The program's start-up, run before the window is first shown: opens the verse file,
    // building the default one when there is none, and shows the first verse. Throws
    // orlinde::VerseFileError when the file is there but cannot be read, or cannot be built:
    // a file we could not read is never replaced.
    void load();

public slots:
    // Shows the next verse, or says that there is none.
    void showverse();

signals:
    // "Add Verse" was chosen.
    void addverserequested();

protected:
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
    void shownextverse();

    orlinde::VerseSource& verses_;
    const Desktop desktop_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QMenu* f = nullptr;
    QAction* addv = nullptr;
    QAction* everses = nullptr;
    QAction* qt = nullptr;
};

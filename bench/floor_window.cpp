// The floor for the start-up benchmark: a bare Qt window with the main window's size, menu bar
// and labels, and no file at all. The program cannot start much faster than this.

#include "quit_when_exposed.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orlinde"));

    auto* client = new QWidget(&window);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(255, 192, 128));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    client->setFixedSize(671, 217);
    window.setCentralWidget(client);

    QFont heading(QStringLiteral("MS Sans Serif"));
    heading.setStyleHint(QFont::SansSerif);
    heading.setPointSizeF(22.5);
    heading.setBold(true);
    heading.setItalic(true);
    auto* title = new QLabel(QStringLiteral("Orlinde"), client);
    title->setFont(heading);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title->setGeometry(152, 8, 345, 49);

    QFont versefont = heading;
    versefont.setPointSizeF(13.5);
    versefont.setItalic(false);
    auto* verse = new QLabel(QStringLiteral("1 Thessalonians 5:17  Pray without ceasing."), client);
    verse->setFont(versefont);
    verse->setWordWrap(true);
    verse->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    verse->setGeometry(40, 48, 569, 497);

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Add Verse"));
    file->addAction(QStringLiteral("&Edit Verses"));
    window.menuBar()->addAction(QStringLiteral("&quit"));

    window.show();
    QuitWhenExposed quit(window);
    return app.exec();
}

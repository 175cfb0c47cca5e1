#include "system_desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

namespace {

// The caption of every message box: the program's name.
const QString messagecaption = QStringLiteral("Orlinde");

void showmessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, messagecaption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Started with an argument list, never through a shell, so the file name is only ever a name.
void starteditor(const QString& file)
{
#ifdef Q_OS_WIN
    QProcess notepad;
    notepad.setProgram(QStringLiteral("notepad"));
    notepad.setArguments({file});
    if (!notepad.startDetached())
        throw std::runtime_error(QObject::tr("Could not start Notepad on \"%1\": %2")
                                     .arg(file, notepad.errorString())
                                     .toStdString());
#else
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw std::runtime_error(
            QObject::tr("Could not open \"%1\" in a text editor: no application to open it with "
                        "could be started.")
                .arg(path)
                .toStdString());
#endif
}

} // namespace

void reportfailure(const QString& failure)
{
    QMessageBox box(QMessageBox::Critical, messagecaption,
                    failure + QLatin1Char('\n') + QObject::tr("Orlinde will now close."),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

Desktop systemdesktop()
{
    return Desktop{
        .showmessage = showmessage,
        .starteditor = starteditor,
        .fail =
            [](const QString& failure) {
                reportfailure(failure);
                QCoreApplication::exit(1);
            },
    };
}

#include "system_desktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#ifdef Q_OS_WIN
#include "win32/notepad.h"
#else
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>
#endif

namespace {

// The caption of every message box: the program's name.
const QString messagecaption = QStringLiteral("Orlinde");

void showmessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, messagecaption, QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void starteditor(const std::string& file)
{
#ifdef Q_OS_WIN
    startnotepad(file);
#else
    const QString path = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw std::runtime_error(
            QObject::tr("Could not open \"%1\" in a text editor: no application to open it with "
                        "could be started.")
                .arg(path)
                .toStdString());
#endif
}

// Lets the windows paint, and nothing else, while an Add waits for the verse file.
void waitpainting(std::chrono::milliseconds time)
{
    QEventLoop waiting;
    QTimer::singleShot(time, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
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
        .waitpainting = waitpainting,
        .fail =
            [](const std::string& failure) {
                reportfailure(QString::fromStdString(failure));
                QCoreApplication::exit(1);
            },
    };
}

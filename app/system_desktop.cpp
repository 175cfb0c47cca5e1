#include "system_desktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#ifdef Q_OS_WIN
#include "win32/notepad.h"
#else
#include <QDir>
#include <QFileInfo>
#include <QProcess>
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

// Lets the windows paint, and nothing else, while an Add waits for the verse file.
void waitpainting(std::chrono::milliseconds time)
{
    QEventLoop waiting;
    QTimer::singleShot(time, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

#ifndef Q_OS_WIN
void openindesktop(const std::string& file,
                   const std::function<void(const std::string& failure)>& failed)
{
    const QString path = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
    const auto cannotopen = [path](const QString& reason) {
        return QObject::tr("Could not open \"%1\" in a text editor: %2")
            .arg(QDir::toNativeSeparators(path), reason)
            .toStdString();
    };
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QUrl::fromLocalFile(path).toString()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The opener hands the file to the desktop's application and ends, or says why it could not
    // (no application for the file, one that would not start) and ends with a failure status.
    // Nothing waits for it: the window goes on, and a failure is reported when it comes.
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed, cannotopen](int status, QProcess::ExitStatus how) {
                         opener->deleteLater();
                         if (how == QProcess::NormalExit && status == 0)
                             return;
                         QString reason =
                             QString::fromLocal8Bit(opener->readAllStandardError()).trimmed();
                         if (reason.isEmpty())
                             reason = how == QProcess::NormalExit
                                          ? QObject::tr("xdg-open ended with status %1").arg(status)
                                          : opener->errorString();
                         failed(cannotopen(reason));
                     });
    opener->start();
    if (!opener->waitForStarted()) {
        const QString reason = opener->errorString();
        delete opener;
        throw std::runtime_error(cannotopen(reason));
    }
}
#endif

void reportfailure(const QString& failure)
{
    QMessageBox box(QMessageBox::Critical, messagecaption,
                    failure + QLatin1Char('\n') + QObject::tr("Orlinde will now close."),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

Desktop systemdesktop()
{
    const std::function<void(const std::string&)> fail = [](const std::string& failure) {
        reportfailure(QString::fromStdString(failure));
        QCoreApplication::exit(1);
    };
    const auto failed = std::make_shared<bool>(false);
#ifdef Q_OS_WIN
    const std::function<void(const std::string&)> starteditor = startnotepad;
#else
    // A failure the opener reports later ends the program as one thrown at once would: once.
    const auto starteditor = [fail, failed](const std::string& file) {
        openindesktop(file, [fail, failed](const std::string& failure) {
            if (*failed)
                return;
            *failed = true;
            fail(failure);
        });
    };
#endif
    return Desktop{
        .showmessage = showmessage,
        .starteditor = starteditor,
        .waitpainting = waitpainting,
        .fail = fail,
        .failed = failed,
    };
}

#include "program.h"

#include "system_desktop.h"

#include <QApplication>
#include <QIcon>

#include <exception>

Program::Program()
    : desktop_(systemdesktop()), form1_(verses_, desktop_), form2_(verses_, form1_, desktop_)
{
}

bool Program::start()
{
    try {
        form1_.load();
    } catch (const std::exception& e) {
        reportfailure(QString::fromUtf8(e.what()));
        return false;
    }
    form1_.show();
    return true;
}

int runprogram(int argc, char* argv[], const std::function<void(Form1&)>& started)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orlinde"));
    // No display name: Qt would add it to every window's caption, and the captions are fixed.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orlinde.Orlinde"));
    QApplication::setApplicationVersion(QStringLiteral(ORLINDE_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orlinde.xpm")));
    Program program;
    if (!program.start())
        return 1;
    if (started)
        started(program.mainwindow());
    const int status = QApplication::exec();
    // A quit on the last window's close after a failure's exit(1) would end with 0: the failure
    // wins.
    return program.failed() ? 1 : status;
}

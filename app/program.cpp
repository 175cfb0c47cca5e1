#include "program.h"

#include "system_desktop.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view usage =
    "Usage: orlinde [--help] [--version] [Qt's own options, such as -platform or -style]\n"
    "Shows short verses about prayer, one at a time, from prayerv.txt in the current folder.\n";

// What the command line asks of the program itself, answered before there is any window or
// display: nothing, when it is to start.
std::optional<int> answercommandline(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage.data(), stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            std::puts("Orlinde " ORLINDE_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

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
    if (const std::optional<int> status = answercommandline(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // The application took Qt's own options out of the command line: what is left is unknown.
    if (argc > 1) {
        std::fprintf(stderr, "orlinde: unknown option '%s'\nTry 'orlinde --help'.\n", argv[1]);
        return 2;
    }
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

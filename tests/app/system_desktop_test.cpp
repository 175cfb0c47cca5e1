#include "file_io.h"
#include "form1.h"
#include "form2.h"
#include "locked_by_another.h"
#include "system_desktop.h"
#include "verse_source.h"
#include "window_test_support.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The real desktop on Linux. Edit Verses: the desktop's opener, xdg-open, is a stand-in on PATH
// here. An Add's wait for the verse file: on an X server, driven through it with xdotool.
class SystemDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anOpenerThatCannotOpenTheFileIsReported_data();
    void anOpenerThatCannotOpenTheFileIsReported();
    void theWindowGoesOnWhileTheOpenerRuns();
    void noOpenerAtAllFailsAtOnce();
    void theOpenerGetsThePathAsTheSystemNamesIt();
    void anAddWaitingForTheFileTakesNoInput();

private:
    // Puts an xdg-open on PATH that runs `script` (sh), after noting its arguments in "opened".
    void fakeopener(const QByteArray& script);
    QString file() const { return folder->filePath(QStringLiteral("prayerv.txt")); }
    void open();
    // Whether the opener started last has ended and been seen to end.
    static bool openerdone()
    {
        return qApp->findChildren<QObject*>(QStringLiteral("opener")).isEmpty();
    }

    std::unique_ptr<QTemporaryDir> folder;
    QByteArray path;
    std::optional<std::string> failure;
};

void SystemDesktopTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    path = qgetenv("PATH");
    failure.reset();
}

void SystemDesktopTest::cleanup()
{
    QTRY_VERIFY(openerdone());
    qputenv("PATH", path);
    folder.reset();
}

void SystemDesktopTest::fakeopener(const QByteArray& script)
{
    QFile opener(folder->filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + folder->path().toUtf8() + "/opened\"\n" +
                 script);
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
    qputenv("PATH", folder->path().toUtf8() + ':' + path);
}

void SystemDesktopTest::open()
{
    openindesktop(file().toStdString(), [this](const std::string& reason) { failure = reason; });
}

void SystemDesktopTest::anOpenerThatCannotOpenTheFileIsReported_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no application for the file")
        << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
        << QStringLiteral("xdg-open: no method available for opening 'file://");
    QTest::newRow("failure without a word")
        << QByteArray("exit 4\n") << QStringLiteral("xdg-open ended with status 4");
    QTest::newRow("the file handed over") << QByteArray("exit 0\n") << QString();
}

void SystemDesktopTest::anOpenerThatCannotOpenTheFileIsReported()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    fakeopener(script);
    open();
    QTRY_VERIFY(openerdone());
    QVERIFY(QFile::exists(folder->filePath(QStringLiteral("opened"))));
    if (reason.isEmpty()) {
        QVERIFY2(!failure, failure.value_or("").c_str());
        return;
    }
    QVERIFY(failure);
    const QString reported = QString::fromStdString(*failure);
    QVERIFY2(
        reported.startsWith(QStringLiteral("Could not open \"%1\" in a text editor: ").arg(file())),
        qPrintable(reported));
    QVERIFY2(reported.contains(reason), qPrintable(reported));
}

void SystemDesktopTest::theWindowGoesOnWhileTheOpenerRuns()
{
    const QString release = folder->filePath(QStringLiteral("release"));
    fakeopener("while [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.1; done\nexit 3\n");
    open();
    // Back before the opener has ended: it runs until told to end, and has not been.
    QVERIFY(!openerdone());
    QVERIFY(!failure);
    QVERIFY(QFile(release).open(QIODevice::WriteOnly));
    QTRY_VERIFY(failure);
    QVERIFY2(
        QString::fromStdString(*failure).endsWith(QLatin1String("xdg-open ended with status 3")),
        failure->c_str());
}

// A folder whose name is not UTF-8, made on an older system: the opener is handed the very bytes.
void SystemDesktopTest::theOpenerGetsThePathAsTheSystemNamesIt()
{
    fakeopener("exit 0\n");
    const std::string legacy = folder->path().toStdString() + "/Gebete-\xE9-\xFC";
    QCOMPARE(::mkdir(legacy.c_str(), 0700), 0);
    const std::string verses = legacy + "/prayerv.txt";
    {
        const int fd = ::open(verses.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const std::filesystem::path here = std::filesystem::current_path();
    QCOMPARE(::chdir(legacy.c_str()), 0);
    openindesktop("prayerv.txt", [this](const std::string& reason) { failure = reason; });
    std::filesystem::current_path(here);
    QTRY_VERIFY(openerdone());
    QVERIFY2(!failure, failure.value_or("").c_str());
    QFile opened(folder->filePath(QStringLiteral("opened")));
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const QByteArray url = opened.readAll().trimmed();
    QVERIFY2(url.startsWith("file:///"), url.constData());
    const QByteArray handed = QByteArray::fromPercentEncoding(url.mid(qstrlen("file://")));
    QCOMPARE(QByteArray::fromStdString(verses).toPercentEncoding("/"),
             handed.toPercentEncoding("/"));
    struct stat status;
    QCOMPARE(::stat(handed.constData(), &status), 0);
    // Gone by the bytes of its name, which the temporary folder's own clean-up cannot spell.
    ::unlink(verses.c_str());
    ::rmdir(legacy.c_str());
}

void SystemDesktopTest::noOpenerAtAllFailsAtOnce()
{
    qputenv("PATH", folder->path().toUtf8());
    try {
        open();
        QFAIL("no failure without an opener");
    } catch (const std::runtime_error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                     QStringLiteral("Could not open \"%1\" in a text editor: ").arg(file())),
                 e.what());
    }
    QVERIFY(!failure);
}

// While an Add waits for another program's lock on the verse file, the windows paint and take no
// click or key: what the user does meanwhile comes once the Add is done. Let in, a second press of
// Add would add the verse again from inside the first, and what was typed would go into the box
// the first then empties. Only the window system's input is held back: this is real input, sent
// through the X server.
void SystemDesktopTest::anAddWaitingForTheFileTakesNoInput()
{
    writebytes(file(), "\"first\"\r\n");
    orlinde::VerseSource verses(file().toStdString());
    auto lock = std::make_unique<LockedByAnother>(file().toStdString());
    QVERIFY(lock->locked());
    FakeDesktop fake;
    // Once the Add waits: Space, a second press of the focused Add, then two letters. The other
    // program lets go of the file well before the Add would give up.
    std::optional<std::chrono::steady_clock::time_point> pressed;
    fake.onwait = [&, wait = systemdesktop().waitpainting](std::chrono::milliseconds time) {
        if (!pressed) {
            pressed = std::chrono::steady_clock::now();
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"key", "space", "a", "b"}), 0);
        } else if (std::chrono::steady_clock::now() - *pressed > orlinde::lockpatience / 4) {
            lock.reset();
        }
        wait(time);
    };
    Form1 main(verses, fake.desktop());
    Form2 window(verses, main, fake.desktop());
    main.load();
    main.show();
    main.findChild<QAction*>(QStringLiteral("addv"))->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    auto* add = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::keyClicks(box, QStringLiteral("once"));
    add->setFocus();

    QTest::keyClick(add, Qt::Key_Space);
    QVERIFY2(!lock, "the Add did not wait for the lock");
    QCOMPARE(readbytes(file()), QByteArray("\"first\"\r\n\"once\"\r\n"));
    QVERIFY(fake.messages.empty());
    // What was held back comes now, to the box the Add left ready for typing.
    QTRY_COMPARE(box->toPlainText(), QStringLiteral(" ab"));
}

QTEST_MAIN(SystemDesktopTest)
#include "system_desktop_test.moc"

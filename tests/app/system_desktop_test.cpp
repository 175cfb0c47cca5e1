#include "system_desktop.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

// Edit Verses on Linux: the desktop's opener, xdg-open, is a stand-in on PATH here.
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

private:
    // Puts an xdg-open on PATH that runs `script` (sh), after noting its arguments in "opened".
    void fakeopener(const QByteArray& script);
    QString file() const { return folder->filePath(QStringLiteral("prayerv.txt")); }
    void open();
    // Whether the opener started last has ended and been seen to end.
    static bool openerdone() { return qApp->findChildren<QProcess*>().isEmpty(); }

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

QTEST_MAIN(SystemDesktopTest)
#include "system_desktop_test.moc"

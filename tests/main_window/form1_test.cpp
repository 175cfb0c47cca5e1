/*
 * Widget tests of Form1, driven through QTest on a real window. Before each slot, init makes a
 * fresh temporary folder, a VerseSource on prayerv.txt inside it, and a Form1 on that source and a
 * FakeDesktop. A test writes the file, or builds the defaults, before loadedform loads, shows and
 * activates the window. The tests then click or press keys and check the label text, the recorded
 * messages and failures, the clipboard, or pixels grabbed from the screen. cleanup tears down in
 * reverse order so that no test sees another's file, form or desktop hooks.
 */
#include "form1.h"
#include "verse_source.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The client area's palette colour, as looksAsLaidOut checks it; inked and contrast measure pixels
// against it.
const QColor background(255, 192, 128);

// Whether a pixel differs from the window's background: text, or the edge of text.
bool inked(QRgb pixel)
{
    // A channel must differ by more than 8 to count as ink, so pixels close to the background stay
    // blank.
    const int tolerance = 8;
    return qAbs(qRed(pixel) - background.red()) > tolerance ||
           qAbs(qGreen(pixel) - background.green()) > tolerance ||
           qAbs(qBlue(pixel) - background.blue()) > tolerance;
}

// Relative luminance and contrast ratio, as the Web Content Accessibility Guidelines define them.
double luminance(QColor colour)
{
    // Turns a gamma-encoded channel in 0..1 into linear light; for example 0.5 gives ((0.5 +
    // 0.055) / 1.055)^2.4 ≈ 0.214.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The least contrast between text and its background those guidelines ask for (level AA).
constexpr double readablecontrast = 4.5;

double contrast(QColor first, QColor second)
{
    const double lighter = std::max(luminance(first), luminance(second));
    const double darker = std::min(luminance(first), luminance(second));
    // The ratio runs from 1 for equal colours to 21 for black on white; the background (255, 192,
    // 128) has luminance ≈ 0.605, so black text on it gives 0.655 / 0.05 ≈ 13.1.
    return (lighter + 0.05) / (darker + 0.05);
}

QString verse(int index)
{
    // Decodes the entry of the default verses as UTF-8 using its own size.
    return QString::fromUtf8(orlinde::defaultverses[static_cast<std::size_t>(index)].data(),
                             static_cast<qsizetype>(orlinde::defaultverses[index].size()));
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from an empty folder and a form
// that has not loaded yet.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksAsLaidOut();
    void theWholeClientAreaIsTheBackgroundAtAnySize();
    void aWordLongerThanALineBreaksOntoTheNext_data();
    void aWordLongerThanALineBreaksOntoTheNext();
    void theVerseStandsOutUnderAnyColourScheme_data();
    void theVerseStandsOutUnderAnyColourScheme();
    void startupWithoutAFileBuildsTheDefaultOne();
    void startupWithAFileShowsItsFirstRecord();
    void startupWithAnEmptyFileSaysNoVerseWasFound();
    void startupLeavesAFileItCannotReadAlone();
    void startupReportsAReadFailureAndLeavesTheFileAlone();
    void aClickShowsTheNextVerse_data();
    void aClickShowsTheNextVerse();
    void clicksCycleThroughTheFile();
    void noVerseToShowKeepsTheShownOne();
    void editVersesRestartsTheCycleAfterTheEditor();
    void editVersesGoesOnWithoutTheFile_data();
    void editVersesGoesOnWithoutTheFile();
    void editorThatCannotStartEndsTheProgram();
    void keysShowTheNextVerse_data();
    void keysShowTheNextVerse();
    void ctrlCCopiesTheVerseShown();
    void everyLineEndShowsAndCopiesAsTheDesktopsOwn_data();
    void everyLineEndShowsAndCopiesAsTheDesktopsOwn();
    void aScreenReaderReadsTheVerse();
    void quitEndsTheProgramWithStatusZero_data();
    void quitEndsTheProgramWithStatusZero();

private:
    // The verse file lives inside the per-test temporary folder, which removes it when the folder
    // is reset.
    QString filepath() const { return folder->filePath(QStringLiteral("prayerv.txt")); }
    Form1& loadedform();
    void click(const char* target);
    QImage verseasshown() const;
    QString shownverse() const
    {
        return form->findChild<QLabel*>(QStringLiteral("Label2"))->text();
    }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<orlinde::VerseSource> verses;
    std::unique_ptr<Form1> form;
    FakeDesktop fake;
};

void Form1Test::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    verses = std::make_unique<orlinde::VerseSource>(filepath().toStdString());
    // load is not called here, so each test can write or remove the file before startup.
    form = std::make_unique<Form1>(*verses, fake.desktop());
}

void Form1Test::cleanup()
{
    // Reset in reverse order: the form refers to the source, and the source to a file inside the
    // folder.
    form.reset();
    verses.reset();
    folder.reset();
    // A fresh FakeDesktop drops the recorded messages, failures, editor files and hooks of the
    // last test.
    fake = FakeDesktop();
}

Form1& Form1Test::loadedform()
{
    // Loading before showing lets any startup message come while the window is still hidden.
    form->load();
    form->show();
    form->activateWindow();
    // qFatal rather than QVERIFY, whose early return does not fit a function that returns a
    // reference; later clicks and keys need the active window.
    if (!QTest::qWaitForWindowActive(form.get()))
        qFatal("the main window was never shown");
    return *form;
}

// The verse label as it is on the screen: the part of it inside the window.
QImage Form1Test::verseasshown() const
{
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label2"));
    // RGB32 makes each pixel() a plain QRgb that can be compared with the background.
    const QImage client =
        form->centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The label is 497 high from y = 48 but the client area is 217 high, so only rows 48 to 216
    // are grabbed.
    return client.copy(label->geometry() & client.rect());
}

void Form1Test::click(const char* target)
{
    // "background" names no label; any other target is looked up by object name.
    if (qstrcmp(target, "background") == 0) {
        // Below the heading and left of the verse: no label covers this point.
        QTest::mouseClick(form->centralWidget(), Qt::LeftButton, {}, QPoint(10, 200));
        return;
    }
    auto* label = form->findChild<QLabel*>(QString::fromLatin1(target));
    // Centred across the label and 20 pixels down, on the first line of text.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() / 2, 20));
}

void Form1Test::looksAsLaidOut()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Orlinde"));
    QWidget* client = form->centralWidget();
    // The client area keeps this size at startup; theWholeClientAreaIsTheBackgroundAtAnySize
    // measures from it.
    QCOMPARE(client->size(), QSize(671, 217));
    QCOMPARE(client->palette().color(QPalette::Window), QColor(255, 192, 128));
    QVERIFY(client->autoFillBackground());

    auto* heading = form->findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("Orlinde"));
    QCOMPARE(heading->geometry(), QRect(152, 8, 345, 49));
    QCOMPARE(heading->font().pointSizeF(), 22.5);
    QVERIFY(heading->font().bold() && heading->font().italic());
    QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    QCOMPARE(heading->alignment(), Qt::AlignHCenter | Qt::AlignTop);

    auto* verselabel = form->findChild<QLabel*>(QStringLiteral("Label2"));
    QVERIFY(verselabel);
    QCOMPARE(verselabel->text(), QStringLiteral("Label2"));
    QCOMPARE(verselabel->geometry(), QRect(40, 48, 569, 497));
    QCOMPARE(verselabel->font().pointSizeF(), 13.5);
    QVERIFY(verselabel->font().bold() && !verselabel->font().italic());
    QVERIFY(verselabel->wordWrap());
    QCOMPARE(verselabel->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Plain text makes any markup in a verse show as typed, not as formatting.
    QCOMPARE(verselabel->textFormat(), Qt::PlainText);

    const QList<QAction*> toplevel = form->menuBar()->actions();
    QCOMPARE(toplevel.size(), 2);
    QCOMPARE(toplevel[0]->text(), QStringLiteral("&File"));
    QVERIFY(toplevel[0]->menu());
    // The quit entry sits on the menu bar itself and has no menu, so choosing it acts at once.
    QCOMPARE(toplevel[1]->objectName(), QStringLiteral("qt"));
    QCOMPARE(toplevel[1]->text(), QStringLiteral("&quit"));
    QVERIFY(!toplevel[1]->menu());
    const QList<QAction*> file = toplevel[0]->menu()->actions();
    QCOMPARE(file.size(), 2);
    QCOMPARE(file[0]->objectName(), QStringLiteral("addv"));
    QCOMPARE(file[0]->text(), QStringLiteral("&Add Verse"));
    QCOMPARE(file[1]->objectName(), QStringLiteral("everses"));
    QCOMPARE(file[1]->text(), QStringLiteral("&Edit Verses"));
}

void Form1Test::theWholeClientAreaIsTheBackgroundAtAnySize()
{
    // Writes the default file first, so load finds a file and shows no building message.
    verses->builddefaults();
    loadedform();
    QWidget* client = form->centralWidget();
    QCOMPARE(client->size(), QSize(671, 217));
    const QRect verselabel = form->findChild<QLabel*>(QStringLiteral("Label2"))->geometry();
    const QPoint clientplace = client->mapTo(form.get(), QPoint(0, 0));

    form->resize(1200, 800);
    // QTRY_COMPARE waits because the window system applies the resize later.
    QTRY_COMPARE(form->size(), QSize(1200, 800));
    const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect designarea(clientplace, QSize(671, 217));
    for (const QPoint outside : {QPoint(1190, clientplace.y() + 5), QPoint(700, 400),
                                 QPoint(5, 790), QPoint(1195, 795), QPoint(300, 600)}) {
        QVERIFY(!designarea.contains(outside));
        QCOMPARE(QColor(shown.pixel(outside)), background);
    }
    // The client's corner and the label stay where they were: the window grows, the layout does
    // not stretch.
    QCOMPARE(client->mapTo(form.get(), QPoint(0, 0)), clientplace);
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("Label2"))->geometry(), verselabel);
}

void Form1Test::aWordLongerThanALineBreaksOntoTheNext_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("web address") << QStringLiteral(
        "https://www.example.org/prayerversesaboutaskingandreceivinginthegospelofjohn");
    QTest::newRow("long name") << QStringLiteral(
        "Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogochuchaf");
}

void Form1Test::aWordLongerThanALineBreaksOntoTheNext()
{
    QFETCH(QString, word);
    writebytes(filepath(), "\"Read " + word.toUtf8() + " today\"\r\n");
    loadedform();
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label2"));
    const int linesneeded =
        QFontMetrics(label->font()).horizontalAdvance(word) / label->width() + 1;
    QVERIFY(linesneeded >= 2);

    const QImage shown = verseasshown();
    // Nothing is drawn at the label's sides: no line runs past them.
    for (int y = 0; y < shown.height(); ++y) {
        // A line that ran past the label would leave ink in its first or last column.
        QVERIFY2(!inked(shown.pixel(0, y)) && !inked(shown.pixel(shown.width() - 1, y)),
                 qPrintable(QStringLiteral("text cut off at the side, %1 pixels down").arg(y)));
    }
    // The word takes as many lines as it needs: runs of rows with ink, blank rows between.
    int lines = 0;
    bool inaline = false;
    for (int y = 0; y < shown.height(); ++y) {
        bool any = false;
        for (int x = 0; x < shown.width() && !any; ++x)
            any = inked(shown.pixel(x, y));
        // A line starts at each inked row after a blank one.
        if (any && !inaline)
            ++lines;
        inaline = any;
    }
    // At least, not exactly: "Read" and "today" may wrap onto lines of their own.
    QVERIFY2(lines >= linesneeded, qPrintable(QStringLiteral("%1 lines shown").arg(lines)));
}

void Form1Test::theVerseStandsOutUnderAnyColourScheme_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(239, 239, 239) << QColor(0, 0, 0);
    QTest::newRow("dark") << QColor(53, 53, 53) << QColor(255, 255, 255);
    QTest::newRow("high contrast") << QColor(0, 0, 0) << QColor(255, 255, 0);
    QTest::newRow("orange text on dark") << QColor(30, 30, 30) << QColor(255, 192, 128);
}

void Form1Test::theVerseStandsOutUnderAnyColourScheme()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    const QPalette desktop = QApplication::palette();
    // Sets the window text and window colours, then Text and Base, so every role a label might
    // draw with follows the scheme.
    QPalette scheme(text, window);
    scheme.setColor(QPalette::Text, text);
    scheme.setColor(QPalette::Base, window);
    QApplication::setPalette(scheme);
    struct Restore
    {
        QPalette palette;
        // The destructor puts the desktop palette back even when a failed check returns early.
        ~Restore() { QApplication::setPalette(palette); }
    } restore{desktop};

    verses->builddefaults();
    loadedform();
    // The colour the text is drawn in is the one furthest from the background in the picture.
    const QImage shown = verseasshown();
    // Starts at 1, the contrast of any colour with itself.
    double textcontrast = 1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            textcontrast = std::max(textcontrast, contrast(QColor(shown.pixel(x, y)), background));
    QVERIFY2(textcontrast >= readablecontrast,
             qPrintable(QStringLiteral("contrast %1:1").arg(textcontrast)));
}

void Form1Test::startupWithoutAFileBuildsTheDefaultOne()
{
    bool fileexistedduringmessage = true;
    bool windowshownduringmessage = true;
    // Runs while the message is up; both flags start true, so the test proves they were false at
    // that moment.
    fake.onmessage = [&] {
        fileexistedduringmessage = QFile::exists(filepath());
        windowshownduringmessage = form->isVisible();
    };
    loadedform();
    QCOMPARE(qstrings(fake.messages),
             QStringList{QStringLiteral("prayer verses not found!  Building...")});
    QVERIFY(!fileexistedduringmessage);
    QVERIFY(!windowshownduringmessage);
    QCOMPARE(shownverse(), verse(0));
    QCOMPARE(readbytes(filepath()),
             readbytes(QStringLiteral(ORLINDE_TEST_DATA "/default_prayerv.txt")));
}

void Form1Test::startupWithAFileShowsItsFirstRecord()
{
    writebytes(filepath(), "\"mine\"\r\n\"second\"\r\n");
    loadedform();
    QVERIFY(fake.messages.empty());
    QCOMPARE(shownverse(), QStringLiteral("mine"));
}

void Form1Test::startupWithAnEmptyFileSaysNoVerseWasFound()
{
    writebytes(filepath(), "");
    loadedform();
    QCOMPARE(qstrings(fake.messages), QStringList{QStringLiteral("prayer verses not found!")});
    // Nothing was shown, so the label still has its placeholder text.
    QCOMPARE(shownverse(), QStringLiteral("Label2"));
    QCOMPARE(readbytes(filepath()), QByteArray());
}

void Form1Test::startupLeavesAFileItCannotReadAlone()
{
    // A folder at the file's name: load must throw rather than rebuild over it.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("prayerv.txt")));
    QVERIFY_THROWS_EXCEPTION(orlinde::VerseFileError, form->load());
    QVERIFY(fake.messages.empty());
    QVERIFY(QFileInfo(filepath()).isDir());
}

void Form1Test::startupReportsAReadFailureAndLeavesTheFileAlone()
{
#ifdef Q_OS_LINUX
    // A regular file that opens but fails on the first read, with EIO.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), filepath()));
    try {
        // A try block rather than QVERIFY_THROWS_EXCEPTION, so the message of the exception can be
        // checked too.
        form->load();
        QFAIL("the start-up went on past a failed read");
    } catch (const orlinde::VerseFileError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QLatin1String("Could not read")), e.what());
    }
    QVERIFY(fake.messages.empty());
    // The link still points where it did: load did not replace it with a built file.
    QCOMPARE(QFileInfo(filepath()).symLinkTarget(), QStringLiteral("/proc/self/mem"));
#else
    QSKIP("needs a file that fails on read");
#endif
}

void Form1Test::aClickShowsTheNextVerse_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("background") << QByteArray("background");
    QTest::newRow("heading") << QByteArray("Label1");
    QTest::newRow("verse") << QByteArray("Label2");
}

void Form1Test::aClickShowsTheNextVerse()
{
    QFETCH(QByteArray, target);
    verses->builddefaults();
    loadedform();
    click(target.constData());
    QCOMPARE(shownverse(), verse(1));
    click(target.constData());
    QCOMPARE(shownverse(), verse(2));
    // A right click at the same spot leaves the verse as it is.
    QTest::mouseClick(form->centralWidget(), Qt::RightButton, {}, QPoint(10, 200));
    QCOMPARE(shownverse(), verse(2));
}

void Form1Test::clicksCycleThroughTheFile()
{
    verses->builddefaults();
    loadedform();
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        click("Label2");
        shown << shownverse();
    }
    // Six clicks over the five default verses go through 1 to 4, wrap to 0, then reach 1 again.
    QCOMPARE(shown, (QStringList{verse(1), verse(2), verse(3), verse(4), verse(0), verse(1)}));
    QVERIFY(fake.messages.empty());
}

void Form1Test::noVerseToShowKeepsTheShownOne()
{
    writebytes(filepath(), "\"only\"\r\n");
    loadedform();
    // Removed after startup, so the click finds no file while the label still shows "only".
    QVERIFY(QFile::remove(filepath()));
    click("background");
    QCOMPARE(qstrings(fake.messages), QStringList{QStringLiteral("prayer verses not found!")});
    QCOMPARE(shownverse(), QStringLiteral("only"));
    QVERIFY(fake.failures.empty());
}

void Form1Test::editVersesRestartsTheCycleAfterTheEditor()
{
    writebytes(filepath(), "\"one\"\r\n\"two\"\r\n\"three\"\r\n");
    loadedform();
    // The click moves to "two" first, so the check after the editor shows the cycle restarting
    // rather than going on.
    click("background");
    bool fileheldopen = true;
    fake.oneditor = [&] {
        fileheldopen = verses->isopen();
        writebytes(filepath(), "\"edited\"\r\n\"two\"\r\n");
    };
    // Triggers the action directly instead of opening the menu.
    form->findChild<QAction*>(QStringLiteral("everses"))->trigger();
    QCOMPARE(fake.editorfiles, std::vector<std::string>{filepath().toStdString()});
    QVERIFY(!fileheldopen);
    QCOMPARE(shownverse(), QStringLiteral("two"));
    click("background");
    QCOMPARE(shownverse(), QStringLiteral("edited"));
    QVERIFY(fake.failures.empty());
}

void Form1Test::editVersesGoesOnWithoutTheFile_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no file") << false;
    QTest::newRow("a folder at the name") << true;
}

void Form1Test::editVersesGoesOnWithoutTheFile()
{
    QFETCH(bool, folder);
    writebytes(filepath(), "\"one\"\r\n");
    loadedform();
    fake.oneditor = [&] {
        // A failing QVERIFY here returns from the lambda only, though the failure is still
        // recorded.
        QVERIFY(QFile::remove(filepath()));
        if (folder)
            QVERIFY(QDir(this->folder->path()).mkdir(QStringLiteral("prayerv.txt")));
    };
    form->findChild<QAction*>(QStringLiteral("everses"))->trigger();
    QVERIFY(fake.failures.empty());
    QVERIFY(form->isVisible());

    click("background");
    QCOMPARE(qstrings(fake.messages), QStringList{QStringLiteral("prayer verses not found!")});
    QCOMPARE(shownverse(), QStringLiteral("one"));

    // The editor saves at last: the next click shows what it wrote.
    QVERIFY(QDir(this->folder->path()).rmdir(QStringLiteral("prayerv.txt")) || !folder);
    writebytes(filepath(), "\"saved\"\r\n");
    click("background");
    QCOMPARE(shownverse(), QStringLiteral("saved"));
    QVERIFY(fake.failures.empty());
}

void Form1Test::editorThatCannotStartEndsTheProgram()
{
    verses->builddefaults();
    loadedform();
    fake.oneditor = [] { throw std::runtime_error("Could not start the editor"); };
    form->findChild<QAction*>(QStringLiteral("everses"))->trigger();
    QCOMPARE(qstrings(fake.failures), QStringList{QStringLiteral("Could not start the editor")});
}

void Form1Test::keysShowTheNextVerse_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("right arrow") << int(Qt::Key_Right);
    QTest::newRow("n") << int(Qt::Key_N);
}

void Form1Test::keysShowTheNextVerse()
{
    QFETCH(int, key);
    verses->builddefaults();
    loadedform();
    // The column holds an int, so it is cast back to a key.
    QTest::keyClick(form.get(), Qt::Key(key));
    QCOMPARE(shownverse(), verse(1));
    QTest::keyClick(form.get(), Qt::Key(key));
    QCOMPARE(shownverse(), verse(2));
}

void Form1Test::ctrlCCopiesTheVerseShown()
{
    verses->builddefaults();
    loadedform();
    click("Label2");
    // Cleared first, so text left by an earlier test cannot pass the check.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), verse(1));
    QCOMPARE(shownverse(), verse(1));
}

void Form1Test::everyLineEndShowsAndCopiesAsTheDesktopsOwn_data()
{
    QTest::addColumn<QByteArray>("file");
    // The same two-line verse with CR LF, LF and lone CR, both inside the quotes and after the
    // record.
    QTest::newRow("CR LF, as every verse Orlinde adds")
        << QByteArray("\"First line\r\nsecond line\"\r\n");
    QTest::newRow("LF") << QByteArray("\"First line\nsecond line\"\n");
    QTest::newRow("a lone CR, as old Mac files") << QByteArray("\"First line\rsecond line\"\r");
}

void Form1Test::everyLineEndShowsAndCopiesAsTheDesktopsOwn()
{
    QFETCH(QByteArray, file);
    writebytes(filepath(), file);
    loadedform();
    const QString twolines = QStringLiteral("First line\nsecond line");
    QCOMPARE(shownverse(), twolines);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), twolines);
    // Two lines on the screen, not one with a space or a box in it.
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label2"));
    const QRect drawn =
        label->fontMetrics().boundingRect(label->rect(), label->alignment(), label->text());
    // The text's height divided by the line spacing counts the lines drawn; integer division gives
    // 2 for two lines.
    QCOMPARE(drawn.height() / label->fontMetrics().lineSpacing(), 2);
}

namespace {
// Kept at namespace scope because installUpdateHandler takes a plain function, which cannot
// capture.
QList<std::pair<QObject*, QAccessible::Event>> accessibilityevents;
void recordaccessibilityevent(QAccessibleEvent* event)
{
    accessibilityevents.append({event->object(), event->type()});
}
} // namespace

// The label reads as the verse, and each new verse turns up as a notification, which screen
// readers speak without the focus moving.
void Form1Test::aScreenReaderReadsTheVerse()
{
    verses->builddefaults();
    loadedform();
    auto* verselabel = form->findChild<QLabel*>(QStringLiteral("Label2"));
    auto* announcer = form->findChild<QWidget*>(QStringLiteral("VerseAnnouncer"));
    QVERIFY(announcer);
    accessibilityevents.clear();
    QAccessible::setActive(true); // as when a screen reader is running
    QAccessible::installUpdateHandler(recordaccessibilityevent);
    click("Label2");
    // Removed straight after the click, so events from the checks below are not recorded.
    QAccessible::installUpdateHandler(nullptr);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(verselabel);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), verse(1));
    QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(notification);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->text(QAccessible::Name), verse(1));
    QVERIFY(announcer->isVisible());
    // Visible but 0 by 0 and unfocusable, so the announcer takes no room on the screen and never
    // takes the focus.
    QCOMPARE(announcer->size(), QSize(0, 0));
    QVERIFY(!announcer->focusPolicy());
    // Qt hands change events on only where the platform has a screen reader bridge.
    if (QAccessible::isActive()) {
        QVERIFY(accessibilityevents.contains({verselabel, QAccessible::NameChanged}));
        QVERIFY(accessibilityevents.contains({announcer, QAccessible::ObjectShow}));
    }
    QAccessible::setActive(false);
}

void Form1Test::quitEndsTheProgramWithStatusZero_data()
{
    QTest::addColumn<bool>("viamenu");
    QTest::newRow("quit menu entry") << true;
    QTest::newRow("window frame's close control") << false;
}

void Form1Test::quitEndsTheProgramWithStatusZero()
{
    QFETCH(bool, viamenu);
    verses->builddefaults();
    loadedform();
    // Queued to run once exec has started the event loop, since an exit requested before exec has
    // no effect on it.
    QTimer::singleShot(0, form.get(), [&] {
        if (viamenu)
            form->findChild<QAction*>(QStringLiteral("qt"))->trigger();
        else
            form->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // If the window never quits, the watchdog ends the loop after 10 seconds with 99, and the
    // comparison fails instead of hanging.
    watchdog.start(10000);
    // exec returns the status the program exits with.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(fake.messages.empty());
    QVERIFY(fake.failures.empty());
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"

/*
 * Drives the Qt main window and its Add Verse window through QTest as a user would: clicks, keys,
 * pastes, input-method commits and accessibility edits. It then checks the file's bytes, the box's
 * text and focus, which window is visible, and what the fake desktop was asked to say. Each test
 * gets a fresh temporary folder holding a two-record file, a verse source on it, a shown main
 * window and a hidden add window. Cleanup destroys them in reverse, windows before the source they
 * read.
 */
#include "file_size_limit.h"
#include "form1.h"
#include "form2.h"
#include "verse_source.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

class Form2Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksAsLaidOut();
    void everyWindowAndControlHasAnAccessibleName();
    void screenReadersAnnounceItAsAWindow();
    void startsHiddenAndTakesTurnsWithTheMainWindow();
    void closeControlGoesBackToTheMainWindow();
    void aWindowComesBackRestoredInFrontAndReady_data();
    void aWindowComesBackRestoredInFrontAndReady();
    void tabMovesTheFocusAndEnterStartsANewLine();
    void doubleQuotesBecomeApostrophes_data();
    void doubleQuotesBecomeApostrophes();
    void undoTakesBackTextWithItsReplacedQuotes();
    void addAppendsTheTextAsOneRecord_data();
    void addAppendsTheTextAsOneRecord();
    void addKeepsEveryCharacterAsTheBoxHasIt_data();
    void addKeepsEveryCharacterAsTheBoxHasIt();
    void addsKeepTheirOrder();
    void theBoxEmptiesOnAddAndKeepsTextAcrossDone();
    void afterAddTheMainWindowShowsTheFirstRecord_data();
    void afterAddTheMainWindowShowsTheFirstRecord();
    void aFailedAddKeepsTheFileAndTheText();
    void aFailedAddOntoAFileThatCannotBeReadAgainKeepsTheVerse();
    void theBoxIsReadyForTyping();

private:
    // Every window built in init reads and writes this one file in the test's own folder.
    QString filepath() const { return folder->filePath(QStringLiteral("prayerv.txt")); }
    QPlainTextEdit* text() const
    {
        // Controls are found by object name, so these helpers return null if a window renames
        // them.
        return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    QPushButton* button(const char* name) const
    {
        return window->findChild<QPushButton*>(QLatin1String(name));
    }
    void opentheaddwindow();
    void type(const QString& verse);
    void add() { QTest::mouseClick(button("Command1"), Qt::LeftButton); }
    void done() { QTest::mouseClick(button("Command2"), Qt::LeftButton); }
    // The keyboard focus is in the box, with the caret after all its text.
    bool readyfortyping() const
    {
        return text()->hasFocus() && !text()->textCursor().hasSelection() &&
               text()->textCursor().position() == text()->toPlainText().size();
    }
    // Label2 on the main window holds the verse it shows.
    QString mainverse() const { return main->findChild<QLabel*>(QStringLiteral("Label2"))->text(); }

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<orlinde::VerseSource> verses;
    std::unique_ptr<Form1> main;
    std::unique_ptr<Form2> window;
    // Collects what the windows tell the user, for the tests to read.
    FakeDesktop fake;
};

void Form2Test::init()
{
    // A new temporary folder for each test, so one test's writes never reach another.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    writebytes(filepath(), "\"first\"\r\n\"second\"\r\n");
    verses = std::make_unique<orlinde::VerseSource>(filepath().toStdString());
    main = std::make_unique<Form1>(*verses, fake.desktop());
    // The add window takes the main window by reference, so it is built after it and, in cleanup,
    // destroyed first.
    window = std::make_unique<Form2>(*verses, *main, fake.desktop());
    main->load();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
}

void Form2Test::cleanup()
{
    window.reset();
    main.reset();
    verses.reset();
    folder.reset();
    // A new fake, so the next test's counts of messages and failures start at zero.
    fake = FakeDesktop();
}

// Key by key, as typed; Enter for a line break. Characters beyond ASCII come as a key event
// carrying the text, as an international keyboard sends them, one code point at a time.
void Form2Test::type(const QString& verse)
{
    for (qsizetype i = 0; i < verse.size(); ++i) {
        const QChar c = verse[i];
        // Return goes as a key so the box treats it as Enter; ASCII goes as key clicks; a high
        // surrogate is sent with its low half in one event, i stepping past the pair.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(text(), Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(text(), c.toLatin1());
        else if (c.isHighSurrogate() && i + 1 < verse.size())
            QTest::sendKeyEvent(QTest::Click, text(), Qt::Key_unknown, verse.mid(i++, 2),
                                Qt::NoModifier);
        else
            QTest::sendKeyEvent(QTest::Click, text(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void Form2Test::opentheaddwindow()
{
    // Opens the window as the menu does, through the addv action; qFatal aborts the run, since
    // every later check assumes the window is up.
    main->findChild<QAction*>(QStringLiteral("addv"))->trigger();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the add-verse window was never shown");
}

void Form2Test::looksAsLaidOut()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Add Verse"));
    QVERIFY(window->isWindow());
    QCOMPARE(window->size(), QSize(603, 132));
    // The shared background colour from window_look.h.
    QCOMPARE(window->palette().color(QPalette::Window), QColor(255, 192, 128));

    auto* heading = window->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(heading->text(), QStringLiteral("Orlinde"));
    QCOMPARE(heading->geometry(), QRect(80, 0, 353, 41));
    QCOMPARE(heading->font().pointSizeF(), 22.5);

    QCOMPARE(text()->geometry(), QRect(16, 40, 497, 33));
    // With the scroll bar always on, the box's text width stays the same whether or not the text
    // overflows.
    QCOMPARE(text()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text()->toPlainText(), QString());
    QCOMPARE(button("Command1")->text(), QStringLiteral("Add"));
    QCOMPARE(button("Command1")->geometry(), QRect(520, 40, 65, 33));
    QCOMPARE(button("Command2")->text(), QStringLiteral("Done"));
    QCOMPARE(button("Command2")->geometry(), QRect(464, 80, 121, 33));
}

void Form2Test::everyWindowAndControlHasAnAccessibleName()
{
    for (QWidget* top : {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(window.get())}) {
        QList<QWidget*> widgets{top};
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->objectName().startsWith(QLatin1String("qt_"))) // Qt's own parts
                continue;
            // Only labels, buttons and plain-text boxes are checked, the kinds a screen reader
            // names aloud.
            if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
                qobject_cast<QPlainTextEdit*>(child))
                widgets << child;
        }
        for (QWidget* widget : widgets) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName() + QLatin1String(" has no accessible name")));
        }
    }
}

void Form2Test::screenReadersAnnounceItAsAWindow()
{
    opentheaddwindow();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.get());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Add Verse"));
    // Four children, matching the heading, the box and the two buttons checked in looksAsLaidOut.
    QCOMPARE(face->childCount(), 4);
}

void Form2Test::startsHiddenAndTakesTurnsWithTheMainWindow()
{
    QVERIFY(!window->isVisible());
    opentheaddwindow();
    QVERIFY(window->isVisible());
    QVERIFY(!main->isVisible());
    done();
    QVERIFY(!window->isVisible());
    QVERIFY(main->isVisible());
}

void Form2Test::closeControlGoesBackToTheMainWindow()
{
    opentheaddwindow();
    // Closing the window as its close control does acts as Done.
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(main->isVisible());
}

void Form2Test::aWindowComesBackRestoredInFrontAndReady_data()
{
    // Each row minimises a different window before coming back to it.
    QTest::addColumn<bool>("addwindowminimised");
    QTest::newRow("Add Verse closed while minimised") << true;
    QTest::newRow("main window left while minimised") << false;
}

void Form2Test::aWindowComesBackRestoredInFrontAndReady()
{
    QFETCH(bool, addwindowminimised);
    if (!addwindowminimised) {
        main->showMinimized();
        // QTRY_VERIFY polls, since the window system may finish minimising after the call returns.
        QTRY_VERIFY(main->isMinimized());
    }
    opentheaddwindow();
    type(QStringLiteral("kept"));
    if (addwindowminimised) {
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        window->close(); // as from a task bar: the window does what Done does
    } else {
        done();
    }
    QVERIFY(main->isVisible());
    QVERIFY(!main->isMinimized());
    // Active as well as visible: the window must be in front, not just shown.
    QVERIFY(QTest::qWaitForWindowActive(main.get()));

    main->findChild<QAction*>(QStringLiteral("addv"))->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The typed text stayed, with the caret after it, so " too" appends to make "kept too".
    QTRY_VERIFY(readyfortyping());
    type(QStringLiteral(" too"));
    add();
    QVERIFY(readbytes(filepath()).endsWith("\"kept too\"\r\n"));
}

void Form2Test::tabMovesTheFocusAndEnterStartsANewLine()
{
    opentheaddwindow();
    QVERIFY(text()->hasFocus());
    type(QStringLiteral("one"));
    QTest::keyClick(text(), Qt::Key_Return);
    type(QStringLiteral("two"));
    // Escape leaves the text as it was.
    QTest::keyClick(text(), Qt::Key_Escape);
    QTest::keyClick(text(), Qt::Key_Tab);
    // The Tab moved the focus rather than being typed, so the text is still "one\ntwo".
    QCOMPARE(text()->toPlainText(), QStringLiteral("one\ntwo"));
    QVERIFY(button("Command1")->hasFocus());
    QTest::keyClick(button("Command1"), Qt::Key_Tab);
    QVERIFY(button("Command2")->hasFocus());
    QTest::keyClick(button("Command2"), Qt::Key_Escape);
    // Escape on a button does not close the window either.
    QVERIFY(window->isVisible());

    // Enter on the focused "Done" goes back; it is not a window-wide default.
    QTest::keyClick(button("Command2"), Qt::Key_Return);
    QVERIFY(main->isVisible());
    // Enter on Done added nothing: the file is as init wrote it.
    QCOMPARE(readbytes(filepath()), QByteArray("\"first\"\r\n\"second\"\r\n"));
}

void Form2Test::doubleQuotesBecomeApostrophes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("typed") << QStringLiteral("typed");
    QTest::newRow("pasted") << QStringLiteral("pasted");
    QTest::newRow("composed") << QStringLiteral("composed");
    // As on-screen keyboards and dictation put text in.
    QTest::newRow("inserted through accessibility") << QStringLiteral("inserted");
    QTest::newRow("replaced through accessibility") << QStringLiteral("replaced");
}

void Form2Test::doubleQuotesBecomeApostrophes()
{
    QFETCH(QString, how);
    opentheaddwindow();
    // A pair of double quotes and a line break, sent through each way text can enter the box.
    const QString verse = QStringLiteral("first \"line\"\nsecond");
    // Fetched for every row, so a box without an editable-text interface fails them all.
    QAccessibleEditableTextInterface* editable =
        QAccessible::queryAccessibleInterface(text())->editableTextInterface();
    QVERIFY(editable);
    if (how == QLatin1String("typed")) {
        type(verse);
    } else if (how == QLatin1String("pasted")) {
        QGuiApplication::clipboard()->setText(verse);
        text()->paste();
    } else if (how == QLatin1String("composed")) {
        QInputMethodEvent composed;
        composed.setCommitString(verse);
        QCoreApplication::sendEvent(text(), &composed);
    } else if (how == QLatin1String("inserted")) {
        editable->insertText(0, verse);
    } else {
        type(QStringLiteral("xyz"));
        // Replaces the three characters typed, 0 to 3, with the whole verse.
        editable->replaceText(0, 3, verse);
    }
    // The quotes are changed as the text comes in, so the record's own quotes stay the only double
    // quotes in it.
    QCOMPARE(text()->toPlainText(), QStringLiteral("first 'line'\nsecond"));
    add();
    // The LF from the box is written as CR LF inside the record.
    QCOMPARE(readbytes(filepath()),
             QByteArray("\"first\"\r\n\"second\"\r\n\"first 'line'\r\nsecond\"\r\n"));
}

void Form2Test::undoTakesBackTextWithItsReplacedQuotes()
{
    opentheaddwindow();
    type(QStringLiteral("Amen"));
    QAccessible::queryAccessibleInterface(text())->editableTextInterface()->insertText(
        0, QStringLiteral("say \"so\" "));
    QCOMPARE(text()->toPlainText(), QStringLiteral("say 'so' Amen"));
    // The accessibility insert is one undo step, quotes already replaced: the first Ctrl+Z takes
    // back "say 'so' " whole, the second the typed "Amen".
    QTest::keyClick(text(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text()->toPlainText(), QStringLiteral("Amen"));
    QTest::keyClick(text(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text()->toPlainText(), QString());
    // Two redos bring both steps back in order.
    QTest::keyClick(text(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(text(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(text()->toPlainText(), QStringLiteral("say 'so' Amen"));
}

void Form2Test::addAppendsTheTextAsOneRecord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("record");
    // An empty box still writes a record: two quotes and CR LF.
    QTest::newRow("empty box") << QString() << QByteArray("\"\"\r\n");
    QTest::newRow("spaces and punctuation")
        << QStringLiteral("Psalm 5:3  In the morning, Yahweh; you'll hear")
        << QByteArray("\"Psalm 5:3  In the morning, Yahweh; you'll hear\"\r\n");
    // Text is written as UTF-8, two bytes for ú and three for the em dash.
    QTest::newRow("not ascii") << QStringLiteral("Jes\u00fas \u2014 ora")
                               << QByteArray("\"Jes\xC3\xBAs \xE2\x80\x94 ora\"\r\n");
}

void Form2Test::addAppendsTheTextAsOneRecord()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, record);
    opentheaddwindow();
    type(typed);
    add();
    QCOMPARE(readbytes(filepath()), QByteArray("\"first\"\r\n\"second\"\r\n") + record);
    // A successful add says nothing to the user.
    QVERIFY(fake.messages.empty());
}

void Form2Test::addKeepsEveryCharacterAsTheBoxHasIt_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("verse");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("record");
    // Each record is the bytes between the quotes; the literal is split so that b is not read as
    // more hex digits of the escape.
    QTest::newRow("no-break space") << false << QStringLiteral("a\u00a0b") << 1
                                    << QByteArray("a\xC2\xA0"
                                                  "b");
    QTest::newRow("line separator") << false << QStringLiteral("a\u2028b") << 1
                                    << QByteArray("a\xE2\x80\xA8"
                                                  "b");
    QTest::newRow("emoji") << false << QStringLiteral("pray \U0001F64F") << 1
                           << QByteArray("pray \xF0\x9F\x99\x8F");
    QTest::newRow("combining mark")
        << false << QStringLiteral("Jose\u0301") << 1 << QByteArray("Jose\xCC\x81");
    QTest::newRow("pasted no-break space and line separator")
        << true << QStringLiteral("a\u00a0b\u2028c") << 1
        << QByteArray("a\xC2\xA0"
                      "b\xE2\x80\xA8"
                      "c");
    // The box itself makes these a new line, as Enter does: the record holds what it shows.
    QTest::newRow("paragraph separator")
        << false << QStringLiteral("a\u2029b") << 2 << QByteArray("a\r\nb");
    // The box turns these two marks into block breaks, as it does the paragraph separator: three
    // blocks, written with CR LF between them.
    QTest::newRow("text document's frame marks")
        << true << QStringLiteral("a\ufdd0b\ufdd1c") << 3 << QByteArray("a\r\nb\r\nc");
}

void Form2Test::addKeepsEveryCharacterAsTheBoxHasIt()
{
    QFETCH(bool, pasted);
    QFETCH(QString, verse);
    QFETCH(int, lines);
    QFETCH(QByteArray, record);
    opentheaddwindow();
    if (pasted) {
        QGuiApplication::clipboard()->setText(verse);
        text()->paste();
    } else {
        type(verse);
    }
    // Checked before adding, so a row fails here if the box splits lines other than as the record
    // expects.
    QCOMPARE(text()->blockCount(), lines);
    add();
    QCOMPARE(readbytes(filepath()), "\"first\"\r\n\"second\"\r\n\"" + record + "\"\r\n");
}

void Form2Test::addsKeepTheirOrder()
{
    opentheaddwindow();
    type(QStringLiteral("third"));
    add();
    type(QStringLiteral("line one"));
    QTest::keyClick(text(), Qt::Key_Return);
    type(QStringLiteral("line two"));
    add();
    // Enter in the box gives LF; the file's line end is CR LF, inside a record too.
    QCOMPARE(readbytes(filepath()),
             QByteArray("\"first\"\r\n\"second\"\r\n\"third\"\r\n\"line one\r\nline two\"\r\n"));
    // The multi-line verse reads back as one record.
    verses->close();
    // Reopens the file so reading starts again at its first record.
    QVERIFY(!verses->open());
    QStringList records;
    for (int i = 0; i < 5; ++i)
        records << QString::fromStdString(verses->nextverse().value_or("<not found>"));
    // Five reads of four records wrap round to "first".
    QCOMPARE(records, (QStringList{"first", "second", "third", "line one\r\nline two", "first"}));
}

void Form2Test::theBoxEmptiesOnAddAndKeepsTextAcrossDone()
{
    opentheaddwindow();
    type(QStringLiteral("added"));
    add();
    // The box empties after a successful add, but the window stays up for the next verse.
    QCOMPARE(text()->toPlainText(), QString());
    QVERIFY(window->isVisible());
    type(QStringLiteral("not sent yet"));
    done();
    opentheaddwindow();
    // Done hides the window without clearing the box.
    QCOMPARE(text()->toPlainText(), QStringLiteral("not sent yet"));
}

void Form2Test::afterAddTheMainWindowShowsTheFirstRecord_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file with records")
        << QByteArray("\"first\"\r\n\"second\"\r\n") << QStringLiteral("first");
    // From an empty file, the first record after the add is the new one.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("new one");
}

void Form2Test::afterAddTheMainWindowShowsTheFirstRecord()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, shown);
    writebytes(filepath(), before);
    verses->close();
    QVERIFY(!verses->open());
    // Moving on first makes the verse shown differ from the first record, so the result shows the
    // add reset the cycle.
    QTest::mouseClick(main->centralWidget(), Qt::LeftButton, {}, QPoint(10, 200)); // to "second"
    opentheaddwindow();
    type(QStringLiteral("new one"));
    add();
    done();
    // After Done the main window shows the first record, not the verse after "second".
    QCOMPARE(mainverse(), shown);
}

void Form2Test::aFailedAddKeepsTheFileAndTheText()
{
    const QByteArray before = readbytes(filepath());
    opentheaddwindow();
    type(QStringLiteral("a verse that does not fit on the disk"));
    {
        // The limit lets the file grow only 10 bytes, less than the new record, so the append
        // fails.
        const FileSizeLimit full(static_cast<rlim_t>(before.size()) + 10);
        add();
    }
    QCOMPARE(readbytes(filepath()), before);
    QCOMPARE(text()->toPlainText(), QStringLiteral("a verse that does not fit on the disk"));
    // One message, naming the file and the system's reason for the failed write.
    QCOMPARE(fake.messages.size(), 1u);
    const QString message = QString::fromStdString(fake.messages[0]);
    QVERIFY2(message.contains(filepath()) && message.contains(QLatin1String("File too large")),
             qPrintable(message));
    QVERIFY(fake.failures.empty());
    QVERIFY(window->isVisible());
    // Nothing changed in the file: reading goes on where it was.
    QVERIFY(verses->isopen());
}

void Form2Test::aFailedAddOntoAFileThatCannotBeReadAgainKeepsTheVerse()
{
    opentheaddwindow();
    // A folder in the file's place makes the add fail with the system's "Is a directory" reason.
    QVERIFY(QFile::remove(filepath()));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("prayerv.txt")));
    type(QStringLiteral("kept"));
    add();
    QVERIFY(fake.failures.empty());
    QCOMPARE(fake.messages.size(), 1u);
    const QString message = QString::fromStdString(fake.messages[0]);
    QVERIFY2(message.startsWith(QLatin1String("The verse was not added.\n")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("Is a directory")), qPrintable(message));
    // The verse stays in the box to be added again.
    QCOMPARE(text()->toPlainText(), QStringLiteral("kept"));
}

void Form2Test::theBoxIsReadyForTyping()
{
    opentheaddwindow();
    QTRY_VERIFY(readyfortyping());

    type(QStringLiteral("added"));
    QTest::keyClick(text(), Qt::Key_Tab);
    QVERIFY(button("Command1")->hasFocus());
    // Space on the focused Add button adds, as a click does.
    QTest::keyClick(button("Command1"), Qt::Key_Space);
    QCOMPARE(text()->toPlainText(), QString());
    // After an add by key the focus goes back into the box, caret at the end.
    QTRY_VERIFY(readyfortyping());

    type(QStringLiteral("kept"));
    // Home moves the caret to the start, so readyfortyping holds again only if the failed add puts
    // it back at the end.
    QTest::keyClick(text(), Qt::Key_Home);
    {
        // 4 bytes more than the file: the new record cannot fit.
        const FileSizeLimit full(static_cast<rlim_t>(readbytes(filepath()).size()) + 4);
        add();
    }
    QCOMPARE(fake.messages.size(), 1u);
    QCOMPARE(text()->toPlainText(), QStringLiteral("kept"));
    QTRY_VERIFY(readyfortyping());

    // Shown again after Done, with the focus on Done when it was left.
    QTest::keyClick(text(), Qt::Key_Home);
    // Leaving with the focus on Done must not keep it there: shown again, the box takes it back.
    button("Command2")->setFocus();
    done();
    opentheaddwindow();
    QTRY_VERIFY(readyfortyping());
    type(QStringLiteral(" too"));
    add();
    // The text kept across the failed add and Done is added whole, after the earlier record.
    QVERIFY(readbytes(filepath()).endsWith("\"added\"\r\n\"kept too\"\r\n"));
}

QTEST_MAIN(Form2Test)
#include "form2_test.moc"

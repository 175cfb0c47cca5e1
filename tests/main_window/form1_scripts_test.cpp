#include "form1.h"
#include "verse_source.h"
#include "window_test_support.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

// Verses in scripts "MS Sans Serif" lacks are drawn, each character in a font that has it: not as
// the boxes of characters no font has.
class Form1ScriptsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyScriptIsDrawn_data();
    void everyScriptIsDrawn();
};

namespace {

// The same number of characters as `verse`, spaces where it has them, from the private use area,
// which no font has.
QString privateuse(const QString& verse)
{
    QString boxes;
    char16_t next = 0xE000;
    for (const QChar c : verse)
        boxes += c == u' ' ? c : QChar(next++);
    return boxes;
}

} // namespace

void Form1ScriptsTest::everyScriptIsDrawn_data()
{
    QTest::addColumn<QString>("verse");
    QTest::newRow("Hebrew") << QStringLiteral(u"שמע תפלתי יהוה");
    QTest::newRow("Arabic") << QStringLiteral(u"ادعوني أستجب لكم");
    QTest::newRow("Chinese") << QStringLiteral(
        u"你们祈求，就给你们；寻找，就寻见；叩门，就给你们开门。因为凡祈求的，就得着");
}

void Form1ScriptsTest::everyScriptIsDrawn()
{
    QFETCH(QString, verse);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("prayerv.txt"));
    writebytes(file, '"' + verse.toUtf8() + "\"\r\n\"" + privateuse(verse).toUtf8() + "\"\r\n");
    orlinde::VerseSource verses(std::filesystem::path(file.toStdU16String()));
    FakeDesktop fake;
    Form1 form(verses, fake.desktop());
    form.load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* label = form.findChild<QLabel*>(QStringLiteral("Label2"));
    QCOMPARE(label->text(), verse);
    const QImage drawn = label->grab().toImage();
    QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(label->text(), privateuse(verse));
    QVERIFY2(drawn != label->grab().toImage(), "drawn as the boxes of missing characters");
}

QTEST_MAIN(Form1ScriptsTest)
#include "form1_scripts_test.moc"

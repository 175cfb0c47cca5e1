#include "form1.h"
#include "form2.h"
#include "system_desktop.h"
#include "verse_source.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orlinde"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orlinde"));
    QApplication::setApplicationVersion(QStringLiteral(ORLINDE_VERSION));

    orlinde::VerseSource verses;
    const Desktop desktop = systemdesktop();
    Form1 form1(verses, desktop);
    Form2 form2(verses, form1, desktop);
    try {
        form1.load();
    } catch (const std::exception& e) {
        reportfailure(QString::fromUtf8(e.what()));
        return 1;
    }
    form1.show();
    return app.exec();
}

#include "form2.h"

#include "form1.h"
#include "verse_text_box.h"
#include "window_look.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

using windowlook::twips;

namespace {

QPushButton* createbutton(const QString& caption, const char* name, const QRect& geometry,
                          QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Enter clicks the focused button only: neither is the window's default.
    button->setAutoDefault(true);
    return button;
}

// A plain QWidget is announced as a part of some window; this one is a window of its own.
QAccessibleInterface* accessiblewindow(const QString& classname, QObject* object)
{
    if (classname == QLatin1String("Form2") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// Shows a window as the one to use now: restored if it was minimised, in front, with the keyboard.
void bringup(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void announceasawindow()
{
    QAccessible::installFactory(accessiblewindow);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(announceasawindow)

Form2::Form2(orlinde::VerseSource& verses, Form1& form1, Desktop desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), form1_(form1), core_(verses, form1.core(), std::move(desktop))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Add Verse"));
    setAccessibleName(QStringLiteral("Add Verse"));
    windowlook::paintbackground(this);
    setFixedSize(twips(9045, 1980));

    Label1 = windowlook::createheading(this, twips(1200, 0, 5295, 615));

    Text1 = new VerseTextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(240, 600, 7455, 495));
    Text1->setAccessibleName(tr("Verse to add"));

    Command1 = createbutton(QStringLiteral("Add"), "Command1", twips(7800, 600, 975, 495), this);
    connect(Command1, &QPushButton::clicked, this, &Form2::addverse);
    Command2 = createbutton(QStringLiteral("Done"), "Command2", twips(6960, 1200, 1815, 495), this);
    connect(Command2, &QPushButton::clicked, this, &Form2::returntomain);

    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    Text1->setFocus();

    connect(&form1_, &Form1::addverserequested, this, &Form2::showinsteadofmain);
}

void Form2::showinsteadofmain()
{
    form1_.hide();
    bringup(*this);
    readyfortyping();
}

void Form2::returntomain()
{
    hide();
    bringup(form1_);
}

void Form2::closeEvent(QCloseEvent* event)
{
    event->ignore();
    returntomain();
}

void Form2::addverse()
{
    core_.addverse(Text1->verse().toStdString(), [this] { Text1->clear(); });
    readyfortyping();
}

// The next verse can be typed at once: the focus is in the box, after any text kept there.
void Form2::readyfortyping()
{
    Text1->setFocus();
    Text1->moveCursor(QTextCursor::End);
}

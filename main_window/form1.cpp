#include "form1.h"

#include "verse_announcer.h"
#include "verse_label.h"
#include "window_look.h"

#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>

using windowlook::twips;

Form1::Form1(orlinde::VerseSource& verses, Desktop desktop, QWidget* parent)
    : QMainWindow(parent), core_(verses, std::move(desktop), [this](const std::string& verse) {
          setverse(QString::fromStdString(verse));
      })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orlinde"));
    setAccessibleName(QStringLiteral("Orlinde"));
    createlabels();
    createmenus();
    createshortcuts();
}

void Form1::createlabels()
{
    // The whole client area, however large the window is made, is the window's background; the
    // controls keep their places in its top left corner.
    auto* client = new QWidget(this);
    windowlook::paintbackground(client);
    client->setMinimumSize(twips(10065, 3255));
    client->resize(client->minimumSize());
    setCentralWidget(client);

    Label1 = windowlook::createheading(client, twips(2280, 120, 5175, 735));

    // Taller than the window on purpose: a long verse is cut off at the bottom edge.
    Label2 = new VerseLabel(QStringLiteral("Label2"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFont(windowlook::font(13.5));
    QPalette palette = Label2->palette();
    palette.setColor(QPalette::WindowText, windowlook::versetext);
    Label2->setPalette(palette);
    Label2->setGeometry(twips(600, 720, 8535, 7455));
    // No accessible name of its own: a screen reader reads the verse itself.
    Label2->setAccessibleDescription(tr("The verse shown"));
    announcer_ = new VerseAnnouncer(client);
}

void Form1::createmenus()
{
    f = menuBar()->addMenu(QStringLiteral("&File"));
    f->setObjectName(QStringLiteral("f"));

    addv = f->addAction(QStringLiteral("&Add Verse"));
    addv->setObjectName(QStringLiteral("addv"));
    connect(addv, &QAction::triggered, this, &Form1::addverserequested);

    everses = f->addAction(QStringLiteral("&Edit Verses"));
    everses->setObjectName(QStringLiteral("everses"));
    connect(everses, &QAction::triggered, this, &Form1::editverses);

    qt = menuBar()->addAction(QStringLiteral("&quit"));
    qt->setObjectName(QStringLiteral("qt"));
    connect(qt, &QAction::triggered, this, &Form1::quit);
}

// The keys a desktop user expects, beside the click: next verse, and copy the verse shown.
void Form1::createshortcuts()
{
    auto* next = new QAction(tr("Next Verse"), this);
    next->setShortcuts(
        {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_N)});
    connect(next, &QAction::triggered, this, &Form1::showverse);
    addAction(next);

    auto* copy = new QAction(tr("Copy Verse"), this);
    copy->setShortcuts(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &Form1::copyverse);
    addAction(copy);
}

void Form1::load()
{
    core_.load();
}

void Form1::showverse()
{
    core_.showverse();
}

void Form1::setverse(const QString& verse)
{
    Label2->setText(verse);
    // The label's accessible name is its text: tell screen readers it has changed.
    QAccessibleEvent changed(Label2, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (isVisible())
        announcer_->announce(verse);
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The first verse is set before the window is shown: it is told once the window is there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !announced_) {
        announced_ = true;
        announcer_->announce(Label2->text());
    }
}

void Form1::mouseReleaseEvent(QMouseEvent* event)
{
    // Clicks on the labels come here too: they pass mouse events on to the window.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showverse();
}

void Form1::closeEvent(QCloseEvent* event)
{
    event->accept();
    quit();
}

void Form1::editverses()
{
    core_.editverses();
}

void Form1::copyverse()
{
    QGuiApplication::clipboard()->setText(Label2->text());
}

void Form1::quit()
{
    QCoreApplication::exit(0);
}

/*
 * Gives screen readers each new verse as a notification without taking focus. The first announcer
 * built installs a factory that gives any VerseAnnouncer the Notification role, and announce hides
 * the widget, sets the verse as its name, then shows it again.
 */
#include "verse_announcer.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface* notificationinterface(const QString&, QObject* object)
{
    if (auto* announcer = qobject_cast<VerseAnnouncer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

VerseAnnouncer::VerseAnnouncer(QWidget* parent) : QWidget(parent)
{
    // The function-local static runs the lambda only once, so later announcers never install the
    // factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(notificationinterface);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("VerseAnnouncer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

void VerseAnnouncer::announce(const QString& verse)
{
    // Readers present a notification when it turns up, not when its text changes.
    hide();
    setAccessibleName(verse);
    show();
}

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

// Ends the event loop once `widget` is first on screen and painted: the end of a start-up.
class QuitWhenExposed : public QObject
{
public:
    explicit QuitWhenExposed(QWidget& widget) : QObject(&widget)
    {
        widget.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            // Queued, so the window's own handling of the expose, its first paint, comes first.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
        return false;
    }
};

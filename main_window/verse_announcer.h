#pragma once

#include <QWidget>

// Tells screen readers a new verse without taking the keyboard focus: an object they present as
// a notification when it is shown (Orca speaks those, and ignores a label's changed text), shown
// again with each verse. It takes no space and draws nothing.
class VerseAnnouncer : public QWidget
{
    Q_OBJECT

public:
    explicit VerseAnnouncer(QWidget* parent);

    void announce(const QString& verse);
};

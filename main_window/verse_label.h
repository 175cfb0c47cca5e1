#pragma once

#include <QLabel>

// The label that shows a verse. It wraps at word boundaries as any label does, and a word longer
// than a line (a web address, a long name) breaks onto the next line, as a Windows label breaks
// it, so nothing of a verse is hidden at its sides.
class VerseLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VerseLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

#include <QPlainTextEdit>

// The box a new verse is typed in. A double quote would end the verse's record in the verse file,
// so every double quote that reaches the box, typed, composed, pasted or dropped, becomes an
// apostrophe. Tab moves the focus on; Enter starts a new line.
class VerseTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit VerseTextBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

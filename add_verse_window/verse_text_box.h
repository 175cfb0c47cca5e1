#pragma once

#include <QPlainTextEdit>

// The box a new verse is typed in. A double quote would end the verse's record in the verse file,
// so every double quote that reaches the box becomes an apostrophe, whichever way it came: typed,
// composed, pasted, dropped, or put in by an on-screen keyboard or dictation through the
// accessibility interface. Tab moves the focus on; Enter starts a new line.
class VerseTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit VerseTextBox(QWidget* parent = nullptr);

    // The verse as the box holds it, every character as it stands (no-break spaces and line
    // separators too, which toPlainText() would change), its lines separated by LF.
    QString verse() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // For the ways in that do not pass through the box's own handlers.
    void replacedoublequotes();

    // The undo steps the box had after its text last changed: an undo takes one away.
    int undosteps_ = 0;
};

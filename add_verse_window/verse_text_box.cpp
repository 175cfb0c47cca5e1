#include "verse_text_box.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString doublequote = QStringLiteral("\"");
const QString apostrophe = QStringLiteral("'");

QString withoutdoublequotes(QString text)
{
    return text.replace(doublequote, apostrophe);
}

} // namespace

VerseTextBox::VerseTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChanged, this, &VerseTextBox::replacedoublequotes);
}

QString VerseTextBox::verse() const
{
    QStringList lines;
    for (QTextBlock line = document()->begin(); line.isValid(); line = line.next())
        lines << line.text();
    return lines.join(QLatin1Char('\n'));
}

void VerseTextBox::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().contains(doublequote)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent apostrophekey(event->type(), Qt::Key_Apostrophe, event->modifiers(),
                            event->nativeScanCode(), event->nativeVirtualKey(),
                            event->nativeModifiers(), withoutdoublequotes(event->text()),
                            event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&apostrophekey);
    event->setAccepted(apostrophekey.isAccepted());
}

void VerseTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().contains(doublequote)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent composed(event->preeditString(), event->attributes());
    composed.setCommitString(withoutdoublequotes(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&composed);
}

void VerseTextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QMimeData plain;
    plain.setText(withoutdoublequotes(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

// Text can also change with no handler of the box's in between: through the accessibility
// interface, as on-screen keyboards and dictation put it in. The document says when it has.
void VerseTextBox::replacedoublequotes()
{
    QTextDocument* text = document();
    const bool undone = text->availableUndoSteps() < undosteps_;
    undosteps_ = text->availableUndoSteps();
    QTextCursor quote = text->find(doublequote);
    if (quote.isNull())
        return;
    // New input empties the redo list: a double quote back with steps left to redo came back by
    // an undo or a redo of the step that brought it, whose replacement is the step after it. Both
    // go together, or an undo would only bring the quote back to be replaced again.
    if (text->isRedoAvailable()) {
        if (undone)
            text->undo();
        else
            text->redo();
        return;
    }
    QTextCursor edit(text);
    edit.beginEditBlock();
    while (!quote.isNull()) {
        const int at = quote.selectionStart();
        // The apostrophe goes in after the quote before the quote goes: every caret and
        // selection, the user's too, stays on the same characters.
        edit.setPosition(at + 1);
        edit.insertText(apostrophe);
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        quote = text->find(doublequote, at + 1);
    }
    edit.endEditBlock();
}

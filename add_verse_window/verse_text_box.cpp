#include "verse_text_box.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString doublequote = QStringLiteral("\"");
const QString apostrophe = QStringLiteral("'");

} // namespace

VerseTextBox::VerseTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The document itself, not the ways into it: whatever changed it, the change is done here.
    connect(document(), &QTextDocument::contentsChanged, this, &VerseTextBox::replacedoublequotes);
}

QString VerseTextBox::verse() const
{
    QStringList lines;
    for (QTextBlock line = document()->begin(); line.isValid(); line = line.next())
        lines << line.text();
    return lines.join(QLatin1Char('\n'));
}

void VerseTextBox::replacedoublequotes()
{
    QTextCursor quote = document()->find(doublequote);
    if (quote.isNull())
        return;
    // One step with the change that brought the quotes: an undo takes both back.
    QTextCursor edit(document());
    edit.joinPreviousEditBlock();
    while (!quote.isNull()) {
        const int at = quote.selectionStart();
        // The apostrophe goes in after the quote before the quote goes: every caret and
        // selection, the user's too, stays on the same characters.
        edit.setPosition(at + 1);
        edit.insertText(apostrophe);
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        quote = document()->find(doublequote, at + 1);
    }
    edit.endEditBlock();
}

#include "verse_text_box.h"

#include <QKeyEvent>
#include <QMimeData>

namespace {

QString withoutdoublequotes(QString text)
{
    return text.replace(QLatin1Char('"'), QLatin1Char('\''));
}

} // namespace

VerseTextBox::VerseTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void VerseTextBox::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().contains(QLatin1Char('"'))) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent apostrophe(event->type(), Qt::Key_Apostrophe, event->modifiers(),
                         event->nativeScanCode(), event->nativeVirtualKey(),
                         event->nativeModifiers(), withoutdoublequotes(event->text()),
                         event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&apostrophe);
    event->setAccepted(apostrophe.isAccepted());
}

void VerseTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().contains(QLatin1Char('"'))) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent apostrophe(event->preeditString(), event->attributes());
    apostrophe.setCommitString(withoutdoublequotes(event->commitString()),
                               event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&apostrophe);
}

void VerseTextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QMimeData plain;
    plain.setText(withoutdoublequotes(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}

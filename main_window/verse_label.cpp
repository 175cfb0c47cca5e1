#include "verse_label.h"

#include <QPainter>
#include <QTextOption>

VerseLabel::VerseLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void VerseLabel::paintEvent(QPaintEvent*)
{
    // A verse read from the file has CR LF between its lines: each is one line break.
    QString shown = text();
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QTextOption layout(alignment());
    layout.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(contentsRect()), shown, layout);
}

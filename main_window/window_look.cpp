/*
 * Builds the bold fonts, the grey heading label and the background fill that the windows share.
 */
#include "window_look.h"

#include <QLabel>
#include <QPalette>

namespace windowlook {

QFont font(qreal pointsize, bool italic)
{
    // Every font made here is bold; the style hint steers Qt's fallback to a sans serif when the
    // named family is missing.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointsize);
    font.setBold(true);
    font.setItalic(italic);
    return font;
}

QLabel* createheading(QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(QStringLiteral("Orlinde"), parent);
    label->setObjectName(QStringLiteral("Label1"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font(22.5, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(palette);
    label->setGeometry(geometry);
    return label;
}

void paintbackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    // Without auto fill, the palette's Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
}

} // namespace windowlook

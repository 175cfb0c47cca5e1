#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

// The look both windows share. Positions and sizes are kept in twips, as the windows were laid
// out, and converted here once.
namespace windowlook {

// A twip is 1/20 of a point: 15 of them make one pixel at 96 dots per inch, one logical pixel.
inline constexpr int twipsperpixel = 15;

constexpr int twips(int value)
{
    return value / twipsperpixel;
}
constexpr QSize twips(int width, int height)
{
    return {twips(width), twips(height)};
}
constexpr QRect twips(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

inline const QColor background(255, 192, 128);
// The verse's colour: the usual dark text, whatever the desktop's colour scheme, since it stands
// on the windows' own light background.
inline const QColor versetext(0, 0, 0);

// "MS Sans Serif", or the system's sans serif where it is missing.
QFont font(qreal pointsize, bool italic = false);

// The grey "Orlinde" heading at the top of each window.
QLabel* createheading(QWidget* parent, const QRect& geometry);

// Fills the widget with the background colour.
void paintbackground(QWidget* widget);

} // namespace windowlook

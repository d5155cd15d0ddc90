/*
 * Gives every popup menu one look. The stylesheet sets the frame, item spacing and selection,
 * while paintEvent paints the white background and grey picture bar beneath the items and then
 * draws check marks by hand, because the stylesheet hides Qt's own indicator. Item pictures are
 * drawn in code through picture() at three pixel ratios. settingsMenuPicture and helpMenuPicture
 * choose a picture by index, and submenus from addPopup are PopupMenus as well, so they share the
 * style.
 */
#include "app/menus.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace {

// The bar is narrower than the items' 32-pixel left padding, so item text starts to the right of
// it and only the pictures fall on the grey.
constexpr int PictureBarWidth = 26;
const QColor PictureBar(214, 211, 206);

// Backgrounds are transparent so the fill from paintEvent shows through. The zero-size indicator
// hides Qt's check box, and the 24-pixel right padding leaves room for the mark drawn by
// drawCheckMarks.
const char *const MenuStyle = R"(
QMenu { background: transparent; border: 1px solid rgb(0, 44, 200); color: black; }
QMenu::item { height: 21px; padding: 0px 24px 0px 32px; background: transparent; color: black; }
QMenu::item:selected { background: rgb(198, 211, 239); border: 1px solid rgb(49, 105, 198); }
QMenu::separator { height: 1px; margin: 2px 0px 2px 30px; background: rgb(132, 130, 132); }
QMenu::icon { padding-left: 5px; }
QMenu::indicator { width: 0px; height: 0px; }
)";

// A 16-pixel picture, drawn again for screens at 150 % and 200 % so that it
// stays sharp there.
QIcon picture(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    // Each pixmap has 16 × ratio device pixels, for example 24 × 24 at 1.5. Setting the device
    // pixel ratio keeps the painter's coordinates at 16 × 16, so one draw function serves all
    // three sizes, and QIcon picks the pixmap that matches the screen.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        // Painting is ended before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A rounded square in the colour, outlined in a darker shade, with a half-transparent white stroke
// near the top as a highlight.
QIcon swatch(const QColor &color)
{
    return picture([color](QPainter &p) {
        p.setPen(color.darker(160));
        p.setBrush(color);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.drawLine(QPointF(4, 5), QPointF(9, 5));
    });
}

QIcon skinsPicture()
{
    return picture([](QPainter &p) {
        const QColor colors[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 90, 200)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(colors[i].darker(150));
            p.setBrush(colors[i]);
            // Each circle moves 3.5 pixels down and right: they start at 1, 4.5 and 8, so the last
            // one ends at the picture's edge, 16.
            p.drawEllipse(QRectF(1 + i * 3.5, 1 + i * 3.5, 8, 8));
        }
    });
}

QIcon wavePicture()
{
    return picture([](QPainter &p) {
        QPainterPath wave;
        for (int x = 0; x <= 14; ++x) {
            // Fifteen points, one per pixel, around the middle line y = 8. The sine repeats every
            // 7 pixels, and its height of 6 shrinks by x / 20, so at x = 14 it is only 0.3 of the
            // start.
            const QPointF point(1 + x, 8 - 6 * qSin(x * M_PI / 3.5) * (1 - x / 20.0));
            // The first point starts the path and each later one extends it.
            x == 0 ? wave.moveTo(point) : wave.lineTo(point);
        }
        p.setPen(QPen(QColor(0, 90, 170), 1.6));
        p.drawPath(wave);
    });
}

QIcon contentsPicture()
{
    // A blue disc with a bold white question mark centred on it.
    return picture([](QPainter &p) {
        p.setPen(QColor(0, 60, 150));
        p.setBrush(QColor(60, 120, 210));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon globePicture()
{
    // A disc with a narrower ellipse as a meridian and a horizontal line as the equator.
    return picture([](QPainter &p) {
        p.setPen(QPen(QColor(0, 110, 60), 1.2));
        p.setBrush(QColor(150, 210, 240));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    });
}

} // namespace

// Every PopupMenu, submenus included, gets the stylesheet and an 8-point font here.
PopupMenu::PopupMenu(QWidget *parent) : QMenu(parent)
{
    setStyleSheet(QString::fromLatin1(MenuStyle));
    QFont menuFont = font();
    menuFont.setPointSize(8);
    setFont(menuFont);
}

PopupMenu *PopupMenu::addPopup(const QString &title, const QIcon &icon)
{
    // The submenu is parented to this menu, so it is deleted along with it.
    auto *submenu = new PopupMenu(this);
    submenu->setTitle(title);
    submenu->setIcon(icon);
    addMenu(submenu);
    return submenu;
}

// A check mark at the right end of a checked item, where the padding leaves room.
void PopupMenu::drawCheckMarks()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 44, 200), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (QAction *item : actions()) {
        // Unchecked items get no mark.
        if (!item->isChecked())
            continue;
        // The box loses 6 pixels on the right, and the mark's centre sits 7 pixels further in. The
        // mark then spans from 18 to 8 pixels inside the item's right edge, within the 24-pixel
        // padding.
        const QRectF box = QRectF(actionGeometry(item)).adjusted(0, 0, -6, 0);
        const QPointF c(box.right() - 7, box.center().y());
        p.drawPolyline(QPolygonF({c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -4)}));
    }
}

void PopupMenu::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, 0, PictureBarWidth, height()), PictureBar);
    }
    QMenu::paintEvent(event);
    // Marks are drawn last so the selection background cannot cover them.
    drawCheckMarks();
}

QIcon settingsMenuPicture(int index)
{
    static const QColor skins[] = {QColor(128, 128, 128), QColor(143, 180, 50), QColor(40, 90, 200),
                                   QColor(40, 160, 60),   QColor(200, 40, 40),  QColor(227, 66, 52)};
    // Indices 0 to 5 give swatches, 6 gives the skins picture, and any other index, including
    // negative ones, gives the wave.
    if (index >= 0 && index < 6)
        return swatch(skins[index]);
    return index == 6 ? skinsPicture() : wavePicture();
}

QIcon helpMenuPicture(int index)
{
    // Any index but 0 gives the globe.
    return index == 0 ? contentsPicture() : globePicture();
}

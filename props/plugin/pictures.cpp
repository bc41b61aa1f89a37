/*
 * Draws in code every picture the plug-in shows: the two chests, flower and egg, their landing
 * pictures and the chest glow. Each starts as a transparent premultiplied ARGB image from blank
 * and is painted with antialiasing. The chest pictures share chestBody, and several pictures share
 * the star helper. The images go straight to the overlays or, through pngBytes, to the table as
 * PNG bytes.
 */
#include "props/plugin/pictures.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace vexal::props {

namespace {

const QColor kWoodLight(168, 96, 42);
const QColor kWoodDark(96, 48, 16);
const QColor kOutline(52, 24, 6);
const QColor kGold(236, 188, 56);
const QColor kGoldDark(160, 112, 20);

// The transparent fill is needed because a newly made QImage holds undefined pixels.
QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Eight points alternate between radius r and 0.3 r. The long tips are a quarter turn apart, which
// makes a four-pointed star.
void star(QPainter& p, QPointF c, double r, const QColor& colour) {
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const double len = i % 2 == 0 ? r : r * 0.3;
        const QPointF pt = c + QPointF(std::cos(a) * len, std::sin(a) * len);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.fillPath(path, colour);
}

// The box part of a chest, the same shut or open: planks, the gold corners and bands.
void chestBody(QPainter& p, const QRectF& body) {
    QLinearGradient wood(body.topLeft(), body.bottomLeft());
    wood.setColorAt(0, kWoodLight);
    wood.setColorAt(1, kWoodDark);
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(wood);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(QPen(kOutline, 1));
    // Plank lines fall at one and two thirds of the height, and the bound bottom − 2 stops the
    // loop before a line lands on the bottom edge. With top 22 and height 25, lines fall at about
    // 30.3 and 38.7, and 47 ends the loop.
    for (double y = body.top() + body.height() / 3; y < body.bottom() - 2; y += body.height() / 3)
        p.drawLine(QPointF(body.left() + 2, y), QPointF(body.right() - 2, y));
    p.setPen(QPen(kGoldDark, 1));
    p.setBrush(kGold);
    // Draws two bands 4 wide. One starts 7 in from the left edge and the other ends 7 in from the
    // right (right − 11 plus the width of 4), so they sit symmetrically.
    for (double x : {body.left() + 7, body.right() - 11})
        p.drawRect(QRectF(x, body.top(), 4, body.height()));
}

}  // namespace

QImage closedChestPicture() {
    QImage img = blank(60, 50);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A 52 × 25 body at (4, 22) leaves room above it for the lid in the 60 × 50 image.
    chestBody(p, QRectF(4, 22, 52, 25));
    // The lid: a rounded top over the box.
    QPainterPath lid;
    lid.moveTo(4, 23);
    lid.lineTo(4, 14);
    lid.cubicTo(4, 4, 56, 4, 56, 14);
    lid.lineTo(56, 23);
    lid.closeSubpath();
    QLinearGradient lidWood(0, 5, 0, 23);
    lidWood.setColorAt(0, kWoodLight.lighter(125));
    lidWood.setColorAt(1, kWoodLight);
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(lidWood);
    p.drawPath(lid);
    p.setPen(QPen(kGoldDark, 1));
    p.setBrush(kGold);
    // The bands at 11 and 45 line up with chestBody's bands on this body: 4 + 7 = 11 and 56 − 11 =
    // 45.
    for (double x : {11.0, 45.0})
        p.drawRect(QRectF(x, 7.5, 4, 15.5));
    // A gold strip across the seam between lid and box.
    p.drawRect(QRectF(4, 20, 52, 4));
    // The lock.
    p.setBrush(kGold.lighter(110));
    // The lock is centred on x = 30, half of the image's 60.
    p.drawRoundedRect(QRectF(24, 18, 12, 13), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(30, 23), 1.8, 1.8);
    p.drawRect(QRectF(29.2, 23, 1.6, 5));
    return img;
}

QImage openedChestPicture() {
    QImage img = blank(60, 50);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The lid thrown back: its dark inside faces the player.
    QPainterPath lid;
    // The lid is drawn first, so the glow, the coins and the box painted after it lie in front of
    // it.
    lid.moveTo(6, 20);
    lid.lineTo(10, 4);
    lid.lineTo(50, 4);
    lid.lineTo(54, 20);
    lid.closeSubpath();
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(kWoodDark.darker(140));
    p.drawPath(lid);
    p.setPen(QPen(kGoldDark, 1));
    p.setBrush(kGold);
    p.drawRect(QRectF(9, 4, 42, 3));
    // The glow and the heap of coins.
    QRadialGradient glow(QPointF(30, 22), 26);
    glow.setColorAt(0, QColor(255, 244, 160, 230));
    glow.setColorAt(1, QColor(255, 220, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(30, 22), 26, 18);
    p.setPen(QPen(kGoldDark, 0.8));
    p.setBrush(kGold);
    // The coins are drawn before the box, whose top at 26 hides the lower edges of the bottom row.
    const QPointF coins[] = {{16, 24}, {23, 21}, {30, 19}, {37, 21}, {44, 24}, {20, 27}, {30, 25}, {40, 27}};
    for (const QPointF& c : coins)
        p.drawEllipse(c, 5, 3);
    chestBody(p, QRectF(4, 26, 52, 21));
    p.setPen(QPen(kGoldDark, 1));
    p.setBrush(kGold);
    p.drawRect(QRectF(4, 25, 52, 4));
    // The stars come last, above everything else.
    star(p, QPointF(12, 14), 5, QColor(255, 255, 220));
    star(p, QPointF(47, 12), 4, QColor(255, 255, 220));
    star(p, QPointF(31, 10), 3.5, QColor(255, 255, 255));
    return img;
}

QImage flowerPicture() {
    QImage img = blank(40, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 120, 40), 3));
    p.drawLine(QPointF(20, 20), QPointF(24, 38));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 150, 50));
    p.drawEllipse(QPointF(27, 31), 5, 2.5);
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        // Six petals sit a sixth of a turn apart at distance 7 from the centre (20, 16), each with
        // its own gradient centred on it.
        QRadialGradient petal(QPointF(20 + std::cos(a) * 7, 16 + std::sin(a) * 7), 8);
        petal.setColorAt(0, QColor(255, 120, 160));
        petal.setColorAt(1, QColor(214, 30, 80));
        p.setBrush(petal);
        p.drawEllipse(QPointF(20 + std::cos(a) * 7, 16 + std::sin(a) * 7), 7, 7);
    }
    p.setBrush(QColor(255, 214, 60));
    // The flower's centre is drawn last, over the inner ends of the petals.
    p.drawEllipse(QPointF(20, 16), 4.5, 4.5);
    return img;
}

QImage eggPicture() {
    QImage img = blank(40, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shell(QPointF(16, 14), 22);
    shell.setColorAt(0, QColor(255, 252, 240));
    shell.setColorAt(1, QColor(214, 190, 150));
    p.setPen(QPen(QColor(150, 124, 90), 1));
    p.setBrush(shell);
    p.drawEllipse(QRectF(9, 4, 22, 31));
    return img;
}

QImage bloomPicture() {
    QImage img = blank(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage flower = flowerPicture();
    // Three copies of the 40 × 40 flower at overlapping offsets fill the 64 × 64 landing picture.
    p.drawImage(QRectF(2, 4, 40, 40), flower);
    p.drawImage(QRectF(22, 10, 40, 40), flower);
    p.drawImage(QRectF(12, 22, 40, 40), flower);
    star(p, QPointF(8, 8), 5, QColor(255, 240, 120));
    star(p, QPointF(56, 10), 4, QColor(255, 240, 120));
    star(p, QPointF(54, 54), 5, QColor(255, 240, 120));
    return img;
}

QImage splatPicture() {
    QImage img = blank(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath white;
    for (int i = 0; i <= 16; ++i) {
        const double a = i * M_PI / 8;
        // The radius alternates between 27 and 19 and adds 0, 2 or 4 by i mod 3, which makes
        // uneven spikes: i = 1 gives 21 and i = 2 gives 31.
        const double r = (i % 2 == 0 ? 27 : 19) + (i % 3) * 2;
        const QPointF pt(32 + std::cos(a) * r, 32 + std::sin(a) * r);
        if (i == 0)
            white.moveTo(pt);
        else
            white.lineTo(pt);
    }
    p.setPen(QPen(QColor(200, 196, 180), 1));
    p.setBrush(QColor(252, 250, 240, 235));
    p.drawPath(white);
    // The gradient's centre sits a little up and left of the yolk's centre (32, 32), which gives
    // the yolk a highlight.
    QRadialGradient yolk(QPointF(29, 29), 13);
    yolk.setColorAt(0, QColor(255, 214, 70));
    yolk.setColorAt(1, QColor(240, 150, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(yolk);
    p.drawEllipse(QPointF(32, 32), 12, 11);
    p.setPen(QPen(QColor(150, 124, 90), 1.5));
    p.setBrush(QColor(240, 228, 200));
    // Two pieces of shell lie beside the splat.
    p.drawPolygon(QPolygonF({{6, 50}, {16, 44}, {14, 56}}));
    p.drawPolygon(QPolygonF({{50, 8}, {58, 16}, {47, 17}}));
    return img;
}

QImage glowPicture(int size, double phase) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size / 2.0;
    p.setPen(Qt::NoPen);
    const int rays = 12;
    for (int i = 0; i < rays; ++i) {
        // Adding phase shifts every ray by that fraction of a twelfth of a turn. At phase 1 each
        // ray reaches its neighbour's place, so ChestGlow's 24-frame cycle loops without a jump.
        const double a = (i + phase) * 2 * M_PI / rays;
        QPainterPath ray;
        ray.moveTo(c);
        // Each ray is a thin triangle from the centre, 0.16 radian wide at the rim.
        ray.lineTo(c + QPointF(std::cos(a - 0.08) * r, std::sin(a - 0.08) * r));
        ray.lineTo(c + QPointF(std::cos(a + 0.08) * r, std::sin(a + 0.08) * r));
        ray.closeSubpath();
        p.fillPath(ray, QColor(255, 230, 120, 150));
    }
    QRadialGradient core(c, r * 0.6);
    core.setColorAt(0, QColor(255, 255, 220, 240));
    core.setColorAt(1, QColor(255, 220, 90, 0));
    p.setBrush(core);
    p.drawEllipse(c, r * 0.6, r * 0.6);
    for (int i = 0; i < 4; ++i) {
        // Four stars sit a quarter turn apart at 0.75 r. Phase 1 turns them half a turn, two
        // spacings, so they too line up again when the phase wraps.
        const double a = (i * 0.25 + phase * 0.5) * 2 * M_PI;
        star(p, c + QPointF(std::cos(a) * r * 0.75, std::sin(a) * r * 0.75), r * 0.12, QColor(255, 255, 255));
    }
    return img;
}

std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writes the image as PNG into the in-memory byte array that the buffer wraps.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace vexal::props

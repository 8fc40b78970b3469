// Our own pictures, drawn with QPainter: the window icon (a dark tile with rainbow stripes under a
// stylised V) and the About box (the same motif with the program's name).
#include "platform/qt/qt_window.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// DrawMotif indexes this array with a fixed count of five, so the loop and this list must change
// together.
const QColor Stripes[] = {QColor(0xE0, 0x40, 0x30), QColor(0xF0, 0x90, 0x20), QColor(0xF0, 0xD0, 0x30),
                          QColor(0x40, 0xB0, 0x50), QColor(0x30, 0x80, 0xD0)};

// Positions are fractions of r, so one routine serves a 16-pixel icon and the larger About
// picture. The painter comes back with no pen and the V's brush still set.
void DrawMotif(QPainter &p, const QRectF &r) {
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient back(r.topLeft(), r.bottomLeft());
    back.setColorAt(0, QColor(0x20, 0x22, 0x30));
    back.setColorAt(1, QColor(0x08, 0x08, 0x10));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r, r.width() * 0.12, r.width() * 0.12);
    // Bars sit 0.075 of the height apart and are 0.07 * 0.8 = 0.056 high. In a 120-pixel square
    // that is one every 9 pixels, 6.72 high, the first starting 69.6 down.
    double stripe = r.height() * 0.07;
    for (int i = 0; i < 5; i++) {
        p.setBrush(Stripes[i]);
        p.drawRect(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * (0.58 + i * 0.075),
                          r.width() * 0.84, stripe * 0.8));
    }
    // The V comes after the stripes because its foot reaches down to 0.70 of the height and must
    // cover the middle of the upper ones.
    QPainterPath v;
    v.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.12);
    v.lineTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.12);
    v.lineTo(r.left() + r.width() * 0.50, r.top() + r.height() * 0.48);
    v.lineTo(r.left() + r.width() * 0.64, r.top() + r.height() * 0.12);
    v.lineTo(r.left() + r.width() * 0.82, r.top() + r.height() * 0.12);
    v.lineTo(r.left() + r.width() * 0.58, r.top() + r.height() * 0.70);
    v.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.70);
    v.closeSubpath();
    p.setBrush(QColor(0xF4, 0xF4, 0xF0));
    p.drawPath(v);
}

} // namespace

QIcon VantrelIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents, and the tile's rounded corners leave some pixels
        // undrawn.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        DrawMotif(p, QRectF(0, 0, size, size));
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap AboutPicture() {
    QPixmap pixmap(368, 228);
    pixmap.fill(QColor(0x10, 0x10, 0x18));
    QPainter p(&pixmap);
    DrawMotif(p, QRectF(16, 16, 120, 120));
    // DrawMotif switched the pen off, and text is drawn with the pen.
    p.setPen(QColor(0xF4, 0xF4, 0xF0));
    QFont title("DejaVu Sans");
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(150, 30, 210, 56), Qt::AlignLeft | Qt::AlignVCenter, "Vantrel");
    QFont body("DejaVu Sans");
    body.setPixelSize(13);
    p.setFont(body);
    p.drawText(QRectF(150, 86, 210, 84), Qt::AlignLeft | Qt::TextWordWrap,
               "Atari 400/800, 800XL, 130XE\nand 5200 emulator\n\nVersion " VANTREL_VERSION
               "\nFree software, MIT licence");
    p.setPen(QColor(0xA0, 0xA0, 0xA8));
    p.drawText(QRectF(16, 176, 336, 36), Qt::AlignCenter, "Click or press Escape to close");
    return pixmap;
}

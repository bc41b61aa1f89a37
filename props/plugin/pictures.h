// The plug-in's pictures, drawn with the painter: the treasure chest shut and open, the flower,
// the egg, what each leaves where it lands, and one frame of the glow while chests open.
#pragma once

#include <QImage>
#include <string>

namespace vexal::props {

QImage closedChestPicture();
QImage openedChestPicture();
QImage flowerPicture();
QImage eggPicture();
QImage bloomPicture();  // the flower where it lands
QImage splatPicture();  // the egg where it lands
// The glow behind opening chests; `phase` turns its rays (0..1 a full turn of one ray's gap).
QImage glowPicture(int size, double phase);

// A picture as the bytes of a PNG file.
std::string pngBytes(const QImage& image);

}  // namespace vexal::props

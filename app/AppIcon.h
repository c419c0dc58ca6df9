// The program's icon: a paper lantern under a tone mark on a blue tile.
#pragma once

#include <QIcon>
#include <QImage>

// Sizes carried in the resources and installed into the icon theme.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Draws the icon at `size` × `size` pixels, 32-bit with alpha.
QImage DrawAppIcon(int size);

// The icon with every carried size.
QIcon AppIcon();

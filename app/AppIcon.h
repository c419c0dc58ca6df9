// The program's icon: a paper lantern under a tone mark on a blue tile.
#pragma once

#include <QIcon>
#include <QImage>

// Sizes carried in the resources and installed into the icon theme; the
// build's list (icon_sizes in app/CMakeLists.txt) defines them.
inline constexpr int kIconSizes[] = {LANTERWICK_ICON_SIZES};

// Draws the icon at `size` × `size` pixels, 32-bit with alpha.
QImage DrawAppIcon(int size);

// The icon with every carried size.
QIcon AppIcon();

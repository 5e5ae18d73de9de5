#pragma once
// The program's icon (a drawn USB stick with a note) in the theme's accent colour, for the window
// and the header.

#include <QImage>

QImage AppPicture(int size);

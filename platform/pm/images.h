// Images behind bitmap and pointer handles. Only platform/pm includes this.
#pragma once

#include "platform/pm/pmdef.h"

#include <QImage>

bool BitmapImage(HBITMAP bitmap, QImage& image);
bool PointerImage(HPOINTER pointer, QImage& image);
// Draws the image with its lower left at (x, y) of the space, or stretched
// into the rectangle when stretch is given.
BOOL DrawImage(HPS hps, const QImage& image, LONG x, LONG y, const RECTL* stretch, ULONG dbmFlags);

// Hand-over of a drawn 32-bit layer to FreeImage.
#pragma once

#include "convert/bitmap.h"

#include <QImage>

// A 32-bit FreeImage bitmap with the image's pixels and straight (non-premultiplied) alpha, rows
// bottom-up as FreeImage keeps them. Null for a null image or when the bitmap cannot be made.
BitmapPtr bitmapFromLayer(const QImage& layer);

// True when the drawing code may split its work over helper threads: that many threads can be
// started now. Qt's painting and image conversions hand large images to a pool of threads and
// wait for them; a pool thread that cannot be started would leave that wait hanging, so a layer
// is not drawn at all when this is false.
bool drawingThreadsAvailable();

// A transparent layer of the given size, or a null image when it cannot be made (for instance
// a size of 0 or one too large to allocate).
QImage transparentLayer(int width, int height);

// Hand-over of drawn 32-bit layers to FreeImage bitmaps.
#pragma once

#include "convert/bitmap.h"

#include <QImage>

// A 32-bit FreeImage bitmap with the image's pixels and straight (non-premultiplied) alpha, rows
// bottom-up as FreeImage keeps them. Null for a null image or when the bitmap cannot be made.
BitmapPtr bitmapFromLayer(const QImage& layer);

// Blends a layer with straight alpha onto a 24-bit bitmap in place, the layer's top-left pixel at
// (left, top) counted from the bitmap's top row, pixel for pixel as FreeImage_Composite blends a
// layer of the bitmap's size that is transparent elsewhere: alpha 0 keeps the pixel, 255 takes
// the layer's colour, any other alpha a gives (a * layer + (255 - a) * pixel) >> 8. Parts of the
// layer outside the bitmap are left out. `layer` is a QImage (any format, read as ARGB32) or a
// 32-bit FreeImage bitmap (bottom-up rows).
void blendLayer(FIBITMAP* bitmap, const QImage& layer, int left, int top);
void blendLayer(FIBITMAP* bitmap, FIBITMAP* layer, int left, int top);

// The bitmap as FreeImage_Composite would have returned it after blending: its pixels, with a
// new bitmap's resolution and no metadata or colour profile. The same bitmap when it carries
// nothing else, otherwise a copy of its pixels. Null when the copy cannot be made.
BitmapPtr asComposite(BitmapPtr bitmap);

// True when the drawing code may split its work over helper threads: that many threads can be
// started now. Qt's painting and image conversions hand large images to a pool of threads and
// wait for them; a pool thread that cannot be started would leave that wait hanging, so a layer
// is not drawn at all when this is false.
bool drawingThreadsAvailable();

// A transparent layer of the given size, or a null image when it cannot be made (for instance
// a size of 0 or one too large to allocate).
QImage transparentLayer(int width, int height);

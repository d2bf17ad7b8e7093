#include "convert/frame_turns.h"

#include "convert/bitmap.h"
#include "convert/jpeg_load.h"

int exifTurn(int orientation) { return orientation >= 2 && orientation <= 8 ? orientation : 1; }

bool writeTurnedFrame(const std::string& source, const std::string& target, int reference) {
  JpegLoad load = loadJpegUpright(source);
  if (!load.bitmap) return false;
  // Undoing a turn: the quarter turns undo each other, the mirrors and the half turn themselves.
  const int turn = exifTurn(reference);
  const int undo = turn == 6 ? 8 : turn == 8 ? 6 : turn;
  BitmapPtr stored = turnUpright(std::move(load.bitmap), undo);
  if (!stored) return false;
  const FreeImageMessages quiet;  // a failure is the caller's to report
  return FreeImage_Save(FIF_JPEG, stored.get(), target.c_str(), JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444) !=
         FALSE;
}

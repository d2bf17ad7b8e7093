// Frames of one bracket stored in different orientations: a frame stored otherwise than the
// reference is decoded, turned the way the reference is stored and written again, so that all
// frames merge as stored.
#pragma once

#include <string>

// The Exif orientation as the turn it asks for: 2 to 8 as they are, anything else (none, 1, an
// unreadable block) as 1, the picture as stored.
int exifTurn(int orientation);

// Writes `target`: the JPEG at `source` turned upright by its own orientation, then stored the
// way a picture of orientation `reference` is, as a JPEG of the best quality with colour at full
// resolution (a change of at most a level or so in a sample). False when the source cannot be
// decoded or the target cannot be written.
bool writeTurnedFrame(const std::string& source, const std::string& target, int reference);

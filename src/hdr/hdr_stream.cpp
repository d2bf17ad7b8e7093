#include "hdr/hdr_stream.h"

#include "hdr/rgbe_rows.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

StreamStatus fromJpeg(JpegStatus status) {
  switch (status) {
    case JpegStatus::Ok:
      return StreamStatus::Ok;
    case JpegStatus::CannotOpen:
      return StreamStatus::CannotOpen;
    case JpegStatus::NotJpeg:
      return StreamStatus::NotJpeg;
    case JpegStatus::TooLarge:
    case JpegStatus::TooManyScans:
      return StreamStatus::TooLarge;
    case JpegStatus::Unsupported:
      return StreamStatus::NotStreamable;
    case JpegStatus::DecodeFailed:
      return StreamStatus::DecodeFailed;
  }
  return StreamStatus::DecodeFailed;
}

// Rows in flight between decoding and writing: decoded samples, then their code as the file
// stores it. Sized so that a slot holds about kSlotSamples bytes of samples.
// The buffers are left unwritten: only the code's pages that are used become resident.
struct Slot {
  std::unique_ptr<uint8_t[]> samples;  // rowBytes a row
  std::unique_ptr<uint8_t[]> code;     // radianceRowBound a row
  size_t codeSize = 0;
  int rows = 0;
  bool coded = false;  // the code is ready (guarded by the pipeline's mutex)
};

// RGBE and the row code of decoded samples, with planes of its own: each thread that codes has
// one, so that the planes stay in that core's cache.
class RowCoder {
 public:
  RowCoder(const JpegRowReader& reader, const LinearLight* light)
      : width_(reader.header().width),
        pixelBytes_(reader.pixelBytes()),
        rowBytes_(reader.rowBytes()),
        light_(light),
        planes_(4 * static_cast<size_t>(width_)) {}

  void code(Slot& slot) {
    const size_t w = static_cast<size_t>(width_);
    const RgbePlanes out{planes_.data(), planes_.data() + w, planes_.data() + 2 * w, planes_.data() + 3 * w};
    slot.codeSize = 0;
    for (int i = 0; i < slot.rows; ++i) {
      toRgbe(slot.samples.get() + rowBytes_ * static_cast<size_t>(i), out);
      slot.codeSize += encodeRadianceRow(out, width_, slot.code.get() + slot.codeSize);
    }
  }

 private:
  void toRgbe(const uint8_t* samples, RgbePlanes out) const {
    if (light_ != nullptr) {
      if (pixelBytes_ == 1) {
        light_->greyRowToRgbe(samples, width_, out);
      } else {
        light_->rowToRgbe(samples, width_, pixelBytes_, 0, 1, 2, out);
      }
      return;
    }
    switch (pixelBytes_) {
      case 1:
        greyRowToRgbe(samples, width_, out);
        break;
      case 3:
        rgbRowToRgbe(samples, width_, out);
        break;
      default:
        rgbxRowToRgbe(samples, width_, out);
        break;
    }
  }

  int width_;
  int pixelBytes_;
  size_t rowBytes_;
  const LinearLight* light_;
  std::vector<uint8_t> planes_;
};

constexpr size_t kSlotSamples = size_t{256} << 10;
constexpr int kMaxSlotRows = 16;
constexpr size_t kSlots = 4;

int slotRows(size_t rowBytes) {
  return static_cast<int>(std::clamp<size_t>(kSlotSamples / rowBytes, 1, kMaxSlotRows));
}

// Decodes the next rows into the slot; fewer than `rows` only at the end or on failure.
void decodeSlot(JpegRowReader& reader, int rows, Slot& slot) {
  const size_t rowBytes = reader.rowBytes();
  slot.rows = 0;
  while (slot.rows < rows &&
         reader.readRows(slot.samples.get() + rowBytes * static_cast<size_t>(slot.rows), rowBytes, 1) == 1) {
    ++slot.rows;
  }
}

std::vector<Slot> makeSlots(const JpegRowReader& reader, int rows, size_t count) {
  std::vector<Slot> slots(count);
  for (Slot& slot : slots) {
    slot.samples = std::make_unique_for_overwrite<uint8_t[]>(reader.rowBytes() * static_cast<size_t>(rows));
    slot.code = std::make_unique_for_overwrite<uint8_t[]>(radianceRowBound(reader.header().width) *
                                                          static_cast<size_t>(rows));
  }
  return slots;
}

bool sequential(JpegRowReader& reader, const LinearLight* light, RadianceWriter& writer) {
  const int rows = slotRows(reader.rowBytes());
  std::vector<Slot> slots = makeSlots(reader, rows, 1);
  RowCoder coder(reader, light);
  Slot& slot = slots.front();
  do {
    decodeSlot(reader, rows, slot);
    coder.code(slot);
    if (!writer.writeCodedRows(slot.code.get(), slot.codeSize, slot.rows)) return false;
  } while (slot.rows == rows);
  return true;
}

// The slots in flight: slot s % size holds block s. Blocks are decoded in order (only by the
// decoding thread), coded by whichever thread is free, and written in order (only by the
// writing thread). Counters only grow: written <= claimed <= decoded <= written + size.
struct Pipeline {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Slot> slots;
  size_t decoded = 0;         // blocks decoded
  size_t claimed = 0;         // blocks taken for coding
  size_t written = 0;         // blocks written, their slots free again
  bool decodingDone = false;  // the last block is decoded
  bool stop = false;          // the writer gave up
  bool decoderCodes = true;   // the decoding thread codes too when it has no slot to fill

  Slot& slot(size_t block) { return slots[block % slots.size()]; }
};

// The decoding thread: fills free slots, and codes decoded blocks while every slot is full.
void decodeAndCode(JpegRowReader& reader, int rows, RowCoder& coder, Pipeline& p) {
  for (;;) {
    size_t block = 0;
    bool decode = false;
    {
      std::unique_lock lock(p.mutex);
      const auto slotFree = [&] { return !p.decodingDone && p.decoded - p.written < p.slots.size(); };
      const auto codingWaits = [&] { return p.decoderCodes && p.claimed < p.decoded; };
      p.changed.wait(lock, [&] { return p.stop || slotFree() || codingWaits() || p.decodingDone; });
      if (p.stop) return;
      if (slotFree()) {
        decode = true;
        block = p.decoded;
      } else if (codingWaits()) {
        block = p.claimed++;
      } else {
        return;  // everything is decoded and taken
      }
    }
    Slot& slot = p.slot(block);
    if (decode) {
      decodeSlot(reader, rows, slot);
      std::lock_guard lock(p.mutex);
      ++p.decoded;
      if (slot.rows < rows) p.decodingDone = true;
    } else {
      coder.code(slot);
      std::lock_guard lock(p.mutex);
      slot.coded = true;
    }
    p.changed.notify_all();
  }
}

// Decodes on a second thread while this one codes and writes; the decoding thread codes too
// when it is ahead. When no thread can be started, the work is done here in turn.
bool overlapped(JpegRowReader& reader, const LinearLight* light, RadianceWriter& writer) {
  const int rows = slotRows(reader.rowBytes());
  Pipeline p;
  p.slots = makeSlots(reader, rows, kSlots);
  // A colour profile's transform is not shared between threads.
  p.decoderCodes = light == nullptr || !light->usesProfile();
  RowCoder decoderCoder(reader, light);
  RowCoder coder(reader, light);
  std::thread decoder;
  try {
    decoder = std::thread([&] { decodeAndCode(reader, rows, decoderCoder, p); });
  } catch (const std::system_error&) {
    return sequential(reader, light, writer);
  }
  bool ok = true;
  for (;;) {
    size_t block = 0;
    bool write = false;
    {
      std::unique_lock lock(p.mutex);
      const auto nextCoded = [&] { return p.written < p.decoded && p.slot(p.written).coded; };
      p.changed.wait(lock, [&] {
        return nextCoded() || p.claimed < p.decoded || (p.decodingDone && p.written == p.decoded);
      });
      if (nextCoded()) {
        write = true;
        block = p.written;
      } else if (p.claimed < p.decoded) {
        block = p.claimed++;
      } else {
        break;
      }
    }
    Slot& slot = p.slot(block);
    if (write) {
      ok = writer.writeCodedRows(slot.code.get(), slot.codeSize, slot.rows);
      std::lock_guard lock(p.mutex);
      slot.coded = false;
      ++p.written;
      if (!ok) p.stop = true;
    } else {
      coder.code(slot);
      std::lock_guard lock(p.mutex);
      slot.coded = true;
    }
    p.changed.notify_all();
    if (!ok) break;
  }
  decoder.join();
  return ok;
}

StreamResult stream(const std::string& jpegPath, RadianceWriter& writer, const StreamOptions& options) {
  StreamResult result;
  JpegRowReader reader;
  const auto finishWith = [&](StreamStatus status) {
    result.status = status;
    result.header = reader.header();
    result.warnings = reader.warningCount();
    result.warning = reader.firstWarning();
    result.message = reader.errorMessage();
    result.writeError = writer.writeError();
    return result;
  };
  if (reader.open(jpegPath, options.maxPixels) != JpegStatus::Ok)
    return finishWith(fromJpeg(reader.status()));
  if (!canStreamJpeg(reader.header())) return finishWith(StreamStatus::NotStreamable);
  if (reader.start(true) != JpegStatus::Ok) return finishWith(fromJpeg(reader.status()));
  const JpegHeader& header = reader.header();
  std::unique_ptr<LinearLight> light;
  if (linearLightApplies(options.light)) {
    light = std::make_unique<LinearLight>(options.light, reader.iccProfile(), header.components,
                                          &result.profileProblem);
    writer.statePrimaries(light->statesPrimaries());
  }
  if (!writer.begin(header.width, header.height)) {
    return finishWith(writer.writeError() == ENOMEM ? StreamStatus::NoMemory : StreamStatus::WriteFailed);
  }
  const bool written =
      options.overlap ? overlapped(reader, light.get(), writer) : sequential(reader, light.get(), writer);
  if (!written) return finishWith(StreamStatus::WriteFailed);
  if (reader.rowsRead() != header.height || reader.finish() != JpegStatus::Ok) {
    return finishWith(StreamStatus::DecodeFailed);
  }
  if (!writer.finish()) return finishWith(StreamStatus::WriteFailed);
  return finishWith(StreamStatus::Ok);
}

}  // namespace

bool canStreamJpeg(const JpegHeader& header) {
  return (header.components == 1 || header.components == 3) && isUpright(header);
}

StreamResult streamJpegToRadiance(const std::string& jpegPath, RadianceWriter& writer,
                                  const StreamOptions& options) {
  try {
    return stream(jpegPath, writer, options);
  } catch (const std::bad_alloc&) {
    StreamResult result;
    result.status = StreamStatus::NoMemory;
    return result;
  }
}

StreamResult streamJpegToRadiance(const std::string& jpegPath, int outFd, const StreamOptions& options) {
  RadianceWriter writer(outFd);
  return streamJpegToRadiance(jpegPath, writer, options);
}

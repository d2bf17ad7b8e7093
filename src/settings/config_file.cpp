/*
 * Loads and saves config.ini through the field table of settingFields(). Loading reads each table
 * field from its group; a missing key takes its value from a defaults record. It then clamps the
 * HDR group and upgrades values written under older layout numbers. Saving walks a copy of the
 * settings one group run at a time. Input and Output hold only the keys of formats in the format
 * lists, HDR is left out when all of it is at its defaults, and Window is empty when position
 * saving is off.
 */
#include "settings/config_file.h"

#include "settings/fields.h"
#include "settings/format_lists.h"
#include "settings/key_value_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>
#include <variant>

namespace {

// The per-format keys written for each entry of the input- and output-format lists, in order.
// A list entry without rows here adds no keys.
struct FormatKey {
  const char* group;
  const char* extension;
  const char* key;
};

// Group and extension are compared exactly, so a list entry "RAW" matches no row; each matching
// row's key is then looked up in the field table. One extension writes its keys in row order:
// "raw" gives Load As, Header Size, Image Width, Image Height, then Tone Mapping.
constexpr FormatKey kFormatKeys[] = {
    {"Input", "dds", "DDS Load As"},
    {"Input", "gif", "GIF Frame Loading"},
    {"Input", "ico", "ICO Frame Loading"},
    {"Input", "raw", "RAW Load As"},
    {"Input", "raw", "RAW Header Size"},
    {"Input", "raw", "RAW Image Width"},
    {"Input", "raw", "RAW Image Height"},
    {"Input", "raw", "RAW Tone Mapping"},
    {"Input", "tiff", "TIFF Frame Loading"},
    {"Output", "bmp", "BMP BPP"},
    {"Output", "bmp", "BMP Compression"},
    {"Output", "bmp", "BMP Color Table"},
    {"Output", "dds", "DDS BPP"},
    {"Output", "exr", "EXR BPP"},
    {"Output", "exr", "EXR Compression"},
    {"Output", "gif", "GIF BPP"},
    {"Output", "hdr", "HDR BPP"},
    {"Output", "ico", "ICO BPP"},
    {"Output", "j2k", "J2K BPP"},
    {"Output", "jng", "JNG BPP"},
    {"Output", "jp2", "JP2 BPP"},
    {"Output", "jpg", "JPG BPP"},
    {"Output", "jpg", "JPG Quality"},
    {"Output", "jpg", "JPG Chroma"},
    {"Output", "jpg", "JPG Save As"},
    {"Output", "jxr", "JXR BPP"},
    {"Output", "pbm", "PBM BPP"},
    {"Output", "pcx", "PCX BPP"},
    {"Output", "pfm", "PFM BPP"},
    {"Output", "pgm", "PGM BPP"},
    {"Output", "png", "PNG BPP"},
    {"Output", "png", "PNG Compression"},
    {"Output", "png", "PNG Interlaced"},
    {"Output", "ppm", "PPM BPP"},
    {"Output", "psd", "PSD BPP"},
    {"Output", "tga", "TGA BPP"},
    {"Output", "tga", "TGA Compression"},
    {"Output", "tiff", "TIFF BPP"},
    {"Output", "tiff", "TIFF Compression"},
    {"Output", "tiff", "TIFF Color Model"},
    {"Output", "wbmp", "WBMP BPP"},
    {"Output", "webp", "WEBP BPP"},
    {"Output", "xpm", "XPM BPP"},
};

bool sameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

QString latin1(const char* text) { return QString::fromLatin1(text); }

// The value a missing key reads as: the graphical-mode default, except that a file without
// `CFG` counts as layout 0 and a window without a stored position opens at 100, 100.
Settings missingKeyDefaults(const DefaultsEnvironment& env) {
  Settings defaults;
  applyDefaults(defaults, false, env);
  // With CFG read as 0, a file lacking that key counts as older than both upgradeLayout thresholds
  // and gets every upgrade.
  defaults.general.cfg = 0;
  defaults.window.x = 100;
  defaults.window.y = 100;
  return defaults;
}

// Reads into the field from the group the reader has selected. The fallback comes from the
// defaults record through the same accessor, so std::get asks for the alternative the variant
// actually holds. The defaults record is non-const only because accessors take a writable
// Settings.
void readField(const KeyValueReader& reader, const SettingField& field, Settings& settings,
               Settings& defaults) {
  const QString key = latin1(field.key);
  std::visit(
      [&](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        const T fallback = *std::get<T*>(field.get(defaults));
        if constexpr (std::is_same_v<T, QString>) {
          *value = reader.readText(key, fallback);
        } else if constexpr (std::is_same_v<T, float>) {
          *value = reader.readFloat(key, fallback);
        } else {
          // 8-bit fields keep the low byte of the number as a signed value (200 reads as -56).
          *value = static_cast<T>(reader.readInt(key, fallback));
        }
      },
      field.get(settings));
}

// Values of the HDR group outside their ranges read as the defaults (the exposure is clamped).
void normaliseHdr(Settings::Hdr& hdr) {
  const Settings::Hdr defaults;
  // Accepts 0 through last: with last 2, a stored -1 or 3 becomes the default and 2 stays.
  auto keepIn = [](int8_t& value, int8_t last, int8_t fallback) {
    if (value < 0 || value > last) value = fallback;
  };
  keepIn(hdr.severalInputs, 2, defaults.severalInputs);
  keepIn(hdr.linear, 1, defaults.linear);
  keepIn(hdr.colourProfile, 1, defaults.colourProfile);
  keepIn(hdr.mergeResponse, 2, defaults.mergeResponse);
  keepIn(hdr.mergeAlign, 1, defaults.mergeAlign);
  keepIn(hdr.mergeDeghost, 1, defaults.mergeDeghost);
  // The NaN test comes first because std::clamp only compares with <, every comparison with NaN is
  // false, and NaN would pass through the clamp unchanged.
  if (std::isnan(hdr.exposure)) hdr.exposure = defaults.exposure;
  hdr.exposure = std::clamp(hdr.exposure, kMinExposure, kMaxExposure);
}

// When this holds, writeGroup omits the whole HDR group. The next load reads the missing keys back
// as the same values, since applyDefaults never sets hdr after resetting the record.
bool hdrIsDefault(const Settings::Hdr& hdr) {
  const Settings::Hdr d;
  return hdr.severalInputs == d.severalInputs && hdr.linear == d.linear && hdr.exposure == d.exposure &&
         hdr.colourProfile == d.colourProfile && hdr.mergeResponse == d.mergeResponse &&
         hdr.mergeAlign == d.mergeAlign && hdr.mergeDeghost == d.mergeDeghost;
}

void upgradeLayout(Settings& settings) {
  const int32_t version = settings.general.cfg;
  // For example, a layout-10 mask "%filename%" becomes "%filename%.%ext%"; a mask already
  // containing %ext% is left alone.
  if (version < 11 && !settings.advanced.filenameMask.contains(QStringLiteral("%ext%")))
    settings.advanced.filenameMask += QStringLiteral(".%ext%");
  // Every value but 0 moves up by two: a stored 1 reads as 3, which is RawLoadAs::Rgb24 in
  // choices.h.
  if (version < 14 && settings.input.rawLoadAs != 0) settings.input.rawLoadAs += 2;
}

void writeField(KeyValueWriter& writer, const SettingField& field, Settings& settings) {
  const QString key = latin1(field.key);
  std::visit(
      [&](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>) {
          writer.writeText(key, *value);
        } else if constexpr (std::is_same_v<T, float>) {
          writer.writeFloat(key, *value);
        } else {
          writer.writeInt(key, *value);
        }
      },
      field.get(settings));
}

void writeKey(KeyValueWriter& writer, const char* group, const char* key, Settings& settings) {
  const SettingField* field = findSettingField(latin1(group), latin1(key));
  if (field != nullptr) writeField(writer, *field, settings);
}

// `Format`, then the keys of every entry of the format list, in list order.
void writeFormatGroup(KeyValueWriter& writer, const char* group, const QStringList& formats,
                      Settings& settings) {
  writeKey(writer, group, "Format", settings);
  // A format listed twice writes its keys twice; the reader then uses the first.
  for (const QString& extension : formats) {
    for (const FormatKey& row : kFormatKeys) {
      if (sameName(row.group, group) && extension == QLatin1String(row.extension))
        writeKey(writer, group, row.key, settings);
    }
  }
}

struct FormatLists {
  const QStringList& input;
  const QStringList& output;
};

void writeGroup(KeyValueWriter& writer, const char* group, std::span<const SettingField> fields,
                const FormatLists& formats, Settings& settings) {
  if (sameName(group, "HDR") && hdrIsDefault(settings.hdr)) return;
  writer.beginGroup(latin1(group));
  if (sameName(group, "Input")) {
    writeFormatGroup(writer, group, formats.input, settings);
  } else if (sameName(group, "Output")) {
    writeFormatGroup(writer, group, formats.output, settings);
  } else if (!sameName(group, "Window") || settings.general.saveWindowPosition != 0) {
    for (const SettingField& field : fields) {
      // The current layout number is written in place of the stored one, so the next load passes
      // kLayoutVersion to upgradeLayout rather than the number this record was read with.
      if (sameName(group, "General") && sameName(field.key, "CFG"))
        writer.writeInt(latin1(field.key), kLayoutVersion);
      else
        writeField(writer, field, settings);
    }
  }
  writer.writeComment(QString());
}

KeyValueWriter configWriter(const Settings& settings, const FormatLists& formats) {
  // The field accessors hand out writable pointers; the saver only reads, from a copy.
  Settings record = settings;
  KeyValueWriter writer;
  const std::span<const SettingField> fields = settingFields();
  // Each run of equal group names becomes one section. A group whose entries were not adjacent
  // would be saved twice, and the reader reads only the first.
  for (size_t first = 0; first < fields.size();) {
    size_t end = first;
    while (end < fields.size() && sameName(fields[end].group, fields[first].group)) ++end;
    writeGroup(writer, fields[first].group, fields.subspan(first, end - first), formats, record);
    first = end;
  }
  return writer;
}

}  // namespace

// An unreadable file resets every option to the graphical-mode defaults, the centred window
// included. Otherwise every table field is overwritten, either from the file or from
// missingKeyDefaults.
void loadConfig(Settings& settings, const DefaultsEnvironment& env) {
  KeyValueReader reader;
  if (!reader.open(settings.configPath)) {
    applyDefaults(settings, false, env);
  } else {
    Settings defaults = missingKeyDefaults(env);
    const char* selected = nullptr;
    for (const SettingField& field : settingFields()) {
      // The group is reselected only when the name changes between neighbours. A group missing
      // from the file selects nothing, and all its keys read as fallbacks.
      if (selected == nullptr || !sameName(selected, field.group)) {
        selected = field.group;
        reader.selectGroup(latin1(selected));
      }
      readField(reader, field, settings, defaults);
    }
    // Keys of earlier versions (Window/Hide Passwords, Show Single Password, Show Password List,
    // Show Character Set, Show Advanced Options; File/TxtFields, CsvDelimiter) carry nothing
    // now: like any unknown key they are skipped here and never written back.
    reader.close();
  }
  // Both steps run on either path; after the reset, CFG already holds kLayoutVersion.
  normaliseHdr(settings.hdr);
  upgradeLayout(settings);
}

QByteArray configFileBytes(const Settings& settings, const QStringList& inputFormats,
                           const QStringList& outputFormats) {
  return configWriter(settings, {inputFormats, outputFormats}).bytes();
}

bool saveConfig(const Settings& settings) {
  return configWriter(settings, {inputFormatList(), outputFormatList()}).save(settings.configPath);
}

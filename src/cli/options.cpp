/*
 * Defines the constant table of every command-line option, with the lookups, parsers and stores
 * built on it. Small constexpr builders fill each OptionSpec: control entries carry a role for the
 * caller to act on, while Setting entries name a "Group/Key" field of Settings and the kind of
 * value they take. findOption matches command-line names and findProfileOption matches profile
 * keys. applySettingOption then reads the value text by kind and writes it through the field
 * lookup, writing any companion switch first. Values are written as parsed, with no range checks.
 */
#include "cli/options.h"

#include "cli/keywords.h"
#include "settings/fields.h"
#include "settings/numbers.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace {

using K = ValueKind;
using R = OptionRole;

// Builds an entry the caller handles itself according to its role. Up to three spellings fit;
// std::array fills unused slots with null, which hasName and longName skip. Its role is never
// Setting, so applySettingOption ignores it.
constexpr OptionSpec control(std::array<const char*, 3> names, R role, K kind, const char* hint,
                             const char* description) {
  OptionSpec o{names, role, kind};
  o.valueHint = hint;
  o.description = description;
  return o;
}

// Builds a single-name Setting entry. The "Group/Key" target is resolved only when a value is
// applied, so a target Settings lacks is not caught here; applying it simply writes nothing.
constexpr OptionSpec setting(const char* name, K kind, const char* target, const char* hint,
                             const char* description) {
  // A Setting entry has one spelling; the other two slots stay null.
  OptionSpec o{{name, nullptr, nullptr}, R::Setting, kind};
  o.target = target;
  o.valueHint = hint;
  o.description = description;
  return o;
}

// A flag is a Setting entry of kind None with an empty value hint. applySettingOption writes
// flagValue whatever text comes with it, so --PNG-INTERLACED stores 1 and --NO-SUBFOLDERS stores 0
// into Advanced/Keep Subfolders.
constexpr OptionSpec flag(const char* name, const char* target, int8_t value, const char* description) {
  OptionSpec o = setting(name, K::None, target, "", description);
  o.flagValue = value;
  return o;
}

constexpr OptionSpec keyword(const char* name, KeywordList list, const char* target,
                             const char* description) {
  // The word is turned into its number through the given list only when applied, by
  // keywordToValue.
  OptionSpec o = setting(name, K::Keyword, target, "WORD", description);
  o.keywordList = list;
  return o;
}

constexpr OptionSpec integer(const char* name, const char* target, const char* description) {
  return setting(name, K::Integer, target, "NUM", description);
}

constexpr OptionSpec text(const char* name, const char* target, const char* hint, const char* description) {
  return setting(name, K::Text, target, hint, description);
}

// Returns a changed copy. Applying it writes alsoValue to alsoSets before the option's own value,
// so --ROTATION=90 stores 1 in Transform/Do Image Rotation and then 90 in Transform/Image
// Rotation.
constexpr OptionSpec also(OptionSpec o, const char* target, int8_t value) {
  o.alsoSets = target;
  o.alsoValue = value;
  return o;
}

// The option with further sentences for the man page and the manual.
constexpr OptionSpec explained(OptionSpec o, const char* details) {
  o.details = details;
  return o;
}

// Every per-format bit-depth option is the same integer option; only the name and the Output
// target differ.
constexpr OptionSpec bpp(const char* name, const char* target) {
  return integer(name, target, "Set the output bits per pixel of this format, 0 = as the source");
}

// Order matters: findOption and findProfileOption return the first entry whose name matches, and
// names are spelt in upper case. The table is a constexpr array with static storage, so the
// pointers those lookups return stay valid for the whole run.
constexpr OptionSpec kOptions[] = {
    // First-parameter switches.
    control({"-H", "-?", "--HELP"}, R::Help, K::None, "", "Display this help and exit"),
    control({"-V", "--VERSION"}, R::Version, K::None, "", "Display version information and exit"),
    explained(control({"-U"}, R::Uninstall, K::None, "", "Show the uninstall feedback window"),
              "With its box ticked, Next opens the uninstall feedback page in the web browser."),
    explained(control({"-T"}, R::Screenshot, K::None, "[FOLDER]", "Screenshot mode"),
              "Shows the main window with sample values and saves two pictures of it, quillet1.jpg and "
              "the 180 pixels wide quillet1x.jpg, in FOLDER (the second parameter), or in the current "
              "folder when it is not given. The folder must exist. Needs a display."),

    // Main options and console switches.
    explained(control({"-I", "--INPUT"}, R::Input, K::Text, "FILE", "Set input file"),
              "The JPEG file to convert (.jpg, .jpeg, .jpe or .jif). The short form takes the next "
              "parameter, the long form only --input=FILE. A relative path is relative to the current "
              "directory."),
    explained(control({"-O", "--OUTPUT"}, R::Output, K::Text, "PATH", "Set output folder"),
              "The folder must exist; it is not created. A relative path is relative to the current "
              "directory and may not begin with \"..\". Without this option the output goes into the "
              "input file's folder."),
    [] {
      // An immediately invoked lambda builds an entry that needs fields no builder sets.
      OptionSpec o = control({"-C", "--CONVERSION"}, R::Conversion, K::Text, "STR",
                             "Set output extension, STR = (jpg | bmp | ...)");
      // The only entry of the table that turns rejoinQuotes off.
      o.rejoinQuotes = false;
      o.details = "It is also the default. The name is compared exactly: HDR is refused.";
      return o;
    }(),
    explained(
        control({"--PROFILE"}, R::Profile, K::Text, "FILE", "Set configuration file with required settings"),
        "Reads the options of the [CLI] group of FILE at this place among the options: options "
        "before it can be overridden by the profile, options after it override the profile."),
    explained(control({"-D", "--DEBUG"}, R::Debug, K::None, "", "Print debug information to stdout"),
              "Prints every effective setting before the conversion and each step of it."),
    explained(control({"-Q", "--QUIET"}, R::Quiet, K::None, "", "Don't print status messages to stdout"),
              "Errors are still printed."),
    explained(control({"-P", "--PAUSE"}, R::Pause, K::None, "", "Pause at exit"),
              "Waits for a key on a terminal; without a terminal, for one byte or the end of standard "
              "input."),

    // Batch conversion.
    explained(control({"--BATCH"}, R::Batch, K::None, "", "Convert every PATH given, files and folders"),
              "quillet --batch [options] PATH... converts every JPEG file named and every JPEG file of "
              "every folder named (in name order), with the same options for all; -i FILE adds a file. "
              "Without -o each output goes beside its input. Prints OK INPUT -> OUTPUT or FAILED INPUT: "
              "REASON per file, then the counts. Outputs are named as one run after the other in input "
              "order would name them (%n% counts the saved files); a name an earlier file of the run "
              "already has fails the later file, nothing is overwritten within the run. Exit status 0 "
              "when every file converted, 1 when any failed, 2 for a command-line error. Ctrl+C starts "
              "no further file and lets those in work finish. A batch neither takes nor respects the "
              "single-instance lock, so several batches may run at once."),
    explained(control({"--JOBS"}, R::Jobs, K::Integer, "NUM", "Conversions at once in a batch"),
              "The default is the number of cores. Each output is the same, byte for byte, whatever "
              "the number; memory grows with it, not with the number of files."),
    explained(control({"--BRACKET"}, R::Bracket, K::Text, "N|auto", "Merge a batch's exposure brackets"),
              "With --batch, merges the inputs (in name order) as exposure brackets into one Radiance "
              "file each, named after the bracket's middle exposure: N takes groups of N consecutive "
              "files (2 to 9); auto groups consecutive shots whose exposures differ and whose capture "
              "times lie within 2 seconds of the shot before. A file left without a bracket fails. "
              "--merge-ev, when given, holds one value per frame of a group of N. The merge options "
              "apply as with --merge. Example: quillet --batch --bracket=auto -o out shoot/"),
    explained(control({"--RECURSIVE"}, R::Recursive, K::None, "", "Take the subfolders of batch folders too"),
              "With Keep Subfolders on (the default; --no-subfolders turns it off) the outputs keep "
              "the folder structure below the folder named under the output folder; missing folders "
              "are created."),

    // Input load options (stored; JPEG input uses none of them).
    keyword("--DDS-LOAD-AS", KeywordList::DdsLoadAs, "Input/DDS Load As", "Set DDS load mode"),
    keyword("--GIF-FRAME-LOADING", KeywordList::FrameLoading, "Input/GIF Frame Loading",
            "Set GIF frame loading"),
    keyword("--ICO-FRAME-LOADING", KeywordList::FrameLoading, "Input/ICO Frame Loading",
            "Set ICO frame loading"),
    keyword("--RAW-LOAD-AS", KeywordList::RawLoadAs, "Input/RAW Load As", "Set RAW load mode"),
    integer("--RAW-HEADER-SIZE", "Input/RAW Header Size", "Set RAW header size in bytes"),
    integer("--RAW-WIDTH", "Input/RAW Image Width", "Set RAW image width"),
    integer("--RAW-HEIGHT", "Input/RAW Image Height", "Set RAW image height"),
    keyword("--RAW-TONE-MAPPING", KeywordList::RawToneMapping, "Input/RAW Tone Mapping",
            "Set RAW tone mapping"),
    keyword("--TIFF-FRAME-LOADING", KeywordList::FrameLoading, "Input/TIFF Frame Loading",
            "Set TIFF frame loading"),

    // Output bit depths, one per output format.
    bpp("--BMP-BPP", "Output/BMP BPP"),
    bpp("--DDS-BPP", "Output/DDS BPP"),
    bpp("--EXR-BPP", "Output/EXR BPP"),
    bpp("--GIF-BPP", "Output/GIF BPP"),
    explained(bpp("--HDR-BPP", "Output/HDR BPP"), "HDR output accepts 0 and 96 (three 32-bit floats)."),
    bpp("--ICO-BPP", "Output/ICO BPP"),
    bpp("--J2K-BPP", "Output/J2K BPP"),
    bpp("--JNG-BPP", "Output/JNG BPP"),
    bpp("--JP2-BPP", "Output/JP2 BPP"),
    bpp("--JPG-BPP", "Output/JPG BPP"),
    bpp("--JXR-BPP", "Output/JXR BPP"),
    bpp("--PBM-BPP", "Output/PBM BPP"),
    bpp("--PCX-BPP", "Output/PCX BPP"),
    bpp("--PFM-BPP", "Output/PFM BPP"),
    bpp("--PGM-BPP", "Output/PGM BPP"),
    bpp("--PNG-BPP", "Output/PNG BPP"),
    bpp("--PPM-BPP", "Output/PPM BPP"),
    bpp("--PSD-BPP", "Output/PSD BPP"),
    bpp("--TGA-BPP", "Output/TGA BPP"),
    bpp("--TIFF-BPP", "Output/TIFF BPP"),
    bpp("--WBMP-BPP", "Output/WBMP BPP"),
    bpp("--WEBP-BPP", "Output/WEBP BPP"),
    bpp("--XPM-BPP", "Output/XPM BPP"),

    // Other output-format options.
    keyword("--BMP-COMPRESSION", KeywordList::Compression, "Output/BMP Compression", "Set BMP compression"),
    keyword("--BMP-COLOR-TABLE", KeywordList::BmpColorTable, "Output/BMP Color Table",
            "Set BMP colour table"),
    keyword("--EXR-COMPRESSION", KeywordList::Compression, "Output/EXR Compression", "Set EXR compression"),
    integer("--JPG-QUALITY", "Output/JPG Quality", "Set JPEG quality, NUM = 1..100"),
    keyword("--JPG-CHROMA", KeywordList::JpgChroma, "Output/JPG Chroma", "Set JPEG chroma subsampling"),
    keyword("--JPG-SAVE-AS", KeywordList::JpgSaveAs, "Output/JPG Save As", "Set JPEG save mode"),
    keyword("--PNG-COMPRESSION", KeywordList::Compression, "Output/PNG Compression", "Set PNG compression"),
    flag("--PNG-INTERLACED", "Output/PNG Interlaced", 1, "Save PNG interlaced"),
    keyword("--TGA-COMPRESSION", KeywordList::Compression, "Output/TGA Compression", "Set TGA compression"),
    keyword("--TIFF-COMPRESSION", KeywordList::Compression, "Output/TIFF Compression",
            "Set TIFF compression"),
    keyword("--TIFF-COLOR-MODEL", KeywordList::TiffColorModel, "Output/TIFF Color Model",
            "Set TIFF colour model"),

    // Transform options.
    explained(keyword("--ROTATION-TYPE", KeywordList::RotationType, "Transform/Image Rotation Type",
                      "Set rotation type"),
              "simple enlarges the picture to hold the whole turned image and fills the corners with "
              "the background colour; advanced keeps the size and fills the corners by mirroring."),
    also(integer("--ROTATION", "Transform/Image Rotation", "Rotate output image by NUM degrees"),
         "Transform/Do Image Rotation", 1),
    text("--ROTATION-BACK-COLOR", "Transform/Image Rotation Back Color", "RRGGBB",
         "Set background colour of a rotation"),
    explained(also(integer("--WIDTH", "Transform/Image Width", "Set output image width"),
                   "Transform/Do Image Resize", 1),
              "Resizing needs both --width and --height."),
    keyword("--WIDTH-UNIT", KeywordList::SizeUnit, "Transform/Image Width Unit", "Set unit of the width"),
    also(integer("--HEIGHT", "Transform/Image Height", "Set output image height"),
         "Transform/Do Image Resize", 1),
    keyword("--HEIGHT-UNIT", KeywordList::SizeUnit, "Transform/Image Height Unit", "Set unit of the height"),
    explained(
        flag("--KEEP-ASPECT-RATIO", "Transform/Keep Aspect Ratio", 1, "Keep the proportions when resizing"),
        "The width decides for a landscape or square picture, the height for a portrait one."),
    explained(keyword("--RESIZE-TYPE", KeywordList::ResizeType, "Transform/Image Resize Type",
                      "Set which images are resized"),
              "largeimages leaves a picture alone when it is smaller than the target in both "
              "directions."),
    keyword("--RESIZE-ALGORITHM", KeywordList::ResizeAlgorithm, "Transform/Image Resize Algorithm",
            "Set resize algorithm"),
    flag("--FLIP-HORIZONTAL", "Transform/Do Image Flip Horizontal", 1, "Flip output image horizontally"),
    flag("--FLIP-VERTICAL", "Transform/Do Image Flip Vertical", 1, "Flip output image vertically"),

    // Adjustment options.
    also(integer("--BRIGHTNESS", "Adjustment/Image Brightness",
                 "Set output image brightness, NUM = -100..100"),
         "Adjustment/Do Image Color Correction", 1),
    also(integer("--CONTRAST", "Adjustment/Image Contrast", "Set output image contrast, NUM = -100..100"),
         "Adjustment/Do Image Color Correction", 1),
    also(setting("--GAMMA", K::Decimal, "Adjustment/Image Gamma", "NUM",
                 "Set output image gamma, NUM = 0.01..9.99"),
         "Adjustment/Do Image Color Correction", 1),
    also(flag("--INVERT", "Adjustment/Image Invert", 1, "Invert output image"),
         "Adjustment/Do Image Color Correction", 1),
    flag("--GREYSCALE", "Adjustment/Do Image Greyscale", 1, "Greyscale output image"),
    also(integer("--THRESHOLD", "Adjustment/Image Threshold", "Set black-and-white threshold, NUM = 0..255"),
         "Adjustment/Do Image Threshold", 1),

    // Frame options; only the widths switch the frame on.
    also(integer("--FR-SOLID-LEFT", "Frame/Solid Left", "Set left frame width in pixels"), "Frame/Do Frame",
         1),
    also(integer("--FR-SOLID-RIGHT", "Frame/Solid Right", "Set right frame width in pixels"),
         "Frame/Do Frame", 1),
    also(integer("--FR-SOLID-TOP", "Frame/Solid Top", "Set top frame width in pixels"), "Frame/Do Frame", 1),
    also(integer("--FR-SOLID-BOTTOM", "Frame/Solid Bottom", "Set bottom frame width in pixels"),
         "Frame/Do Frame", 1),
    text("--FR-SOLID-LEFT-COLOR", "Frame/Solid Left Color", "RRGGBB", "Set left frame colour"),
    text("--FR-SOLID-RIGHT-COLOR", "Frame/Solid Right Color", "RRGGBB", "Set right frame colour"),
    text("--FR-SOLID-TOP-COLOR", "Frame/Solid Top Color", "RRGGBB", "Set top frame colour"),
    text("--FR-SOLID-BOTTOM-COLOR", "Frame/Solid Bottom Color", "RRGGBB", "Set bottom frame colour"),
    [] {
      // Profiles have always named the frame opacity "--WM-SOLID-OPACITY".
      OptionSpec o = integer("--FR-SOLID-OPACITY", "Frame/Solid Opacity", "Set frame opacity, NUM = 0..255");
      // findProfileOption looks up profileName in place of names[0], so a profile must write
      // --WM-SOLID-OPACITY, and a profile line naming --FR-SOLID-OPACITY finds no entry. On the
      // command line findOption checks only names, so --FR-SOLID-OPACITY is the spelling there.
      o.profileName = "--WM-SOLID-OPACITY";
      return o;
    }(),

    // Watermark options; "--WM-TEXT" and "--WM-IMAGE" choose the kind, the later one wins.
    explained(
        also(text("--WM-TEXT", "Watermark/Text", "STR", "Set watermark text"), "Watermark/Do Watermark", 1),
        "%eol% starts a new line; the tokens of the filename mask are replaced as in file "
        "names."),
    explained(text("--WM-FONT", "Watermark/Font", "STR", "Set watermark font name"),
              "A font family name such as \"DejaVu Sans\"; a family that is not installed is "
              "replaced by a similar one."),
    integer("--WM-FONT-SIZE", "Watermark/Font Size", "Set watermark font size in points"),
    integer("--WM-FONT-LEADING", "Watermark/Font Leading", "Set watermark line spacing"),
    text("--WM-FONT-COLOR", "Watermark/Font Color", "RRGGBB", "Set watermark text colour"),
    keyword("--WM-FONT-STYLE", KeywordList::FontStyle, "Watermark/Font Style", "Set watermark font style"),
    keyword("--WM-FONT-EFFECT", KeywordList::FontEffect, "Watermark/Font Effect",
            "Set watermark font effect"),
    flag("--WM-TEXT-ANTIALIASING", "Watermark/Text Antialiasing", 1, "Antialias the watermark text"),
    keyword("--WM-TEXT-ALIGNMENT", KeywordList::TextAlignment, "Watermark/Text Alignment",
            "Set watermark text alignment"),
    integer("--WM-TEXT-PADDING", "Watermark/Text Padding", "Set watermark text padding"),
    integer("--WM-TEXT-OPACITY", "Watermark/Text Opacity", "Set watermark text opacity, NUM = 0..255"),
    text("--WM-BACK-COLOR", "Watermark/Back Color", "RRGGBB", "Set watermark background colour"),
    integer("--WM-BACK-OPACITY", "Watermark/Back Opacity", "Set watermark background opacity, NUM = 0..255"),
    keyword("--WM-TEXT-BOUNDARY", KeywordList::WatermarkBoundary, "Watermark/Text Boundary",
            "Set what the text watermark is placed in"),
    keyword("--WM-TEXT-POSITION", KeywordList::WatermarkPosition, "Watermark/Text Position",
            "Set text watermark position"),
    integer("--WM-TEXT-X-OFFSET", "Watermark/Text X Offset", "Set text watermark horizontal offset"),
    integer("--WM-TEXT-Y-OFFSET", "Watermark/Text Y Offset", "Set text watermark vertical offset"),
    integer("--WM-TEXT-ROTATION", "Watermark/Text Rotation", "Set text watermark rotation in degrees"),
    keyword("--WM-TEXT-SIZE", KeywordList::WatermarkSize, "Watermark/Text Size",
            "Set text watermark size mode"),
    explained(also(text("--WM-IMAGE", "Watermark/Image", "FILE", "Set watermark image"),
                   "Watermark/Do Watermark", 2),
              "A PNG, JPEG or BMP picture, used at its own size."),
    flag("--WM-IMAGE-GREYSCALE", "Watermark/Image Greyscale", 1, "Greyscale the watermark image"),
    integer("--WM-IMAGE-OPACITY", "Watermark/Image Opacity", "Set watermark image opacity, NUM = 0..255"),
    keyword("--WM-IMAGE-BOUNDARY", KeywordList::WatermarkBoundary, "Watermark/Image Boundary",
            "Set what the image watermark is placed in"),
    keyword("--WM-IMAGE-POSITION", KeywordList::WatermarkPosition, "Watermark/Image Position",
            "Set image watermark position"),
    integer("--WM-IMAGE-X-OFFSET", "Watermark/Image X Offset", "Set image watermark horizontal offset"),
    integer("--WM-IMAGE-Y-OFFSET", "Watermark/Image Y Offset", "Set image watermark vertical offset"),
    integer("--WM-IMAGE-ROTATION", "Watermark/Image Rotation", "Set image watermark rotation in degrees"),
    keyword("--WM-IMAGE-SIZE", KeywordList::WatermarkSize, "Watermark/Image Size",
            "Set image watermark size mode"),

    // Advanced options.
    [] {
      OptionSpec o =
          text("--FILENAME-MASK", "Advanced/Filename Mask", "STR", "Define output filename format");
      // The only entry of the table that sets profileStripsQuotes.
      o.profileStripsQuotes = true;
      o.details =
          "Literal text and %tokens% (listed with the filename mask); an existing file of the "
          "same name is replaced.";
      return o;
    }(),
    explained(keyword("--FILE-TIMESTAMP", KeywordList::FileTimestamp, "Advanced/File Timestamp",
                      "Set the output file's date"),
              "current keeps the time of writing, original copies the input file's date, custom "
              "takes --file-timestamp-custom."),
    integer("--FILE-TIMESTAMP-CUSTOM", "Advanced/Custom Timestamp",
            "Set the custom date as seconds since 1970-01-01, local time"),
    flag("--NO-SUBFOLDERS", "Advanced/Keep Subfolders", 0, "Don't keep input subfolders in the output"),

    // Linear light, beyond the usage text: documented in the man page and the manual.
    explained(flag("--LINEAR", "HDR/Linear", 1, "Store linear light"),
              "Each sample becomes the inverse sRGB transfer function of value/255, or, when the JPEG "
              "embeds an ICC colour profile, the profile's transform into linear light with sRGB "
              "primaries and D65 white; the header states the sRGB primaries."),
    flag("--NO-LINEAR", "HDR/Linear", 0, "Store value/255 of the encoded samples (the default)"),
    explained(setting("--EXPOSURE", K::Decimal, "HDR/Exposure", "EV",
                      "Scale the light by 2^EV, EV = -20.00..20.00"),
              "With --linear, --exposure=1 doubles every value and --exposure=-1 halves it."),
    explained(keyword("--ICC", KeywordList::ColourProfile, "HDR/Colour Profile",
                      "Set whose colours linear light follows"),
              "embedded honours a JPEG's embedded ICC profile; srgb treats every file as sRGB. A profile "
              "that cannot be used is reported on standard error and the file is treated as sRGB."),

    // Exposure merging: the -i file is the reference frame of a bracket.
    explained(control({"--MERGE"}, R::MergeFrame, K::Text, "FILE",
                      "Merge FILE with the input as one exposure bracket"),
              "Repeat it for every further frame: 2 to 9 frames in all, the -i file included. The -i "
              "file is the reference: the others are aligned to it, its picture wins where something "
              "moved, and the output is named by the mask from it. All frames must have the same size once "
              "turned upright by their Exif orientation; a frame stored turned unlike the -i file is "
              "turned like it before the merge (written again as a JPEG of the best quality). "
              "The result is linear light with sRGB primaries, times 2^--exposure. Each frame's "
              "exposure comes from its Exif data (exposure time, f-number and ISO, or the exposure "
              "bias when times are missing) unless --merge-ev gives it; the frames may come in any "
              "order. Example, a bracket of three shots taken at -2, 0 and +2 EV: quillet -i "
              "IMG_0002.jpg --merge=IMG_0001.jpg --merge=IMG_0003.jpg -o out --merge-ev=0,-2,2 "
              "writes out/img_0002.hdr. Rotation, resizing, flips, frame and watermark apply to the "
              "merged image (frame and watermark colours blend in linear light); the colour steps "
              "(brightness, contrast, gamma, invert, greyscale, threshold) are refused with an "
              "error."),
    explained(control({"--MERGE-EV"}, R::MergeExposures, K::Text, "LIST",
                      "Set the bracket's exposures in EV, e.g. -2,0,2"),
              "One number per frame, separated by commas, in the order -i, then each --merge; a larger "
              "number is a brighter exposure. Only the differences matter."),
    explained(keyword("--MERGE-RESPONSE", KeywordList::MergeResponse, "HDR/Merge Response",
                      "Set the camera response of a merge"),
              "auto recovers the camera's response curve from the frames themselves (falling back to "
              "srgb with a warning when they cannot determine it); srgb assumes the sRGB curve; linear "
              "takes the values as linear."),
    explained(
        keyword("--MERGE-ALIGN", KeywordList::OnOff, "HDR/Merge Align", "Align hand-held frames (on or off)"),
        "Shifts of up to 2% of the width and rotations of up to 1 degree are found and undone, "
        "to a fraction of a pixel, before merging."),
    explained(keyword("--MERGE-DEGHOST", KeywordList::OnOff, "HDR/Merge Deghost",
                      "Remove ghosts of moving things (on or off)"),
              "Where a frame shows something else than the -i frame beyond its noise (a walking "
              "person, moving leaves), the merge takes the -i frame's light there, with a soft edge; "
              "off gives the plain weighted merge."),
};

// Exact, case-sensitive comparison against each non-null spelling; since the table spells names in
// upper case, "--help" matches nothing unless it reaches here upper-cased.
bool hasName(const OptionSpec& option, const QString& name) {
  for (const char* candidate : option.names) {
    if (candidate != nullptr && name == QLatin1String(candidate)) return true;
  }
  return false;
}

// The Settings field named "Group/Key"; nullopt for a name the record does not have.
std::optional<FieldRef> settingField(const char* target, Settings& settings) {
  const QString path = QString::fromLatin1(target);
  // Splits at the first slash: "Transform/Image Width" gives group "Transform" and key "Image
  // Width".
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  const SettingField* field = findSettingField(path.left(slash), path.mid(slash + 1));
  // A name findSettingField does not know ends here, so each store helper below quietly writes
  // nothing.
  if (field == nullptr) return std::nullopt;
  // The FieldRef holds pointers into `settings`, so it is good only as long as that object lives.
  return field->get(settings);
}

// Integer fields of any width keep the value's low bits, as a stored byte would.
void storeInteger(const char* target, int32_t value, Settings& settings) {
  // Writes nothing when the target is unknown or its field holds a float or text; only the int32_t
  // and int8_t alternatives are written.
  const std::optional<FieldRef> field = settingField(target, settings);
  if (!field) return;
  if (int32_t* const* slot = std::get_if<int32_t*>(&*field)) **slot = value;
  // Example: 300 into an int8_t field keeps its low byte, 44 (300 − 256), while -1 stays -1.
  if (int8_t* const* slot = std::get_if<int8_t*>(&*field)) **slot = static_cast<int8_t>(value);
}

void storeDecimal(const char* target, float value, Settings& settings) {
  // Only a float field takes the value; a Decimal option aimed at an integer or text field leaves
  // that field as it was.
  const std::optional<FieldRef> field = settingField(target, settings);
  if (!field) return;
  if (float* const* slot = std::get_if<float*>(&*field)) **slot = value;
}

void storeText(const char* target, const QString& value, Settings& settings) {
  const std::optional<FieldRef> field = settingField(target, settings);
  if (!field) return;
  // The text is stored exactly as passed, with no trimming or quote removal.
  if (QString* const* slot = std::get_if<QString*>(&*field)) **slot = value;
}

// Hex letters count in either case. Every other character gives 99, more than any base
// parseOptionInteger uses, so it always ends the number.
int digitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return 99;
}

}  // namespace

// A view of the whole table in its declared order.
std::span<const OptionSpec> optionTable() { return kOptions; }

// The last non-null spelling wins: "--HELP" for the entry spelt -H, -? and --HELP, and "-U" for an
// entry with one name.
QString longName(const OptionSpec& option) {
  QString name;
  for (const char* candidate : option.names) {
    if (candidate != nullptr) name = QString::fromLatin1(candidate);
  }
  return name;
}

// These four roles are the switches recognised only as the first parameter.
bool isFirstParameterSwitch(const OptionSpec& option) {
  return option.role == R::Help || option.role == R::Version || option.role == R::Uninstall ||
         option.role == R::Screenshot;
}

// Scans the table in order. Unless `firstParameter` is true the first-parameter switches are
// skipped, so "-H" after the first parameter gives nullptr rather than the help entry.
const OptionSpec* findOption(const QString& name, bool firstParameter) {
  for (const OptionSpec& option : kOptions) {
    if (isFirstParameterSwitch(option) && !firstParameter) continue;
    if (hasName(option, name)) return &option;
  }
  return nullptr;
}

// Only Setting entries qualify, so control options such as --INPUT, --BATCH or --MERGE never come
// from a profile. The key is profileName when set, else the entry's only name, compared exactly
// and case-sensitively.
const OptionSpec* findProfileOption(const QString& name) {
  for (const OptionSpec& option : kOptions) {
    if (option.role != R::Setting) continue;
    const QLatin1String key(option.profileName != nullptr ? option.profileName : option.names[0]);
    if (name == key) return &option;
  }
  return nullptr;
}

// Strips plain spaces only; tabs and other white space stay. A text of spaces alone becomes empty.
QString trimSpaces(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first] == QLatin1Char(' ')) ++first;
  while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
  return text.mid(first, last - first);
}

// Each end is stripped separately and of every quote there, so the quotes need not pair: "abc and
// abc" both give abc, and a text of quotes alone becomes empty.
QString withoutSurroundingQuotes(QString text) {
  while (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
  while (text.endsWith(QLatin1Char('"'))) text.chop(1);
  return text;
}

// Reads a leading integer and ignores whatever follows: spaces and tabs, an optional sign, then $
// for hexadecimal or % for binary, then digits up to the first one outside the base. Text with no
// digits gives 0; bad text is never reported, only read as far as it goes.
int32_t parseOptionInteger(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  // The sign must come before the base prefix and nothing may stand between them: "-$10" gives
  // -16, while "- 5" stops at the space and gives 0.
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  // Examples: "$1F" gives 31 and "%101" gives 5.
  if (i < text.size() && text[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == QLatin1Char('%')) {
    base = 2;
    ++i;
  }
  // A value beyond the signed 32-bit range clamps to its nearer end instead of wrapping.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    // "12abc" stops at 'a' (10, not below base 10) and gives 12; "$12g" stops at 'g' and gives 18.
    if (digit >= base) break;
    // Clamping at each step keeps magnitude at most 2^31, so magnitude * 16 + 15 never overflows
    // int64_t. The negative limit is one larger, so "-2147483648" is read exactly, "-3000000000"
    // gives -2147483648 and "$FFFFFFFF" gives 2147483647.
    magnitude = std::min(limit, magnitude * base + digit);
  }
  // Negating the largest magnitude, 2^31, gives -2147483648, which int32_t holds.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Does nothing for entries whose role is not Setting; the caller handles those itself. Otherwise
// the companion switch set by also() is written first, then the value as read for the entry's
// kind.
void applySettingOption(const OptionSpec& option, const QString& value, Settings& settings) {
  if (option.role != R::Setting) return;
  // Written for every value, so --BRIGHTNESS=0 still switches Adjustment/Do Image Color Correction
  // on.
  if (option.alsoSets != nullptr) storeInteger(option.alsoSets, option.alsoValue, settings);
  switch (option.kind) {
    case K::None:
      // The value text is not read: a flag always stores its own flagValue.
      storeInteger(option.target, option.flagValue, settings);
      break;
    case K::Integer:
      // Text that is not a number stores 0 rather than failing; "$20" stores 32.
      storeInteger(option.target, parseOptionInteger(value), settings);
      break;
    case K::Decimal:
      storeDecimal(option.target, parseDecimalFloat(value), settings);
      break;
    case K::Keyword:
      // Spaces are trimmed before matching, so " bicubic " stores 3 for --RESIZE-ALGORITHM, while
      // an unknown word stores 0, the list's first value (BOX).
      storeInteger(option.target, keywordToValue(option.keywordList, trimSpaces(value)), settings);
      break;
    case K::Text:
      // Stored verbatim with no check of its form here, so a colour text such as "zz" is kept as
      // given.
      storeText(option.target, value, settings);
      break;
  }
}

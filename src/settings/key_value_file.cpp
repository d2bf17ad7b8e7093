/*
 * Parses the text once into a flat list of group and key lines, then answers each lookup by
 * scanning that list from the selected group's header to the next header. The writer builds one
 * string and turns it into bytes, behind a byte-order mark, only in bytes or save, so its files
 * read back as UTF-8.
 */
#include "settings/key_value_file.h"

#include "platform/whole_file.h"
#include "settings/numbers.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A line break inside a written name or value would split its line and let the rest be read
// as further lines; each CR and LF becomes a space instead.
QString singleLine(const QString& text) {
  QString line = text;
  for (QChar& c : line) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  }
  return line;
}

QStringView trimLeadingBlanks(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return text.mid(i);
}

QStringView trimTrailingBlanks(QStringView text) {
  qsizetype n = text.size();
  while (n > 0 && isBlank(text[n - 1])) --n;
  return text.left(n);
}

QString decode(const QByteArray& bytes) {
  // Without the mark each byte is one character, so UTF-8 text lacking it reads each multibyte
  // character as several Latin-1 characters.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  return QString::fromLatin1(bytes);
}

}  // namespace

bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    // Only A to Z are folded, by adding 32 ('A', 65, becomes 'a', 97); accented letters must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool KeyValueReader::open(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  // Read in small pieces until the end or past the limit: a device without an end (/dev/zero)
  // or a giant file is refused instead of filling the memory; pipes deliver in pieces.
  QByteArray bytes;
  char piece[64 * 1024];
  for (;;) {
    const qint64 got = file.read(piece, sizeof piece);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(piece, static_cast<qsizetype>(got));
    // Checked after each append, so a file of exactly kMaxKeyValueFileBytes is accepted, and bytes
    // can hold up to one 64 KiB piece more than the limit before the refusal.
    if (bytes.size() > kMaxKeyValueFileBytes) return false;
  }
  openBytes(bytes);
  return true;
}

void KeyValueReader::openBytes(const QByteArray& bytes) {
  lines_.clear();
  group_ = -1;
  const QString text = decode(bytes);
  qsizetype start = 0;
  // The <= parses a last line that has no line break. CR LF ends a line at the CR and leaves an
  // empty line at the LF, which is skipped.
  while (start <= text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
    const QStringView line = trimLeadingBlanks(QStringView(text).mid(start, end - start));
    start = end + 1;
    if (line.isEmpty() || line[0] == QLatin1Char(';')) continue;
    Line parsed;
    if (line[0] == QLatin1Char('[')) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      parsed.isGroup = true;
      // Text after ] is ignored, and a missing ] takes the rest of the line. Blanks inside the
      // brackets are kept, so "[ Input ]" does not match "Input".
      parsed.name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).toString();
    } else {
      const qsizetype equals = line.indexOf(QLatin1Char('='));
      // A line without = is a key with an empty value, which has() still finds. "JPG Quality = 95
      // " gives key "JPG Quality" and value "95 ".
      parsed.name = trimTrailingBlanks(equals < 0 ? line : line.left(equals)).toString();
      if (equals >= 0) parsed.value = trimLeadingBlanks(line.mid(equals + 1)).toString();
    }
    lines_.append(std::move(parsed));
  }
}

void KeyValueReader::selectGroup(const QString& name) {
  group_ = -1;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (lines_[i].isGroup && equalsIgnoringAsciiCase(lines_[i].name, name)) {
      group_ = i;
      return;
    }
  }
}

const KeyValueReader::Line* KeyValueReader::find(const QString& key) const {
  if (group_ < 0) return nullptr;
  // Stops at the next header, so a key is found only in its own group, and the first matching line
  // wins.
  for (qsizetype i = group_ + 1; i < lines_.size() && !lines_[i].isGroup; ++i) {
    if (equalsIgnoringAsciiCase(lines_[i].name, key)) return &lines_[i];
  }
  return nullptr;
}

bool KeyValueReader::has(const QString& key) const { return find(key) != nullptr; }

QString KeyValueReader::readText(const QString& key, const QString& fallback) const {
  const Line* line = find(key);
  return line == nullptr ? fallback : line->value;
}

int32_t KeyValueReader::readInt(const QString& key, int32_t fallback) const {
  const Line* line = find(key);
  return line == nullptr ? fallback : parseDecimalInt(line->value);
}

float KeyValueReader::readFloat(const QString& key, float fallback) const {
  const Line* line = find(key);
  return line == nullptr ? fallback : parseDecimalFloat(line->value);
}

QList<KeyValueReader::Entry> KeyValueReader::entries() const {
  QList<Entry> result;
  if (group_ < 0) return result;
  for (qsizetype i = group_ + 1; i < lines_.size() && !lines_[i].isGroup; ++i)
    result.append({lines_[i].name, lines_[i].value});
  return result;
}

void KeyValueReader::close() {
  lines_.clear();
  group_ = -1;
}

void KeyValueWriter::beginGroup(const QString& name) {
  text_ += QLatin1Char('[') + singleLine(name) + QStringLiteral("]\r\n");
}

void KeyValueWriter::writeText(const QString& key, const QString& value) {
  // The reader trims blanks around =, so a value that begins with blanks reads back without them.
  text_ += singleLine(key) + QStringLiteral(" = ") + singleLine(value) + QStringLiteral("\r\n");
}

void KeyValueWriter::writeInt(const QString& key, int64_t value) { writeText(key, QString::number(value)); }

void KeyValueWriter::writeFloat(const QString& key, float value) { writeText(key, formatFloat(value)); }

void KeyValueWriter::writeComment(const QString& text) {
  text_ += QStringLiteral("; ") + singleLine(text) + QStringLiteral("\r\n");
}

// The CR LF after the mark gives an empty first line, which the reader skips.
QByteArray KeyValueWriter::bytes() const { return QByteArray("\xEF\xBB\xBF\r\n") + text_.toUtf8(); }

bool KeyValueWriter::save(const QString& path) const {
  if (path.isEmpty()) return false;
  // A symbolic link stays and its target is replaced; only a regular file is replaced, so a
  // link to a device or a FIFO is never written through.
  QString target = path;
  // At most 128 steps, so a cycle of links ends the loop.
  for (int depth = 0; depth < 128 && QFileInfo(target).isSymLink(); ++depth)
    target = QFileInfo(target).symLinkTarget();
  const QFileInfo info(target);
  // A directory, device or FIFO refuses the save; a target that does not exist yet goes on to be
  // written.
  if (info.exists() && !info.isFile()) return false;
  return platform::writeReplacing(target, bytes());
}

// Files written whole or not at all: output images and settings files alike.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

namespace platform {

// Hands `write` a stream on a new temporary file beside `target`; the stream stays owned here.
// When `write` returns true and every buffered byte reaches the file (flush and close checked),
// the file takes `target`'s place in one step (Replacement::Swapped: for converted images),
// keeping an existing target's permission bits.
// Otherwise the temporary file is removed and an existing target stays as it was; so it is when
// SIGINT, SIGTERM or SIGHUP ends the process during the write. Only a missing target or a
// regular file (also through a link) is replaced. True when `target` was replaced.
// When `finalTarget` is given, it names the target once the file is written (the temporary file
// still lies beside `target`); an empty name removes the temporary file and fails.
bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget = {});

// The same with the file's whole contents at hand, for settings files: the target is replaced
// by a rename (Replacement::WrittenOutFirst).
bool writeReplacing(const QString& target, const QByteArray& bytes);

}  // namespace platform

// Output files written whole or not at all.
#pragma once

#include "settings/settings.h"

#include <QString>

#include <cstdio>
#include <functional>

// Hands `write` a stream on a new temporary file beside `target`. When `write` returns true and
// every buffered byte reaches the file (flush and close checked), the file is moved over
// `target` in one step, keeping an existing target's permission bits. Otherwise the temporary
// file is removed and an existing target stays as it was. True when `target` was replaced.
// When `finalTarget` is given, it names the target once the file is written (the temporary
// file still lies beside `target`); an empty name removes the temporary file and fails.
bool writeReplacing(const QString& target, const std::function<bool(FILE*)>& write,
                    const std::function<QString()>& finalTarget = {});

// Gives a saved output the date `Advanced/File Timestamp` asks for; a failure is ignored.
void applyFileDate(const Settings& settings, const QString& inputPath, const QString& outputPath);

// The date a saved output takes.
#pragma once

#include "settings/settings.h"

#include <QString>

// Gives a saved output the date `Advanced/File Timestamp` asks for; a failure is ignored.
void applyFileDate(const Settings& settings, const QString& inputPath, const QString& outputPath);

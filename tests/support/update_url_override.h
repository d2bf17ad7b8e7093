// Test helper: points the update check at another URL (QUILLET_UPDATE_URL) for an object's
// lifetime.
#pragma once

#include <QString>
#include <QtGlobal>

class UpdateUrlOverride {
 public:
  explicit UpdateUrlOverride(const QString& url) { qputenv("QUILLET_UPDATE_URL", url.toUtf8()); }
  ~UpdateUrlOverride() { qunsetenv("QUILLET_UPDATE_URL"); }
  UpdateUrlOverride(const UpdateUrlOverride&) = delete;
  UpdateUrlOverride& operator=(const UpdateUrlOverride&) = delete;
};

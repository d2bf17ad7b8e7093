// Test helper: the item texts of a combo box, in list order.
#pragma once

#include <QComboBox>
#include <QStringList>

inline QStringList itemTexts(const QComboBox& list) {
  QStringList texts;
  for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
  return texts;
}

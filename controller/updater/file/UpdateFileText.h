#pragma once
#include <QString>

// A fixed-width text field: up to its first 0 byte or its width, as local
// 8-bit text.
inline QString updateFileText(const uchar* field, int width) {
  const char* text = reinterpret_cast<const char*>(field);
  return QString::fromLocal8Bit(text, qsizetype(qstrnlen(text, uint(width))));
}

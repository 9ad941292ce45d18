// UTF-8 and the UTF-16 of Windows calls, for the Windows host files only (the compiler's texts
// are UTF-8 everywhere else).
#pragma once
#include <windows.h>

#include <string>

namespace sop {

inline std::wstring toWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

inline std::string toUtf8(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int units = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

inline std::string toUtf8(const std::wstring& text) { return toUtf8(text.data(), text.size()); }

}  // namespace sop

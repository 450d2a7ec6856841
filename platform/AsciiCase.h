// Comparing names the way the viewer's first platform does for files and
// named resources: ASCII letters without regard to case, every other byte
// as it is.
#pragma once

#include <algorithm>
#include <string>

inline char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

inline bool SameIgnoringAsciiCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

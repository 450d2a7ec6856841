// Names written inside files on Windows use backslashes; the tools read them
// with slashes before they match or open anything.
#pragma once

#include <algorithm>
#include <string>

inline std::string WithSlashes(std::string Name) {
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

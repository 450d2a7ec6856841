// The machine's load average, printed beside every table of figures: on a
// shared machine it says how far the wall-clock figures can be trusted.
#pragma once

#include <cstdio>   // Required for: snprintf()
#include <cstdlib>  // Required for: getloadavg()
#include <string>

namespace bench {

inline std::string LoadAverageText() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "load average unknown";
  char text[96];
  std::snprintf(text, sizeof text, "load average %.2f, %.2f, %.2f (1, 5, 15 min)", load[0], load[1], load[2]);
  return text;
}

}  // namespace bench

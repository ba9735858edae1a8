// The report the XMS programs open with, on the simulated PC's default XMS
// driver: entry 0FE1:0010, XMS 3.00, driver revision 3.95, an HMA.
#pragma once

#include <string>
#include <vector>

inline const char kDefaultDriverReport[] =
    "XMS Function Addr: 0FE1:0010\r\n"
    "XMS Version: 03.00h (3.0)\r\n"
    "Driver Version: 3.95 (03.5Fh)\r\n"
    "HMA: Present\r\n";

// The same lines without their CR LF, for the tests that compare line by
// line.
inline std::vector<std::string> DefaultDriverLines() {
  std::vector<std::string> lines;
  std::string text = kDefaultDriverReport;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

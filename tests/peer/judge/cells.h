// Report cells as the peers write them (release/report/README.md): one
// JSON object a line. Just enough JSON for them: objects keep their keys'
// order, so a cell is written back as it was read, with the judge's fields.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace judge {

struct Json {
  enum Kind { Null, Bool, Number, String, Object, Array } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<std::pair<std::string, Json>> members;  // Object, in order
  std::vector<Json> items;                             // Array

  const Json* Find(const std::string& key) const;
  void Set(const std::string& key, Json value);
  std::string Str(const std::string& key) const;  // "" unless a string
  int Int(const std::string& key, int missing) const;
  bool IsNull(const std::string& key) const;  // absent or null

  static Json Of(const std::string& s);
  static Json OfNull();
};

// Parses one line; false with *error on anything else.
bool ParseJson(const std::string& text, Json* out, std::string* error);
std::string WriteJson(const Json& value);

}  // namespace judge

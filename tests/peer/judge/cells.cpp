#include "cells.h"

#include <cstdio>
#include <cstdlib>

namespace judge {

// A linear search where the first match wins, which matters because the parser keeps duplicate
// keys. The pointer leads into members, so a later Set that appends can invalidate it.
const Json* Json::Find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// Replacing keeps the member's place in the order; a new key goes to the end. The kind is not
// changed, and Write shows members only for an Object.
void Json::Set(const std::string& key, Json value) {
  for (auto& member : members) {
    if (member.first == key) {
      member.second = std::move(value);
      return;
    }
  }
  members.emplace_back(key, std::move(value));
}

// A missing key, a value of another kind and an empty string all give "".
std::string Json::Str(const std::string& key) const {
  const Json* value = Find(key);
  return value != nullptr && value->kind == String ? value->text : "";
}

// The fraction is cut off, 2.9 giving 2. A number held as a string counts as missing.
int Json::Int(const std::string& key, int missing) const {
  const Json* value = Find(key);
  return value != nullptr && value->kind == Number ? int(value->number) : missing;
}

// An absent key counts as null, so callers need Find to tell the two apart.
bool Json::IsNull(const std::string& key) const {
  const Json* value = Find(key);
  return value == nullptr || value->kind == Null;
}

Json Json::Of(const std::string& s) {
  Json value;
  value.kind = String;
  value.text = s;
  return value;
}

Json Json::OfNull() { return Json(); }

namespace {

// Holds a reference, so the text must outlive the parser. i is the next unread byte, and a method
// that returns false has left its reason in error.
struct Parser {
  explicit Parser(const std::string& text) : s(text) {}
  const std::string& s;
  size_t i = 0;
  std::string error;

  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  }
  bool Fail(const std::string& why) {
    if (error.empty()) error = why + " at " + std::to_string(i);
    return false;
  }
  // Looks only at the word's own length: "nullx" passes here, and the x is refused by whoever
  // reads on.
  bool Literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s.compare(i, n, word) != 0) return Fail(std::string("expected ") + word);
    i += n;
    return true;
  }
  // Three bytes are enough because four hex digits end at FFFFh. For example 20ACh becomes E2 82
  // AC.
  static void Utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  // Appends to *out, so callers pass an empty string. Bytes outside escapes are taken over
  // unchanged, line breaks included.
  bool StringValue(std::string* out) {
    if (i >= s.size() || s[i] != '"') return Fail("expected a string");
    ++i;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (i >= s.size()) return Fail("a string ends in an escape");
      char e = s[i++];
      switch (e) {
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
          if (i + 4 > s.size()) return Fail("a short \\u escape");
          unsigned code = unsigned(std::strtoul(s.substr(i, 4).c_str(), nullptr, 16));
          i += 4;
          // The cells escape bytes above 7Eh one by one (\u0080-\u00ff):
          // those are the bytes the programs wrote, not characters.
          if (code < 0x100) {
            *out += char(code);
          } else {
            Utf8(*out, code);
          }
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves; an unknown
        // escape likewise gives its own letter.
        default: *out += e;
      }
    }
    if (i >= s.size()) return Fail("an unterminated string");
    ++i;
    return true;
  }
  // Expects a fresh Json, since members and items are appended and a null sets no kind. On success
  // i stands just behind the value.
  bool Value(Json* out) {
    Space();
    if (i >= s.size()) return Fail("expected a value");
    char c = s[i];
    if (c == '{') {
      out->kind = Json::Object;
      ++i;
      Space();
      // The empty object is handled before the loop, which insists on a key. That is also why a
      // comma before the closing brace is refused.
      if (i < s.size() && s[i] == '}') return ++i, true;
      for (;;) {
        Space();
        std::string key;
        if (!StringValue(&key)) return false;
        Space();
        if (i >= s.size() || s[i] != ':') return Fail("expected ':'");
        ++i;
        Json member;
        if (!Value(&member)) return false;
        out->members.emplace_back(key, std::move(member));
        Space();
        if (i < s.size() && s[i] == ',') {
          ++i;
          continue;
        }
        if (i < s.size() && s[i] == '}') return ++i, true;
        return Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      out->kind = Json::Array;
      ++i;
      Space();
      if (i < s.size() && s[i] == ']') return ++i, true;
      for (;;) {
        Json item;
        if (!Value(&item)) return false;
        out->items.push_back(std::move(item));
        Space();
        if (i < s.size() && s[i] == ',') {
          ++i;
          continue;
        }
        if (i < s.size() && s[i] == ']') return ++i, true;
        return Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      out->kind = Json::String;
      return StringValue(&out->text);
    }
    if (c == 'n') return Literal("null");
    if (c == 't') {
      out->kind = Json::Bool;
      out->boolean = true;
      return Literal("true");
    }
    if (c == 'f') {
      out->kind = Json::Bool;
      return Literal("false");
    }
    // Whatever matched no branch above is tried as a number. strtod finds its end, so "12," leaves
    // i on the comma; if it converts nothing, end stays at the start and the text is refused.
    char* end = nullptr;
    double number = std::strtod(s.c_str() + i, &end);
    if (end == s.c_str() + i) return Fail("expected a value");
    out->kind = Json::Number;
    out->number = number;
    i = size_t(end - s.c_str());
    return true;
  }
};

void WriteString(std::string& out, const std::string& text) {
  out += '"';
  for (char ch : text) {
    // The unsigned copy is needed where char is signed: byte E9h would otherwise be negative and
    // print as ffffffe9 instead of 00e9.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void Write(std::string& out, const Json& value) {
  switch (value.kind) {
    case Json::Null: out += "null"; break;
    case Json::Bool: out += value.boolean ? "true" : "false"; break;
    case Json::Number: {
      char number[32];
      // Fifteen significant digits keep whole numbers plain, 3 and not 3.0, and write 0.1 without
      // a tail of rounding digits.
      std::snprintf(number, sizeof number, "%.15g", value.number);
      out += number;
      break;
    }
    case Json::String: WriteString(out, value.text); break;
    case Json::Object: {
      out += '{';
      bool first = true;
      for (const auto& member : value.members) {
        if (!first) out += ',';
        first = false;
        WriteString(out, member.first);
        out += ':';
        Write(out, member.second);
      }
      out += '}';
      break;
    }
    case Json::Array: {
      out += '[';
      for (size_t k = 0; k < value.items.size(); ++k) {
        if (k > 0) out += ',';
        Write(out, value.items[k]);
      }
      out += ']';
      break;
    }
  }
}

}  // namespace

// *out is cleared first, but after a failure it may hold the part read so far. *error is written
// only on failure.
bool ParseJson(const std::string& text, Json* out, std::string* error) {
  Parser parser(text);
  *out = Json();
  if (!parser.Value(out)) {
    *error = parser.error;
    return false;
  }
  // Trailing blanks are allowed, anything else is not: "{} x" fails at 3.
  parser.Space();
  if (parser.i != text.size()) {
    *error = "text after the value at " + std::to_string(parser.i);
    return false;
  }
  return true;
}

std::string WriteJson(const Json& value) {
  std::string out;
  Write(out, value);
  return out;
}

}  // namespace judge

/*
 * Appends JSON text to a string the caller owns, without building a tree first. Text goes through
 * one string writer that copies unchanged stretches in bulk and breaks them only for escapes and
 * malformed UTF-8. Scalars add their text directly, while a Json value is walked recursively, its
 * nested members coming back through the same overloads. Commas, colons and brackets come from the
 * container code, so an overload for a single value must not add a separator.
 */
#include "db/json_text.h"

#include <cstdio>

#include "util/utf8.h"

namespace journaling_app::db {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool plain_ascii(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < text.size()) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the range tests below
    // without this cast.
    const auto c = static_cast<unsigned char>(text[i]);
    if (plain_ascii(c)) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t taken = 0;
      if (const std::size_t length = util::utf8_sequence_at(text, i, taken); length > 0) {
        i += length;
        continue;
      }
      out.append(text, run, i - run);
      out += kReplacement;
      i += taken;
      run = i;
      continue;
    }
    // For a"b the quote is met at i = 1: the a is copied, the escape follows and run moves to 2,
    // so the b goes out with the final append.
    out.append(text, run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      }
    }
    run = ++i;
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void append_json_value(std::string& out, std::string_view text) {
  append_json_string(out, text);
}

// The exact match settles the overload: a std::string converts equally well to string_view and to
// Json, which would make the call ambiguous.
void append_json_value(std::string& out, const std::string& text) {
  append_json_string(out, text);
}

void append_json_value(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_json_value(std::string& out, std::int32_t value) {
  out += std::to_string(value);
}

void append_json_value(std::string& out, std::int64_t value) {
  out += std::to_string(value);
}

void append_json_value(std::string& out, const util::Json& value) {
  // Objects, arrays and strings are written here, numbers and the rest by util::dump: a payload
  // of journal text goes through the string writer instead of a serializer of its own.
  if (value.is_string()) {
    append_json_string(out, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    // The closing brace is written by this object's destructor when the branch ends, after the
    // last member.
    JsonObject object(out);
    for (const auto& [key, member] : value.items()) object.member(key, member);
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      append_json_value(out, value[i]);
    }
    out += ']';
  } else {
    out += util::dump(value);
  }
}

}  // namespace journaling_app::db

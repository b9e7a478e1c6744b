/*
 * Rewrites log bytes and names for each kind of output: JSON and CSV, the terminal, HTML and the
 * bulletin. The append functions add to the caller's string and never clear it. The CSV functions
 * put their guard in front and hand the rest to the general ones, and a name that is not valid
 * UTF-8 goes whole down the path for code page 437. That check has to come first, because the
 * loops over names dereference each decoded character without a test.
 */
#include "render/escape.hpp"

#include <cstdint>

#include "base/cp437.hpp"

namespace lwt {
namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

void append_control_escape(std::string& out, unsigned code) {
  out += "\\u";
  for (const int shift : {12, 8, 4, 0}) out.push_back(hex_digits[(code >> shift) & 0xF]);
}

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) ||
         is_direction_or_line_mark(code_point);
}

// The characters 0x20 to 0x7E but the quotation mark and the backslash stand for themselves.
bool is_plain_ascii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

// Expects a byte below 0x80 that is_plain_ascii has refused, so what reaches the last branch is a
// control byte.
void append_ascii_special(std::string& out, unsigned char byte, QuoteMark quote) {
  if (byte == '"') {
    out += quote == QuoteMark::escaped ? "\\\"" : "\"";
  } else if (byte == '\\') {
    out += "\\\\";
  } else {
    append_control_escape(out, byte);
  }
}

// A spreadsheet takes a field beginning with one of these as a formula.
bool starts_like_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

bool is_direction_or_line_mark(char32_t code_point) {
  return (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069) || code_point == 0x2028 ||
         code_point == 0x2029;
}

void append_visible_escape(std::string& out, char32_t code_point) {
  constexpr std::string_view upper_digits = "0123456789ABCDEF";
  out += "\\u";
  for (const int shift : {12, 8, 4, 0}) out.push_back(upper_digits[(code_point >> shift) & 0xF]);
}

void append_log_text(std::string& out, std::string_view cp437_bytes, QuoteMark quote) {
  std::size_t at = 0;
  while (at < cp437_bytes.size()) {
    // Runs of plain characters go in at once: most of a log's text is plain.
    std::size_t run = at;
    while (run < cp437_bytes.size() && is_plain_ascii(static_cast<unsigned char>(cp437_bytes[run])))
      ++run;
    out.append(cp437_bytes.substr(at, run - at));
    // Must come before the read below, which would otherwise go past the end when the text closes
    // with a plain run.
    if (run == cp437_bytes.size()) return;
    const auto byte = static_cast<unsigned char>(cp437_bytes[run]);
    if (byte >= 0x80) {
      append_utf8(out, cp437_code_point(byte));
    } else {
      append_ascii_special(out, byte, quote);
    }
    at = run + 1;
  }
}

void append_name_text(std::string& out, std::string_view name, QuoteMark quote) {
  if (!is_valid_utf8(name)) {
    append_log_text(out, name, quote);
    return;
  }
  std::size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (is_plain_ascii(byte)) {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const std::size_t begin = at;
    // Moves at past the whole character, which is why begin is kept: an ordinary character is
    // copied as its original bytes from begin to at.
    const char32_t cp = *next_code_point(name, at);
    // Plain ASCII was dealt with above, so this is a quotation mark, a backslash or a control
    // character, and byte is the entire character.
    if (cp < 0x80) {
      append_ascii_special(out, byte, quote);
    } else if (is_control(cp)) {
      append_control_escape(out, static_cast<unsigned>(cp));
    } else {
      out.append(name.substr(begin, at - begin));
    }
  }
}

void append_csv_log_text(std::string& out, std::string_view cp437_bytes) {
  if (starts_like_formula(cp437_bytes)) out.push_back('\'');
  append_log_text(out, cp437_bytes, QuoteMark::plain);
}

void append_csv_name(std::string& out, std::string_view name) {
  if (name != "-" && starts_like_formula(name)) out.push_back('\'');
  append_name_text(out, name, QuoteMark::plain);
}

std::string readable_name(std::string_view name) {
  if (!is_valid_utf8(name)) return cp437_to_utf8(name);
  std::string text;
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t begin = at;
    const char32_t cp = *next_code_point(name, at);
    if (cp < 0x20 || cp == 0x7F) {
      append_utf8(text, cp437_code_point(static_cast<std::uint8_t>(cp)));
    } else if (cp >= 0x80 && cp <= 0x9F) {
      append_utf8(text, 0xFFFD);
    } else if (is_direction_or_line_mark(cp)) {
      append_visible_escape(text, cp);
    } else {
      text.append(name.substr(begin, at - begin));
    }
  }
  return text;
}

// HTML.

namespace {

bool is_plain_html(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>' && byte != '"' &&
         byte != '\'';
}

void append_html_code_point(std::string& out, char32_t cp) {
  switch (cp) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      append_utf8(out, cp);
  }
}

// Characters HTML does not want in a document: noncharacters and the C1 controls.
bool is_unwanted_in_html(char32_t cp) {
  // The last test finds the two final code points of every plane, since the mask drops the plane
  // and the lowest bit: U+1FFFE and U+1FFFF both give 0xFFFE.
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

void append_html_log_text(std::string& out, std::string_view cp437_bytes) {
  std::size_t at = 0;
  while (at < cp437_bytes.size()) {
    // Most of a log's text is plain: runs of it go in at once.
    std::size_t run = at;
    while (run < cp437_bytes.size() && is_plain_html(static_cast<unsigned char>(cp437_bytes[run])))
      ++run;
    out.append(cp437_bytes.substr(at, run - at));
    if (run == cp437_bytes.size()) return;
    // One call serves both cases: & and its like map to themselves and come out as references,
    // while control and high bytes come out as glyphs.
    append_html_code_point(out, cp437_code_point(static_cast<std::uint8_t>(cp437_bytes[run])));
    at = run + 1;
  }
}

void append_html_name(std::string& out, std::string_view name) {
  if (!is_valid_utf8(name)) {
    append_html_log_text(out, name);
    return;
  }
  std::size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (is_plain_html(byte)) {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const char32_t cp = *next_code_point(name, at);
    // The control characters are taken out first because they have glyphs in code page 437; the C1
    // controls in the next branch have none and are replaced.
    if (cp < 0x20 || cp == 0x7F) {
      append_html_code_point(out, cp437_code_point(static_cast<std::uint8_t>(cp)));
    } else if (is_unwanted_in_html(cp)) {
      append_utf8(out, 0xFFFD);
    } else if (is_direction_or_line_mark(cp)) {
      // As text, not as a character reference: a reference would still turn the direction.
      append_visible_escape(out, cp);
    } else {
      append_html_code_point(out, cp);
    }
  }
}

std::string bulletin_name(std::string_view utf8) {
  std::string bytes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // Here the name is not checked as a whole: a byte that cannot be decoded becomes '.' by
    // itself, and at is moved on by hand so that the loop goes on.
    const std::optional<char32_t> cp = next_code_point(utf8, at);
    if (!cp) {
      bytes.push_back('.');
      ++at;
    } else if (*cp < 0x80) {
      bytes.push_back(static_cast<char>(*cp));  // a control character becomes '.' on the line
    } else {
      const int byte = cp437_byte(*cp);
      // A negative result means there is no such glyph. A result below 0x80 for a character above
      // it is the glyph of a control byte: é gives 0x82 and is kept, the arrow U+2190 gives 0x1B
      // and becomes '.'.
      bytes.push_back(byte < 0 ? '?' : byte < 0x80 ? '.' : static_cast<char>(byte));
    }
  }
  return bytes;
}

}  // namespace lwt

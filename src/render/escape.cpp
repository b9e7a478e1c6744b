#include "render/escape.hpp"

#include <cstdint>

#include "base/cp437.hpp"

namespace lwt {
namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

void append_control_escape(std::string& out, unsigned code) {
  out += "\\u00";
  out.push_back(hex_digits[(code >> 4) & 0xF]);
  out.push_back(hex_digits[code & 0xF]);
}

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The characters 0x20 to 0x7E but the quotation mark and the backslash stand for themselves.
bool is_plain_ascii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

void append_ascii_special(std::string& out, unsigned char byte, QuoteMark quote) {
  if (byte == '"') {
    out += quote == QuoteMark::escaped ? "\\\"" : "\"";
  } else if (byte == '\\') {
    out += "\\\\";
  } else {
    append_control_escape(out, byte);
  }
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += length;
  return cp;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (!next_code_point(text, at)) return false;
  }
  return true;
}

void append_log_text(std::string& out, std::string_view cp437_bytes, QuoteMark quote) {
  std::size_t at = 0;
  while (at < cp437_bytes.size()) {
    // Runs of plain characters go in at once: most of a log's text is plain.
    std::size_t run = at;
    while (run < cp437_bytes.size() && is_plain_ascii(static_cast<unsigned char>(cp437_bytes[run])))
      ++run;
    out.append(cp437_bytes.substr(at, run - at));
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
    const char32_t cp = *next_code_point(name, at);
    if (cp < 0x80) {
      append_ascii_special(out, byte, quote);
    } else if (is_control(cp)) {
      append_control_escape(out, static_cast<unsigned>(cp));
    } else {
      out.append(name.substr(begin, at - begin));
    }
  }
}

}  // namespace lwt

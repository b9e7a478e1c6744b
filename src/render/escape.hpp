#pragma once
// How texts from a log and names from the command line are written into the batch formats.
//
// Log bytes are code page 437 text. The machine formats (JSON, CSV) decode them as code page 437
// characters: 0x20 to 0x7E as themselves, 0x80 to 0xFF as their glyphs (0x9B is U+00A2), and the
// control bytes 0x00 to 0x1F and 0x7F as the six characters \u00XX. Every byte can so be told
// back from what is written, and none of them can drive a terminal that shows the output. The
// backslash is written \\, so that an escape in the text cannot be mistaken for a control byte.
//
// Names (of logs and archive members, and the reasons of failures) are UTF-8 already; their
// control characters (U+0000 to U+001F, U+007F to U+009F) are written \u00XX the same way, and
// so are the characters that turn the direction of the text or break its line (U+202A to
// U+202E, U+2066 to U+2069, U+2028, U+2029: \u202e), which would otherwise make a name read as
// another one. A name that is not valid UTF-8 is taken as code page 437 bytes, the way old
// archives hold names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace lwt {

// JSON writes a quotation mark as \"; CSV leaves it to its own quoting, which doubles it.
enum class QuoteMark { escaped, plain };

// The embeddings, overrides and isolates of bidirectional text and the line and paragraph
// separators: shown as escapes in names by every format, never passed on to take effect.
bool is_direction_or_line_mark(char32_t code_point);
// Such a character as the readers of the text and HTML reports see it: \u202E.
void append_visible_escape(std::string& out, char32_t code_point);

void append_log_text(std::string& out, std::string_view cp437_bytes, QuoteMark quote);
void append_name_text(std::string& out, std::string_view name, QuoteMark quote);

// CSV: the same texts, and one that a spreadsheet would take for a formula (=HYPERLINK(...),
// @SUM(A1); a tab or a carriage return may stand before one) with a leading ', so that it stays
// text. The name - of standard input stands as it is: alone it is no formula.
void append_csv_log_text(std::string& out, std::string_view cp437_bytes);
void append_csv_name(std::string& out, std::string_view name);

// The text report: a name as it may be shown in a terminal, control characters below U+0020
// and U+007F as the glyphs of their bytes, U+0080 to U+009F (which have none) as U+FFFD, the
// marks that turn the text's direction or break its line as the visible text \u202E; a name
// that is not UTF-8 as code page 437.
std::string readable_name(std::string_view name);

// Code page 437 bytes of a log as HTML text: every byte its glyph (a control byte too: ESC is
// U+2190), & < > " and ' as character references, so the text is safe in content and in
// attribute values alike.
void append_html_log_text(std::string& out, std::string_view cp437_bytes);
// A name (of a log, a member, a reason): UTF-8 as it is, its control characters as the glyphs of
// their bytes, C1 controls and noncharacters as U+FFFD; a name that is not UTF-8 as code page
// 437. Escaped as above.
void append_html_name(std::string& out, std::string_view name);

// The bulletin: a name of the command line (UTF-8) as code page 437 bytes, each character as
// the byte of its glyph, '?' where code page 437 has none; the glyphs of control bytes (ESC's
// arrow) and control characters as '.', so that no control byte reaches a caller's terminal.
std::string bulletin_name(std::string_view utf8);

}  // namespace lwt

#pragma once
// Items: the texts of CONFIG.LWT and of typed lines, read by one set of rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lwt {

class SequentialInput;

// Reads count items from the input by the configuration file rules (blanks before an item
// skipped; quoted and unquoted items; NUL dropped; 255 characters at most; 0x1A or the end of
// the data ends it). Raises error 62 when the data ends before an item has begun.
std::vector<std::string> read_items(SequentialInput& input, int count);

// One typed line as one item. Empty when more than blanks follow the item (the caller shows
// "?Redo from start"); an empty line gives an empty text.
std::optional<std::string> parse_typed_item(std::string_view line);

// The line write_items writes: each text in double quotes, commas between, CR LF.
std::string items_line(const std::vector<std::string>& texts);

// The longest texts that items_line writes and read_items takes back whole. A quoted item keeps
// 254 characters after its opening quote, and when it keeps all 254 its closing quote is left
// over to begin the next item: a text that another item follows may have 253 characters, the
// last item read from the line 254 (nothing reads its closing quote).
inline constexpr std::size_t longest_quoted_text = 253;
inline constexpr std::size_t longest_last_quoted_text = 254;

}  // namespace lwt

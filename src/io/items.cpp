#include "io/items.hpp"

#include "base/error.hpp"
#include "io/sequential_input.hpp"

namespace lwt {

namespace {

constexpr std::size_t max_item_length = 255;

// The data of CONFIG.LWT as the item rules see it: NUL bytes are not there, and 0x1A ends it
// as the physical end of the file does.
class ItemData {
 public:
  explicit ItemData(SequentialInput& input) : input_(input) {}

  int peek() {
    if (ended_) return -1;
    int c = input_.peek();
    while (c == 0x00) {
      input_.get();
      c = input_.peek();
    }
    if (c < 0 || c == 0x1A) {
      ended_ = true;
      return -1;
    }
    return c;
  }

  int get() {
    const int c = peek();
    if (c >= 0) input_.get();
    return c;
  }

  // One CR with a directly following LF.
  void take_line_end() {
    get();
    if (peek() == '\n') get();
  }

 private:
  SequentialInput& input_;
  bool ended_ = false;
};

std::string read_quoted_item(ItemData& data) {
  data.get();              // the opening quote
  std::size_t length = 1;  // which counts as one of the item's characters
  std::string value;
  for (;;) {
    if (length >= max_item_length) return value;  // what follows begins the next item
    const int c = data.get();
    if (c < 0) return value;
    if (c == '"') break;
    value.push_back(static_cast<char>(c));
    ++length;
  }
  while (data.peek() == ' ') data.get();
  const int next = data.peek();
  if (next == ',') {
    data.get();
  } else if (next == '\r') {
    data.take_line_end();
  }
  return value;
}

void trim_unquoted(std::string& value) {
  const std::size_t first = value.find_first_not_of('\t');
  value.erase(0, first == std::string::npos ? value.size() : first);
  const std::size_t last = value.find_last_not_of(' ');
  value.erase(last == std::string::npos ? 0 : last + 1);
}

std::string read_unquoted_item(ItemData& data) {
  std::string value;
  bool after_line_feed = false;
  while (value.size() < max_item_length) {
    const int c = data.peek();
    if (c < 0) break;
    if (c == '\n') {
      // A line feed inside an unquoted item is dropped, with a CR right after it.
      data.get();
      after_line_feed = true;
      continue;
    }
    if (c == '\r' && after_line_feed) {
      data.get();
      after_line_feed = false;
      continue;
    }
    after_line_feed = false;
    if (c == ',') {
      data.get();
      break;
    }
    if (c == '\r') {
      data.take_line_end();
      break;
    }
    data.get();
    value.push_back(static_cast<char>(c));
  }
  trim_unquoted(value);
  return value;
}

std::string read_item(ItemData& data) {
  while (data.peek() == ' ') data.get();
  const int first = data.peek();
  if (first < 0) raise_error(error_code::input_past_end);
  return first == '"' ? read_quoted_item(data) : read_unquoted_item(data);
}

}  // namespace

std::vector<std::string> read_items(SequentialInput& input, int count) {
  ItemData data(input);
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(read_item(data));
  return items;
}

std::optional<std::string> parse_typed_item(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return std::string(line.substr(start + 1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(start + 1, close - start - 1));
  }
  // A comma says that another item follows, and a typed line holds one.
  if (line.find(',', start) != std::string_view::npos) return std::nullopt;
  std::string value(line.substr(start));
  trim_unquoted(value);
  return value;
}

std::string items_line(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += texts[i];
    line += '"';
  }
  line += "\r\n";
  return line;
}

}  // namespace lwt

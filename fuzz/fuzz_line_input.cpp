// Arbitrary bytes typed as a line, then parsed as one item; and the same bytes as keys for the
// console's line input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/console.hpp"
#include "io/items.hpp"
#include "terminal/scripted_terminal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> item = lwt::parse_typed_item(line);
  if (item && item->size() > line.size()) std::abort();

  // As keys: every byte a key, Enter after the lot; "?Redo from start" lines are answered by a
  // plain line so that the read always ends.
  lwt::ScriptedTerminal terminal;
  for (char byte : line) terminal.queue_key(std::string(1, byte));
  terminal.queue_key("\r");
  for (int i = 0; i < 300; ++i) terminal.type_line("ok");
  lwt::Console console(terminal);
  const std::string typed = console.prompt_line("Enter file spec for hardcopy output");
  if (typed.size() > 255) std::abort();
  return 0;
}

// Arbitrary bytes as CONFIG.LWT, read by the configuration rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/sequential_input.hpp"
#include "io/items.hpp"
#include "base/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lwt::SequentialInput input =
      lwt::SequentialInput::from_bytes(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const std::vector<std::string> items = lwt::read_items(input, 3);
    // A normal return must hold exactly the three items asked for; too little input has to arrive
    // as the exception below.
    if (items.size() != 3) std::abort();
    for (const std::string& item : items) {
      if (item.size() > 255) std::abort();
      if (item.find('\0') != std::string::npos) std::abort();
    }
  } catch (const lwt::ProgramError& error) {
    // Running out of input is the one accepted error; a ProgramError with another number aborts.
    if (error.number() != lwt::error_code::input_past_end) std::abort();
  }
  return 0;
}

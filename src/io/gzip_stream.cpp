#include "io/gzip_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <utility>

#include "io/loaded_library.hpp"

namespace lwt {

namespace {

// zlib's words for what it found wrong, in the program's.
std::string fault_text(const char* message) {
  const std::string found = message != nullptr ? message : "";
  if (found == "incorrect data check") {
    return "damaged gzip stream: its CRC-32 does not match its content";
  }
  if (found == "incorrect length check") {
    return "damaged gzip stream: its length (ISIZE) does not match its content";
  }
  if (found == "incorrect header check" || found == "unknown compression method" ||
      found == "unknown header flags set") {
    return "damaged gzip stream: bytes after its last member that are not a gzip member";
  }
  return "damaged gzip stream: " + (found.empty() ? std::string("invalid data") : found);
}

}  // namespace

bool is_gzip_header(std::string_view head) {
  return head.size() >= 10 && static_cast<unsigned char>(head[0]) == 0x1F &&
         static_cast<unsigned char>(head[1]) == 0x8B && head[2] == 8 &&
         (static_cast<unsigned char>(head[3]) & 0xE0) == 0;
}

// zlib's calls, looked up when a stream is first read rather than linked into the program: only a
// gzip log is expanded, and every other run would pay for loading zlib at its start (libarchive,
// loaded for every compressed log, has zlib loaded already by then). RTLD_NODELETE keeps it
// loaded for the rest of the run once it has been.
#define LWT_ZLIB_CALLS(CALL) \
  CALL(inflate)              \
  CALL(inflateEnd)           \
  CALL(inflateInit2_)        \
  CALL(inflateReset)

// The library the headers are those of: zlib 1 is libz.so.1.
static_assert(ZLIB_VERNUM >= 0x1000 && ZLIB_VERNUM < 0x2000, "zlib 1 (libz.so.1)");
constexpr const char* zlib_name = "libz.so.1";

struct GzipStream::Library {
  // Raises GzipFault when the library cannot be loaded or lacks a call.
  Library()
      : library(
            zlib_name, [](const std::string& message) { throw GzipFault(message); },
            std::string("cannot load ") + zlib_name) {
#define LWT_LOOK_UP(name) name = library.call<decltype(&::name)>(#name);
    LWT_ZLIB_CALLS(LWT_LOOK_UP)
#undef LWT_LOOK_UP
  }

  LoadedLibrary library;
#define LWT_ENTRY_POINT(name) decltype(&::name) name = nullptr;
  LWT_ZLIB_CALLS(LWT_ENTRY_POINT)
#undef LWT_ENTRY_POINT
};

struct GzipStream::State {
  // Raises GzipFault when zlib cannot be loaded.
  explicit State(const Input& from) : input(from) {
    // 15 bits of window and 16 for the gzip wrapper: zlib reads the header and checks the
    // trailer of each member.
    if (zlib.inflateInit2_(&stream, 15 + 16, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) !=
        Z_OK) {
      throw std::bad_alloc();
    }
  }
  ~State() { zlib.inflateEnd(&stream); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Library zlib;
  Input input;
  z_stream stream{};
  std::string_view pending;  // compressed bytes taken from the input and not yet expanded
  bool in_member = true;     // the first member begins at the first byte
  bool finished = false;
};

GzipStream::GzipStream(Input input) : input_(std::move(input)) {}

GzipStream::~GzipStream() = default;

std::size_t GzipStream::read(char* out, std::size_t capacity) {
  // zlib taken at the first read: what fails here is said as a fault of the stream.
  if (!state_) state_ = std::make_unique<State>(input_);
  State& s = *state_;
  const auto room = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
  s.stream.next_out = reinterpret_cast<Bytef*>(out);
  s.stream.avail_out = room;
  while (!s.finished && s.stream.avail_out == room) {
    if (s.pending.empty()) s.pending = s.input();
    if (!s.in_member) {
      // Between members: NUL bytes are padding; anything else must be another member.
      while (!s.pending.empty() && s.pending.front() == '\0') s.pending.remove_prefix(1);
      if (s.pending.empty()) {
        s.pending = s.input();
        if (s.pending.empty()) s.finished = true;
        continue;
      }
      if (s.zlib.inflateReset(&s.stream) != Z_OK) throw GzipFault(fault_text(s.stream.msg));
      s.in_member = true;
    }
    if (s.pending.empty()) throw GzipFault("truncated gzip input");
    const auto given = static_cast<uInt>(std::min<std::size_t>(s.pending.size(), UINT_MAX));
    s.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.pending.data()));
    s.stream.avail_in = given;
    const int result = s.zlib.inflate(&s.stream, Z_NO_FLUSH);
    s.pending.remove_prefix(given - s.stream.avail_in);
    switch (result) {
      case Z_OK:
      case Z_BUF_ERROR:  // no progress: more input is wanted, and the loop takes it
        break;
      case Z_STREAM_END:
        s.in_member = false;  // its trailer agreed with its content
        break;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        throw GzipFault(fault_text(s.stream.msg));
    }
  }
  return room - s.stream.avail_out;
}

}  // namespace lwt

#pragma once
// A gzip stream expanded with every member checked against its own trailer: the CRC-32 and the
// length (ISIZE) of its content. libarchive's gzip reader reads a trailer without looking at it,
// so a log whose compressed bytes were altered would be tallied as it comes out; here it is a
// damaged log.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace lwt {

// The gzip stream is damaged: its content disagrees with a trailer, its compressed data is not
// deflate, it is cut short, or bytes that are not a member follow the last one.
class GzipFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether bytes begin with a gzip member header that can be read: the magic, the deflate method
// and no flag that gzip does not know. Anything else is not a gzip stream at all.
bool is_gzip_header(std::string_view head);

class GzipStream {
 public:
  // The compressed bytes, a piece at a time: empty at their end. It may raise; what it raises
  // passes through read.
  using Input = std::function<std::string_view()>;

  explicit GzipStream(Input input);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Expands up to capacity bytes into out; 0 only after the last member's trailer was checked.
  // Members follow one another as gzip writes them (cat a.gz b.gz); NUL bytes after the last one
  // (a tape's padding) are passed over. Raises GzipFault (also when zlib, loaded at the first
  // read, cannot be loaded), std::bad_alloc.
  std::size_t read(char* out, std::size_t capacity);

 private:
  struct Library;
  struct State;
  Input input_;
  std::unique_ptr<State> state_;
};

}  // namespace lwt

#pragma once
// A table of values by text with open addressing over inline hashes: the callers, cities and
// speeds of a log, looked up once or more for every call of the scan.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lwt {

// Text keys looked up by the bytes of the log, without a string made for each look-up. The
// names, cities and speeds of a log are short: they are read inline in two loads of up to eight
// bytes (the second one overlapping the first, or more for a longer text), and mixed as wyhash
// mixes, by the two halves of a 128-bit product.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    constexpr std::uint64_t k0 = 0xA0761D6478BD642Fu;
    constexpr std::uint64_t k1 = 0xE7037ED1A0B428DBu;
    const std::size_t length = text.size();
    const char* bytes = text.data();
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t seed = k0 ^ length;
    if (length > 16) {
      std::size_t at = 0;
      for (; at + 16 < length; at += 16) {
        const auto first = load<std::uint64_t>(bytes + at);
        const auto second = load<std::uint64_t>(bytes + at + 8);
        seed ^= mix(first ^ k1, second ^ seed) ^ second;
      }
      a = load<std::uint64_t>(bytes + length - 16);
      b = load<std::uint64_t>(bytes + length - 8);
    } else if (length >= 8) {
      a = load<std::uint64_t>(bytes);
      b = load<std::uint64_t>(bytes + length - 8);
    } else if (length >= 4) {
      a = load<std::uint32_t>(bytes);
      b = load<std::uint32_t>(bytes + length - 4);
    } else if (length != 0) {
      a = std::uint64_t{static_cast<unsigned char>(bytes[0])} << 16 |
          std::uint64_t{static_cast<unsigned char>(bytes[length / 2])} << 8 |
          static_cast<unsigned char>(bytes[length - 1]);
    }
    // (The words themselves kept beside their product: a word that makes a factor 0 does not
    // make every text of its first bytes alike.)
    return static_cast<std::size_t>(mix(k1 ^ length, mix(a ^ k1, b ^ seed) ^ a ^ b));
  }

 private:
  __extension__ using Product = unsigned __int128;
  static std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  template <class Word>
  static Word load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
};

// Two texts of the same bytes, compared inline in loads of up to eight bytes (the last one
// overlapping the one before it): most names are shorter than 16 bytes.
inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t length = a.size();
  if (length != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  const auto same = [](const char* p, const char* q, std::size_t bytes) {
    return std::memcmp(p, q, bytes) == 0;  // of a constant size: compiled as one load each
  };
  if (length > 16) return std::memcmp(x, y, length) == 0;
  if (length >= 8) return same(x, y, 8) && same(x + length - 8, y + length - 8, 8);
  if (length >= 4) return same(x, y, 4) && same(x + length - 4, y + length - 4, 4);
  for (std::size_t k = 0; k < length; ++k) {
    if (x[k] != y[k]) return false;
  }
  return true;
}

// A table of values by text, for the callers, cities and speeds of a log: the entries in one
// vector in the order they were added (a name of up to 15 bytes held in its string), found by
// open addressing over their hashes in a block of slots at most half full. A call's look-up is a
// probe or two in two blocks, and a new name one entry at the end of the vector, with no node of
// its own as a hash map's. Read like a map: size, find, iteration over (name, value) pairs. The
// names are the keys of the index: they are not to be changed in place.
template <class Value>
class TextTable {
 public:
  using value_type = std::pair<std::string, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  TextTable() = default;
  TextTable(const TextTable&) = default;
  TextTable& operator=(const TextTable&) = default;
  // A table moved from is empty, and its recent look-ups forgotten with its entries.
  TextTable(TextTable&& other) noexcept
      : entries_(std::move(other.entries_)),
        slots_(std::move(other.slots_)),
        recent_(other.recent_) {
    other.forget();
  }
  TextTable& operator=(TextTable&& other) noexcept {
    if (this != &other) {
      entries_ = std::move(other.entries_);
      slots_ = std::move(other.slots_);
      recent_ = other.recent_;
      other.forget();
    }
    return *this;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // For a look-up to come, of a key of this hash (TextHash): its first slot, and then the entry
  // that slot holds, brought into the cache ahead. Only hints: nothing changes.
  void prefetch_slot(std::size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  void prefetch_entry(std::size_t hash) const {
    if (slots_.empty()) return;
    const Slot slot = slots_[hash & (slots_.size() - 1)];
    if (slot.entry == 0) return;
    const char* entry = reinterpret_cast<const char*>(&entries_[slot.entry - 1]);
    __builtin_prefetch(entry);
    __builtin_prefetch(entry + sizeof(value_type) - 1);  // an entry may span two lines
  }

  const_iterator find(std::string_view key) const {
    const std::size_t at = entry_of(key, TextHash{}(key));
    return at == none ? end() : begin() + static_cast<std::ptrdiff_t>(at);
  }
  iterator find(std::string_view key) {
    const std::size_t at = entry_of(key, TextHash{}(key));
    return at == none ? end() : begin() + static_cast<std::ptrdiff_t>(at);
  }
  // The entry of key, added with `value` when the table does not hold it; whether it was added.
  std::pair<iterator, bool> emplace(std::string_view key, Value value) {
    const std::size_t hash = TextHash{}(key);
    if (const std::size_t at = entry_of(key, hash); at != none) {
      return {begin() + static_cast<std::ptrdiff_t>(at), false};
    }
    add(key, hash, std::move(value));
    return {end() - 1, true};
  }
  // The value of key, added as Value{} when the table does not hold it. (Inline wherever it is
  // used: the scan looks up three of them for every call.)
  [[gnu::always_inline]] Value& operator[](std::string_view key) {
    return with_hash(key, TextHash{}(key));
  }
  // The same, of a key whose TextHash is known already.
  [[gnu::always_inline]] Value& with_hash(std::string_view key, std::size_t hash) {
    if (const std::size_t at = entry_of(key, hash); at != none) return entries_[at].second;
    return added(key, hash);
  }
  // The same, for a table of a few keys looked up again and again (the speeds of the calls): the
  // entry last found for a key of the same length and first byte is compared first, without a
  // hash.
  [[gnu::always_inline]] Value& recent(std::string_view key) {
    const std::size_t place = recent_place(key);
    if (const std::uint32_t entry = recent_[place];
        entry != 0 && same_text(entries_[entry - 1].first, key)) {
      return entries_[entry - 1].second;
    }
    return found_recent(key, place);
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  void forget() noexcept {
    entries_.clear();
    slots_.clear();
    recent_ = {};
  }
  struct Slot {
    std::uint32_t tag = 0;    // the hash's upper half
    std::uint32_t entry = 0;  // its place in entries_ plus 1; 0: free
  };

  [[gnu::always_inline]] std::size_t entry_of(std::string_view key, std::size_t hash) const {
    if (slots_.empty()) return none;
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.entry == 0) return none;
      if (slot.tag == tag && same_text(entries_[slot.entry - 1].first, key)) return slot.entry - 1;
    }
  }
  // By the length and the first byte: the speeds of the calls ("300", "1200", "2400", "9600",
  // "unknown") take places of their own.
  static constexpr std::size_t recent_places = 16;
  static std::size_t recent_place(std::string_view key) {
    const std::size_t first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
    return (2 * key.size() - first) & (recent_places - 1);
  }
  [[gnu::noinline]] Value& found_recent(std::string_view key, std::size_t place) {
    const std::size_t hash = TextHash{}(key);
    std::size_t at = entry_of(key, hash);
    if (at == none) {
      add(key, hash, Value{});
      at = entries_.size() - 1;
    }
    recent_[place] = static_cast<std::uint32_t>(at + 1);
    return entries_[at].second;
  }
  // Out of the way of the look-ups, which mostly find their entry.
  [[gnu::noinline]] Value& added(std::string_view key, std::size_t hash) {
    add(key, hash, Value{});
    return entries_.back().second;
  }
  void add(std::string_view key, std::size_t hash, Value value) {
    entries_.emplace_back(std::string(key), std::move(value));
    if (2 * entries_.size() > slots_.size()) {
      grow();
    } else {
      place(entries_.size() - 1, hash);
    }
  }
  void grow() {
    std::size_t size = 16;
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(2 * size, Slot{});
    for (std::size_t k = 0; k < entries_.size(); ++k) place(k, TextHash{}(entries_[k].first));
  }
  void place(std::size_t k, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].entry != 0) at = (at + 1) & mask;
    slots_[at] = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(k + 1)};
  }

  std::vector<value_type> entries_;
  std::vector<Slot> slots_;  // a power of two
  // Of recent: entries (their place plus 1; 0: none) by recent_place of their key.
  std::array<std::uint32_t, recent_places> recent_{};
};

}  // namespace lwt

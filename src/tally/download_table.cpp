#include "tally/download_table.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace lwt {
namespace {

constexpr std::size_t first_bucket_count = DownloadIndex::first_bucket_count;
static_assert((first_bucket_count & (first_bucket_count - 1)) == 0, "a power of two");
static_assert(first_bucket_count >= 2 * (download_table_limit + 1), "at most half full");

// Loads of 8 or 4 bytes at the front and at the end of a text cover every byte of a text of 4
// to 16 bytes, without reading past it.
std::uint64_t load_8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint64_t load_4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint64_t mix(std::uint64_t h) {
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 32);
}

// The hash of a name of at most 16 bytes, from its two words: three multiplications.
std::uint32_t short_hash(std::uint64_t low, std::uint64_t high, std::size_t size) {
  std::uint64_t h = mix(0x9e3779b97f4a7c15ULL ^ size ^ low);
  h = mix(h ^ high);
  h *= 0xc4ceb9fe1a85ec53ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

// File names are short: their words, or a few loads and multiplications for a longer one.
std::uint32_t name_hash(std::string_view name) {
  const char* p = name.data();
  const std::size_t size = name.size();
  if (size <= short_name_limit) {
    const ShortName words = short_name(name);
    return short_hash(words.low, words.high, size);
  }
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ size;
  std::size_t at = 0;
  for (; at + 16 < size; at += 8) h = mix(h ^ load_8(p + at));
  h = mix(h ^ load_8(p + at));
  h = mix(h ^ load_8(p + size - 8));
  h *= 0xc4ceb9fe1a85ec53ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

// Byte by byte equal, with the same loads as the hash for the short texts.
[[gnu::always_inline]] inline bool same_name(const std::string& entry, std::string_view name) {
  const std::size_t size = name.size();
  if (entry.size() != size) return false;
  const char* a = entry.data();
  const char* b = name.data();
  if (size >= 8 && size <= 16) {
    return load_8(a) == load_8(b) && load_8(a + size - 8) == load_8(b + size - 8);
  }
  if (size >= 4 && size < 8) {
    return load_4(a) == load_4(b) && load_4(a + size - 4) == load_4(b + size - 4);
  }
  return std::memcmp(a, b, size) == 0;
}

std::size_t bucket_mask(const DownloadIndex& index) {
  return index.slot.size() - 1;
}

void index_entry(DownloadIndex& index, int slot, std::uint32_t hash) {
  const std::size_t mask = bucket_mask(index);
  std::size_t bucket = hash & mask;
  while (index.slot[bucket] != 0) bucket = (bucket + 1) & mask;
  index.slot[bucket] = static_cast<std::uint32_t>(slot);
  index.hash[bucket] = hash;
}

// The slot holding the name, or 0. Reports through `stale` an index that no longer matches the
// entries it was built for.
int find_entry(const DownloadTable& table, std::string_view name, std::uint32_t hash, bool& stale) {
  const DownloadIndex& index = table.index;
  const std::size_t mask = bucket_mask(index);
  for (std::size_t bucket = hash & mask;; bucket = (bucket + 1) & mask) {
    const auto slot = static_cast<int>(index.slot[bucket]);
    if (slot == 0) return 0;
    if (index.hash[bucket] != hash) continue;
    const std::string& entry = table.download_names[static_cast<std::size_t>(slot)];
    if (same_name(entry, name)) return slot;
    if (name_hash(entry) != hash) {
      stale = true;
      return 0;
    }
  }
}

// Built from the entries in slot order, so a name that stands twice is found at its first slot,
// as the linear look-up finds it.
void rebuild_index(DownloadTable& table) {
  DownloadIndex& index = table.index;
  std::size_t buckets = first_bucket_count;
  while (buckets < 2 * (static_cast<std::size_t>(table.distinct_files) + 1)) buckets *= 2;
  index.slot.assign(buckets, 0);
  index.hash.assign(buckets, 0);
  index.indexed_files = 0;
  const auto slots = static_cast<int>(table.download_names.size());
  for (int slot = 1; slot <= table.distinct_files && slot < slots; ++slot) {
    const std::string& name = table.download_names[static_cast<std::size_t>(slot)];
    const std::uint32_t hash = name_hash(name);
    bool stale = false;
    if (find_entry(table, name, hash, stale) == 0) index_entry(index, slot, hash);
  }
  index.indexed_files = table.distinct_files;
}

// Out of the way of the count of a name met before, which then keeps few registers.
[[gnu::noinline]] void note_slot(std::vector<std::uint32_t>& journal, std::uint32_t slot) {
  journal.push_back(slot);
}

}  // namespace

void add_download(std::string_view name, std::int64_t count, DownloadTable& table) {
  if (table.index.indexed_files != table.distinct_files) rebuild_index(table);
  const std::uint32_t hash = name_hash(name);
  bool stale = false;
  int slot = find_entry(table, name, hash, stale);
  if (stale) {
    rebuild_index(table);
    stale = false;
    slot = find_entry(table, name, hash, stale);
  }
  if (slot != 0) {
    table.download_counts[static_cast<std::size_t>(slot)] += count;
    if (table.journal != nullptr) table.journal->push_back(static_cast<std::uint32_t>(slot));
    return;
  }

  // A name not met before.
  const auto added = static_cast<std::size_t>(table.distinct_files) + 1;
  if (added >= table.download_names.size()) {
    // Only a table without the interactive limit gets here.
    table.download_names.resize(2 * added);
    table.download_counts.resize(2 * added, 0);
  }
  table.distinct_files += 1;
  table.download_names[added].assign(name);
  table.download_counts[added] = count;
  if (table.journal != nullptr) table.journal->push_back(static_cast<std::uint32_t>(added));
  if (2 * (added + 1) > table.index.slot.size()) {
    rebuild_index(table);
  } else {
    index_entry(table.index, table.distinct_files, hash);
    table.index.indexed_files = table.distinct_files;
  }

  if (table.limit != no_download_limit && table.distinct_files > table.limit) {
    table.download_overflow = true;
    throw DownloadTableOverflow();
  }
}

ShortName short_name(std::string_view name) {
  char bytes[short_name_limit] = {};
  std::memcpy(bytes, name.data(), name.size() < short_name_limit ? name.size() : short_name_limit);
  return {name, load_8(bytes), load_8(bytes + 8)};
}

void record_download(std::string_view name, DownloadTable& table) {
  add_download(name, 1, table);
}

void record_download(std::string_view name, std::uint64_t low, std::uint64_t high,
                     DownloadTable& table) {
  const DownloadIndex& index = table.index;
  if (index.indexed_files == table.distinct_files) {
    const std::uint32_t hash = short_hash(low, high, name.size());
    const std::size_t mask = bucket_mask(index);
    for (std::size_t bucket = hash & mask;; bucket = (bucket + 1) & mask) {
      const std::uint32_t slot = index.slot[bucket];
      if (slot == 0) break;
      if (index.hash[bucket] != hash) continue;
      if (!same_name(table.download_names[slot], name)) break;
      table.download_counts[slot] += 1;
      if (table.journal != nullptr) note_slot(*table.journal, slot);
      return;
    }
  }
  // A name not met before, another name of the same hash, or an index to build again.
  add_download(name, 1, table);
}

void drop_unused_downloads(DownloadTable& table) {
  int kept = 0;
  for (int slot = 1; slot <= table.distinct_files; ++slot) {
    const auto from = static_cast<std::size_t>(slot);
    if (table.download_counts[from] == 0) continue;
    ++kept;
    const auto to = static_cast<std::size_t>(kept);
    if (to != from) {
      table.download_names[to] = std::move(table.download_names[from]);
      table.download_counts[to] = table.download_counts[from];
    }
  }
  for (int slot = kept + 1; slot <= table.distinct_files; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    table.download_names[at].clear();
    table.download_counts[at] = 0;
  }
  table.distinct_files = kept;
  // The index no longer matches the slots: it is built again when next needed.
  table.index.indexed_files = -1;
}

}  // namespace lwt

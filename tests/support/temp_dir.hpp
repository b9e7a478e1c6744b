#pragma once
// A scratch folder for a test, made the current directory while the test runs.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lwt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file in the folder, bytes as they are.
  void write(const std::string& name, std::string_view bytes) const;
  // The bytes of a file in the folder.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The bytes of any file.
std::string read_file(const std::filesystem::path& path);
// The names in a folder, sorted: what a test expects to be left there.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace lwt::test

#pragma once
// The order of the open-with list and its JSON text.

#include <string>
#include <string_view>
#include <vector>

namespace tandemix::bridge {

// One application able to open a file: its display name, the path of its desktop entry and
// whether it is the file type's default.
struct OpenWithEntry {
  std::string name;
  std::string path;
  bool is_default = false;
};

// Whether `a` sorts before `b`: case-folded, with runs of digits compared by their value ("App 2"
// before "App 10"), whatever the locale.
bool name_before(std::string_view a, std::string_view b);

// The entries with the default first, then by name (stable for equal names).
void sort_open_with(std::vector<OpenWithEntry>& entries);

// [{"name":…,"path":…,"isDefault":…},…] without white space; paths keep their bytes.
std::string open_with_json(const std::vector<OpenWithEntry>& entries);

}  // namespace tandemix::bridge

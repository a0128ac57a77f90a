// wildcard_match against fnmatch(3) on a million file names made in memory, for the two uses
// the program has: a name search ("*bericht*") and ignore patterns ("*.tmp", ".DS_Store").
// Prints both times and the ratio (target <= 2x) and whether both count the same matches;
// exits 1 when a target is missed, 2 when given any argument (it reads and writes no files).
//
// Usage: bench_wildcard_match

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "core/path_functions.h"

namespace {

// Deterministic names of the usual shapes: documents, photos, hidden files, build leftovers,
// some with umlauts (two-byte characters).
std::vector<std::string> make_names(size_t count) {
  const char* stems[] = {"bericht", "IMG_", "Rechnung-2024-", "notes", "Übersicht", "data", "größe", "a"};
  const char* exts[] = {".txt", ".JPG", ".pdf", ".tmp", "", ".tar.gz", ".swp", "~"};
  std::vector<std::string> names;
  names.reserve(count);
  unsigned state = 12345;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    std::string name = (state >> 8) % 17 == 0 ? "." : "";
    name += stems[(state >> 4) % 8];
    name += std::to_string((state >> 12) % 100000);
    if ((state >> 20) % 5 == 0) name += " Kopie";
    name += exts[(state >> 24) % 8];
    if ((state >> 28) % 11 == 0) name = ".DS_Store";
    names.push_back(std::move(name));
  }
  return names;
}

template <class Match>
double best_seconds(const std::vector<std::string>& patterns, const std::vector<std::string>& names, Match match,
                    size_t& hits) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    size_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& pattern : patterns) {
      for (const std::string& name : names) count += match(pattern, name) ? 1 : 0;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    hits = count;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: bench_wildcard_match   (no arguments: it works on names made in memory)\n");
    return 2;
  }
  std::setlocale(LC_ALL, "C");  // fnmatch's fastest mode: bytes, no wide-character conversion
  const std::vector<std::string> names = make_names(1'000'000);
  struct Use {
    const char* label;
    std::vector<std::string> patterns;
  };
  const Use uses[] = {
      {"name search", {"*bericht*", "IMG_????.JPG", "*Kopie*", "*2024*.pdf"}},
      {"ignore patterns", {".DS_Store", "*.tmp", "*.swp", "*~", "node_modules", ".*"}},
  };
  bool met = true;
  for (const Use& use : uses) {
    size_t ours_hits = 0, theirs_hits = 0;
    const double ours = best_seconds(use.patterns, names, [](const std::string& p, const std::string& n) {
      return tandemix::wildcard_match(p, n);
    }, ours_hits);
    const double theirs = best_seconds(use.patterns, names, [](const std::string& p, const std::string& n) {
      return fnmatch(p.c_str(), n.c_str(), 0) == 0;
    }, theirs_hits);
    const double ratio = ours / theirs;
    const bool fast = ratio <= 2.0, agree = ours_hits == theirs_hits;
    std::printf("wildcard_match: %-16s wildcard_match %.3f s, fnmatch %.3f s on %zu names x %zu patterns\n",
                use.label, ours, theirs, names.size(), use.patterns.size());
    std::printf("wildcard_match: %-16s ratio %.2f  target <= 2.0  %s\n", use.label, ratio, fast ? "met" : "missed");
    std::printf("wildcard_match: %-16s matches %zu / fnmatch %zu  target equal  %s\n", use.label, ours_hits,
                theirs_hits, agree ? "met" : "missed");
    met = met && fast && agree;
  }
  return met ? 0 : 1;
}

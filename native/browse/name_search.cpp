/*
 * Searches a tree by name: search_in_dir prepares a matcher and a visitor, walk_tree calls the
 * visitor back, and the visitor's listing or root_error becomes the result. Query and names go
 * through the same lower_name, so both sides of a comparison are folded alike.
 */
#include "browse/name_search.h"

#include <glib.h>

#include "browse/entry_builder.h"
#include "browse/tree_walk.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {
namespace {

constexpr std::uint64_t kDefaultLimit = 1000;

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

class SearchVisitor : public WalkVisitor {
 public:
  SearchVisitor(const NameMatcher& matcher, bool show_hidden, std::uint64_t limit)
      : matcher_(matcher), show_hidden_(show_hidden), limit_(limit) {}

  WalkStep item(const WalkItem& item) override {
    const std::string_view name = item.name();
    if (!show_hidden_ && name[0] == '.') return WalkStep::Pass;  // nor entered, nor counted
    // A folder whose own name does not match is still entered, as items below it may match.
    if (!matcher_.matches(name)) return WalkStep::Enter;
    const auto meta = item.status(STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE |
                                  STATX_MTIME | STATX_BTIME);
    if (!meta) {
      ++listing.skipped;
      return WalkStep::Enter;
    }
    listing.entries.push_back(build_dir_entry(name, std::string(item.path()), item.type(), meta));
    return listing.entries.size() >= limit_ ? WalkStep::Stop : WalkStep::Enter;
  }

  WalkStep error(const IoError& error, std::size_t depth) override {
    // Depth 0 is the root itself: without it there is no result, so the walk ends. Deeper errors
    // only add to the count.
    if (depth == 0) {
      root_error = error;
      return WalkStep::Stop;
    }
    ++listing.skipped;
    return WalkStep::Enter;
  }

  DirListing listing;
  std::optional<IoError> root_error;

 private:
  const NameMatcher& matcher_;
  bool show_hidden_;
  std::uint64_t limit_;
};

}  // namespace

void lower_name(std::string_view name, std::string& out) {
  if (is_ascii(name)) {
    out.assign(name);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return;
  }
  // The GLib call needs well-formed UTF-8, so bad bytes are replaced first. Its result is a new
  // string that has to be released with g_free.
  const std::string text = lossy_text(name);
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  out.assign(lower ? lower : text.c_str());
  g_free(lower);
}

NameMatcher::NameMatcher(std::string_view query) {
  lower_name(query, lower_query_);
  if (lower_query_.find_first_of("*?") == std::string::npos) return;
  // "a?c" becomes "*a?c*" and so matches anywhere in a name; "*.pdf" becomes "*.pdf*" and also
  // finds a.pdf.bak.
  if (lower_query_.front() != '*') pattern_ += '*';
  pattern_ += lower_query_;
  if (lower_query_.back() != '*') pattern_ += '*';
}

bool NameMatcher::matches(std::string_view name) const {
  // The buffer is reused from name to name, so one matcher must not serve several threads at once,
  // although the method is const.
  lower_name(name, scratch_);
  if (pattern_.empty()) return scratch_.find(lower_query_) != std::string::npos;
  return wildcard_match(pattern_, scratch_);
}

Result<DirListing> search_in_dir(const std::string& root, std::string_view query, bool show_hidden,
                                 std::uint64_t max_results) {
  const NameMatcher matcher(query);
  if (matcher.empty()) return DirListing{};
  const std::string expanded = expand_tilde(root);
  SearchVisitor visitor(matcher, show_hidden, max_results == 0 ? kDefaultLimit : max_results);
  walk_tree(expanded, visitor);
  if (visitor.root_error) {
    const std::string walker_text =
        "IO error for operation on " + path_error_text(expanded, visitor.root_error->text());
    return IoError::own(visitor.root_error->kind, path_error_text(expanded, walker_text), expanded);
  }
  return std::move(visitor.listing);
}

}  // namespace tandemix

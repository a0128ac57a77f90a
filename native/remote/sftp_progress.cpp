/*
 * Turns the client's output into progress events. Bytes collect in a buffer until CR or LF ends a
 * line; a line then either confirms files through its marker or gives the current file's
 * percentage. Both paths end in one calculation that weighs the finished files and the current one
 * by size and reports only a rise. Files are confirmed strictly in list order, so a single counter
 * tells which are done and which is being sent.
 */
#include "remote/sftp_progress.h"

#include <charconv>
#include <limits>

#include "platform/text.h"

namespace tandemix::remote {
namespace {

constexpr std::size_t kLineLimit = 8192;
constexpr std::size_t kLineKeep = 4096;
constexpr std::string_view kMarker = "__TANDEMIX_FILE_DONE_";

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  // The comparison is turned round so that the check itself cannot overflow.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The marker's number, when the line holds a readable one.
std::optional<std::uint64_t> marker_number(std::string_view line) {
  // A line that is not valid UTF-8 never counts as a marker; it can still be read as a percentage
  // line.
  if (!is_valid_utf8(line)) return std::nullopt;
  const size_t at = line.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + kMarker.size();
  const size_t end = line.find("__", start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(start, end - start);
  // from_chars takes no leading plus sign, so one is removed by hand; a digit must follow it.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !is_digit(digits.front())) return std::nullopt;
  std::uint64_t number = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number too large for 64 bits, or other characters before the closing underscores, makes the
  // marker unreadable.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

SftpOutputParser::SftpOutputParser(std::vector<SftpTransferEntry> files, SftpProgress progress)
    : files_(std::move(files)), progress_(std::move(progress)) {
  for (const auto& f : files_) total_bytes_ = add_sat(total_bytes_, f.size);
}

void SftpOutputParser::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      // Empty lines are skipped, so the LF of a CR LF pair does not count as a second line.
      if (!buffer_.empty()) line(buffer_);
      buffer_.clear();
      continue;
    }
    buffer_.push_back(c);
    if (buffer_.size() > kLineLimit) buffer_.erase(0, buffer_.size() - kLineKeep);
  }
}

void SftpOutputParser::finish() {
  if (!buffer_.empty()) line(buffer_);
  buffer_.clear();
}

void SftpOutputParser::confirm_all() {
  while (files_done_ < files_.size()) {
    bytes_done_ = add_sat(bytes_done_, files_[files_done_].size);
    progress_({SftpProgressEvent::Kind::FileDone, 0, files_[files_done_].label});
    ++files_done_;
  }
}

void SftpOutputParser::report_percent(std::uint8_t percent) {
  // Raising the mark here keeps later meter lines from reporting less than what was sent.
  if (percent > highest_) highest_ = percent;
  progress_({SftpProgressEvent::Kind::Percent, percent, {}});
}

void SftpOutputParser::line(std::string_view text) {
  if (const auto number = marker_number(text)) {
    confirm_through(*number);
    return;
  }
  // The last percent sign counts, with the digits directly before it: "foo 40%" gives 40.
  const size_t percent = text.rfind('%');
  if (percent == std::string_view::npos) return;
  size_t start = percent;
  while (start > 0 && is_digit(text[start - 1])) --start;
  if (start == percent) return;
  std::uint64_t value = 0;
  for (size_t i = start; i < percent; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Leaving as soon as the value passes 100 also keeps a long run of digits from overflowing.
    if (value > 100) return;
  }
  update(value);
}

void SftpOutputParser::confirm_through(std::uint64_t number) {
  // Numbers start at 0 and a marker covers all files before it: 2 as the first marker confirms
  // files 0, 1 and 2. A repeated number confirms nothing new.
  while (files_done_ <= number && files_done_ < files_.size()) {
    bytes_done_ = add_sat(bytes_done_, files_[files_done_].size);
    progress_({SftpProgressEvent::Kind::FileDone, 0, files_[files_done_].label});
    ++files_done_;
  }
  update(0);
}

void SftpOutputParser::update(std::uint64_t current_percent) {
  if (files_.empty()) return;
  std::uint64_t overall = 0;
  if (total_bytes_ > 0) {
    const std::uint64_t current_size = files_done_ < files_.size() ? files_[files_done_].size : 0;
    // With sizes 100, 0 and 300 and the third file at 50, part is 150 and the overall value (100 +
    // 150) * 100 / 400 = 62.
    const std::uint64_t part = mul_sat(current_size, current_percent) / 100;
    overall = mul_sat(add_sat(bytes_done_, part), 100) / total_bytes_;
  } else {
    // Without any bytes the files count equally: one of three done gives 33.
    overall = (files_done_ * 100 + current_percent) / files_.size();
  }
  // 100 is left to report_percent, as the last marker alone does not mean that the client ended
  // well.
  if (overall > 99) overall = 99;
  if (overall > highest_) {
    highest_ = static_cast<std::uint8_t>(overall);
    progress_({SftpProgressEvent::Kind::Percent, highest_, {}});
  }
}

}  // namespace tandemix::remote

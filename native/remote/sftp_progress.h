#pragma once
// Reading the SFTP client's output during an upload: marker lines confirm files in batch order,
// progress-meter lines give the current file's percentage; both become overall progress that
// never falls and stays below 100 until the upload has ended.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/sftp_batch.h"

namespace tandemix::remote {

// One progress report of an upload.
struct SftpProgressEvent {
  enum class Kind { Percent, FileDone };
  Kind kind = Kind::Percent;
  std::uint8_t percent = 0;  // Percent: the overall percentage, 0 to 100
  std::string path;          // FileDone: the confirmed file's local path as text
};

using SftpProgress = std::function<void(const SftpProgressEvent&)>;

class SftpOutputParser {
 public:
  SftpOutputParser(std::vector<SftpTransferEntry> files, SftpProgress progress);

  // Bytes as they arrive; CR or LF ends a line. A line longer than 8192 bytes keeps its last
  // 4096.
  void feed(std::string_view bytes);
  // Handles an unfinished last line.
  void finish();
  // Confirms every file not yet confirmed (the upload ended successfully).
  void confirm_all();
  // Sends a percentage as it is (the 0 at the start, the 100 at the end).
  void report_percent(std::uint8_t percent);

  std::size_t files_done() const { return files_done_; }
  std::size_t file_count() const { return files_.size(); }

 private:
  void line(std::string_view text);
  void confirm_through(std::uint64_t number);
  void update(std::uint64_t current_percent);

  std::vector<SftpTransferEntry> files_;
  SftpProgress progress_;
  std::string buffer_;
  std::size_t files_done_ = 0;
  std::uint64_t bytes_done_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::uint8_t highest_ = 0;
};

}  // namespace tandemix::remote

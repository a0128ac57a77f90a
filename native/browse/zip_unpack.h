#pragma once
// Unpacking a ZIP archive into a new folder, guarded against hostile archives: at most 100000
// entries, at most 20 GiB unpacked and never more than the volume has room for, nothing written
// outside the folder. The folder is built
// under a temporary name beside the target and moved into place with an exclusive rename.

#include <cstdint>
#include <optional>
#include <string>

namespace tandemix {

class ZipProgress;

inline constexpr std::uint64_t kZipMaxEntries = 100000;
inline constexpr std::uint64_t kZipMaxUnpackedBytes = 20ull << 30;
// Room left over on the target volume after unpacking, so that other programs writing there do
// not run out because of us.
inline constexpr std::uint64_t kZipFreeSpaceReserve = 64ull << 20;

// Unpacks `src` into the new folder `dst_dir` (both tilde expanded), creating its missing
// parents. Every entry becomes a plain folder or file; stored modes, times and links are not
// applied, names holding ".." or starting with "/" are skipped. An archive whose declared sizes
// plus kZipFreeSpaceReserve exceed the volume's free space is refused before anything is written
// ("err.zip.noSpace"\x1f<MiB needed>\x1f<MiB free>). None on success, else the error text; on failure the target does not exist and the temporary folder is gone.
std::optional<std::string> zip_extract(const std::string& src, const std::string& dst_dir);

// The same as a run that `progress` follows: it reports the files as it unpacks them and stops
// at the next entry or chunk once its flag is set, answering kZipCancelledText with neither the
// target nor the temporary folder left (parents it made stay, as on a failure).
std::optional<std::string> zip_extract(const std::string& src, const std::string& dst_dir, ZipProgress& progress);

// The running total of declared sizes with the next entry added; the error text when it
// overflows or passes the limit.
std::optional<std::string> add_declared_size(std::uint64_t& total, std::uint64_t size);

}  // namespace tandemix

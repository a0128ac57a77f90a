#include "platform/thumbnailer.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <semaphore>
#include <string_view>

#include "platform/write_all.h"

namespace tandemix {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// A decode of a large picture takes hundreds of megabytes; two at once bound the whole process.
std::counting_semaphore<2>& decode_slots() {
  static std::counting_semaphore<2> slots(2);
  return slots;
}

class DecodeSlot {
 public:
  DecodeSlot() { decode_slots().acquire(); }
  ~DecodeSlot() { decode_slots().release(); }
  DecodeSlot(const DecodeSlot&) = delete;
  DecodeSlot& operator=(const DecodeSlot&) = delete;
};

// What the loader told about the picture while it was decoded.
struct Progress {
  bool too_large = false;
  int bottom = 0;  // the lowest row decoded so far, plus one
};

// Called once the header is read, before any pixel memory is taken. A size of 0 x 0 tells the
// loader to stop there.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  if (width > 0 && height > 0 &&
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxThumbnailSourcePixels) {
    return;
  }
  static_cast<Progress*>(data)->too_large = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  progress->bottom = std::max(progress->bottom, y + height);
}

int fitted(int length, double scale) { return std::max(1, static_cast<int>(std::lround(length * scale))); }

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using LoaderRef = std::unique_ptr<GdkPixbufLoader, Unref>;
using PixbufRef = PictureRef;

IoError no_thumbnail() { return IoError::own(IoErrorKind::Other, kNoThumbnailText); }

// The decoded picture at its own size, or none when the content gives no whole picture. The
// loader is given no smaller size: it would then report no rows as they come, and a picture cut
// short would pass for a whole one.
Result<PixbufRef> decode(int fd) {
  LoaderRef loader(gdk_pixbuf_loader_new());
  Progress progress;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &progress);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &progress);
  auto buffer = std::make_unique<guchar[]>(kChunkBytes);
  bool failed = false;
  for (;;) {
    const ssize_t n = read(fd, buffer.get(), kChunkBytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      gdk_pixbuf_loader_close(loader.get(), nullptr);
      return IoError::from_errno(error);
    }
    if (n == 0) break;
    if (!gdk_pixbuf_loader_write(loader.get(), buffer.get(), static_cast<gsize>(n), nullptr) ||
        progress.too_large) {
      failed = true;
      break;
    }
  }
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || failed || progress.too_large) return no_thumbnail();
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return no_thumbnail();
  // Some loaders accept a picture cut short and leave its missing rows blank. A GIF's first frame
  // may cover less than the picture, and its loader refuses a cut file itself.
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader.get());
  gchar* format_name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool is_gif = format_name && std::string_view(format_name) == "gif";
  g_free(format_name);
  if (!is_gif && progress.bottom < gdk_pixbuf_get_height(pixbuf)) return no_thumbnail();
  return PixbufRef(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// Whether the embedded orientation turns the picture by a quarter, swapping width and height.
bool turns_sideways(GdkPixbuf* picture) {
  const gchar* orientation = gdk_pixbuf_get_option(picture, "orientation");
  return orientation && orientation[0] >= '5' && orientation[0] <= '8' && orientation[1] == '\0';
}

// The picture fitted into max_width x max_height as it will stand, then turned upright.
PixbufRef fit_and_orient(PixbufRef picture, int max_width, int max_height) {
  if (turns_sideways(picture.get())) std::swap(max_width, max_height);
  const int width = gdk_pixbuf_get_width(picture.get()), height = gdk_pixbuf_get_height(picture.get());
  const double scale = std::min({1.0, double(max_width) / width, double(max_height) / height});
  if (scale < 1.0) {
    PixbufRef scaled(gdk_pixbuf_scale_simple(picture.get(), fitted(width, scale), fitted(height, scale),
                                             GDK_INTERP_BILINEAR));
    if (scaled) {
      gdk_pixbuf_copy_options(picture.get(), scaled.get());
      picture = std::move(scaled);
    }
  }
  PixbufRef upright(gdk_pixbuf_apply_embedded_orientation(picture.get()));
  return upright ? std::move(upright) : std::move(picture);
}

Status write_new_file(const std::string& path, const gchar* data, gsize length) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return IoError::from_errno(errno, path);
  const bool written = write_all(fd, data, length);
  const int error = errno;
  if (close(fd) != 0 && written) return IoError::from_errno(errno, path);
  if (!written) return IoError::from_errno(error, path);
  return ok_status();
}

}  // namespace

Result<int> open_picture_source(const std::string& path) {
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return IoError::from_errno(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return no_thumbnail();
  }
  return fd;
}

Result<PictureRef> fitted_picture(int fd, int max_width, int max_height) {
  DecodeSlot slot;
  auto decoded = decode(fd);
  if (!decoded) return decoded.error();
  return fit_and_orient(std::move(decoded.value()), max_width, max_height);
}

Status write_thumbnail_png(int fd, int edge, const std::string& png_path) {
  auto fitted = fitted_picture(fd, edge, edge);
  if (!fitted) return fitted.error();
  const PictureRef picture = std::move(fitted.value());
  gchar* png = nullptr;
  gsize length = 0;
  if (!gdk_pixbuf_save_to_buffer(picture.get(), &png, &length, "png", nullptr, nullptr)) {
    g_free(png);
    return no_thumbnail();
  }
  Status written = write_new_file(png_path, png, length);
  g_free(png);
  return written;
}

}  // namespace tandemix

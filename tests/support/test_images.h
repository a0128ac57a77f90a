#pragma once
// Test helper: picture files of every kind the preview shows, made at run time, and the reading
// of a picture the program answered. Include as "../../tests/support/test_images.h".

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "platform/child_process.h"

namespace tandemix::test_support {

// A picture with its top-left, centre and bottom-centre colours as 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::uint32_t top_left = 0, centre = 0, bottom = 0;
  std::string error;  // set when the bytes gave no picture
};

inline std::uint32_t pixel_at(GdkPixbuf* p, int x, int y) {
  const guchar* row = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
  const guchar* px = row + x * gdk_pixbuf_get_n_channels(p);
  return std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
}

inline Picture picture_of_bytes(const std::string& bytes) {
  Picture out;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error)) {
    out.error = error ? error->message : "no picture";
    g_clear_error(&error);
    g_object_unref(loader);
    return out;
  }
  GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader);
  out.width = gdk_pixbuf_get_width(p);
  out.height = gdk_pixbuf_get_height(p);
  out.top_left = pixel_at(p, 0, 0);
  out.centre = pixel_at(p, out.width / 2, out.height / 2);
  out.bottom = pixel_at(p, out.width / 2, out.height - 1);
  g_object_unref(loader);
  return out;
}

// The picture of a "data:image/png;base64," URL; an error when it is not one.
inline Picture picture_of_data_url(const std::string& url) {
  const std::string prefix = "data:image/png;base64,";
  if (url.rfind(prefix, 0) != 0) return Picture{0, 0, 0, 0, 0, "not a PNG data URL: " + url.substr(0, 60)};
  const auto png = tandemix::base64_decode(std::string_view(url).substr(prefix.size()));
  if (!png) return Picture{0, 0, 0, 0, 0, "not valid base64"};
  if (png->rfind("\x89PNG", 0) != 0) return Picture{0, 0, 0, 0, 0, "not PNG bytes"};
  return picture_of_bytes(*png);
}

// The colour of a primary-coloured pixel after lossy coding: its strongest channel, pure.
inline std::uint32_t dominant(std::uint32_t rgb) {
  const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  if (r >= g && r >= b) return 0xff0000;
  return g >= b ? 0x00ff00 : 0x0000ff;
}

// A width x height picture, its left half `left` and its right half `right` (0xRRGGBB).
inline GdkPixbuf* two_colour_pixbuf(int width, int height, std::uint32_t left, std::uint32_t right) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  for (int y = 0; y < height; ++y) {
    guchar* row = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = x < width / 2 ? left : right;
      row[x * 3] = c >> 16;
      row[x * 3 + 1] = (c >> 8) & 0xff;
      row[x * 3 + 2] = c & 0xff;
    }
  }
  return p;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A GIF of one colour with an uncompressed LZW stream: a clear code before every pixel keeps
// every code three bits wide.
inline std::string gif_bytes(int width, int height, std::uint32_t rgb) {
  std::string out = "GIF89a";
  auto u16 = [&](int v) {
    out += char(v & 0xff);
    out += char(v >> 8);
  };
  u16(width);
  u16(height);
  out += char(0x80);  // global colour table of 2 entries
  out += '\0';
  out += '\0';
  out += char(rgb >> 16), out += char((rgb >> 8) & 0xff), out += char(rgb & 0xff);
  out += std::string(3, '\0');
  out += ',';
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  out += '\0';
  out += char(2);  // minimum code size
  std::string data;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t code) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      data += char(bits & 0xff);
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < width * height; ++i) {
    put(4);  // clear
    put(0);  // the colour
  }
  put(5);  // end
  if (count > 0) data += char(bits & 0xff);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out += char(n);
    out += data.substr(at, n);
  }
  out += '\0';
  out += ';';
  return out;
}

inline std::string run_tool(const std::string& program, std::vector<std::string> args) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  request.timeout = std::chrono::minutes(1);
  auto outcome = run_child(std::move(request));
  if (!outcome) return program + ": " + outcome.error().text();
  if (!outcome.value().succeeded()) return program + " failed: " + outcome.value().err;
  return "";
}

// Writes a picture in the format its extension names (png, jpg, jpeg, gif, bmp, tif, tiff, svg,
// ico, webp, heic); "" on success, else what went wrong.
inline std::string write_test_image(const std::string& path, int width, int height, std::uint32_t left,
                                    std::uint32_t right) {
  const std::string ext = path.substr(path.rfind('.') + 1);
  if (ext == "gif") {
    write_bytes(path, gif_bytes(width, height, left));
    return "";
  }
  if (ext == "svg") {
    auto hex = [](std::uint32_t c) {
      char buf[8];
      g_snprintf(buf, sizeof buf, "#%06x", c);
      return std::string(buf);
    };
    write_bytes(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                          "\" height=\"" + std::to_string(height) + "\"><rect width=\"" +
                          std::to_string(width / 2) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
                          hex(left) + "\"/><rect x=\"" + std::to_string(width / 2) + "\" width=\"" +
                          std::to_string(width - width / 2) + "\" height=\"" + std::to_string(height) +
                          "\" fill=\"" + hex(right) + "\"/></svg>");
    return "";
  }
  GdkPixbuf* p = two_colour_pixbuf(width, height, left, right);
  std::string type = ext == "jpg" ? "jpeg" : ext == "tif" ? "tiff" : ext;
  std::string failure;
  if (ext == "webp" || ext == "heic") {
    const std::string png = path + ".source.png";
    gdk_pixbuf_save(p, png.c_str(), "png", nullptr, nullptr);
    failure = ext == "webp" ? run_tool("/usr/bin/cwebp", {"-quiet", png, "-o", path})
                            : run_tool("/usr/bin/heif-enc", {"-o", path, png});
    std::remove(png.c_str());
  } else {
    GError* error = nullptr;
    if (!gdk_pixbuf_save(p, path.c_str(), type.c_str(), &error, nullptr)) {
      failure = error->message;
      g_clear_error(&error);
    }
  }
  g_object_unref(p);
  return failure;
}

// A JPEG whose EXIF header says how to turn it upright (orientation 1 to 8).
inline std::string jpeg_with_orientation(int width, int height, std::uint32_t left, std::uint32_t right,
                                         int orientation) {
  GdkPixbuf* p = two_colour_pixbuf(width, height, left, right);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(p, &buffer, &length, "jpeg", nullptr, nullptr);
  g_object_unref(p);
  // APP1 "Exif": a big-endian TIFF header with one IFD entry, Orientation (0x0112), SHORT.
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(orientation),
                                0, 0, 0, 0, 0, 0};
  std::string out(buffer, 2);
  out.append(reinterpret_cast<const char*>(app1), sizeof app1);
  out.append(buffer + 2, length - 2);
  g_free(buffer);
  return out;
}

// The first bytes of a PNG that declares width x height and ends after its header.
inline std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr = "IHDR";
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += char((v >> shift) & 0xff);
  }
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  const std::uint32_t crc = [&] {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : ihdr) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  }();
  out += std::string("\x00\x00\x00\x0d", 4) + ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xff);
  return out;
}

}  // namespace tandemix::test_support

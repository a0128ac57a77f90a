// The file clipboard: CLIPBOARD with text/uri-list and x-special/gnome-copied-files, so files
// pass both ways with the desktop's file managers. Only local files are written and read.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_call.h"
#include "bridge/clipboard_text.h"
#include "bridge/main_thread.h"
#include "bridge/tx_bridge.h"

namespace tandemix::bridge {

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";
enum TargetInfo : guint { kUriListInfo, kGnomeInfo };

const GtkTargetEntry kTargets[] = {
    {const_cast<gchar*>(kUriList), 0, kUriListInfo},
    {const_cast<gchar*>(kGnomeCopiedFiles), 0, kGnomeInfo},
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// What this program offers while it owns the clipboard; freed by GTK's clear callback.
struct Offer {
  std::string uri_list;
  std::string gnome;
};

void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  const auto* offer = static_cast<const Offer*>(owner);
  const std::string& text = info == kGnomeInfo ? offer->gnome : offer->uri_list;
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
}

void release(GtkClipboard*, gpointer owner) { delete static_cast<Offer*>(owner); }

// Main thread: takes the clipboard for the URIs; the content stays as it was on failure.
void write_uris(const std::vector<std::string>& uris, Outcome& outcome) {
  g_debug("[Tandemix] tx_clipboard_write_files urls=%zu first=%s", uris.size(), uris.front().c_str());
  auto offer = std::make_unique<Offer>(Offer{uri_list_text(uris), gnome_copied_files_text(uris)});
  const gboolean taken = gtk_clipboard_set_with_data(clipboard(), kTargets, G_N_ELEMENTS(kTargets), provide,
                                                     release, offer.get());
  g_debug("[Tandemix] set_with_data ok=%d targets=%s,%s", taken, kUriList, kGnomeCopiedFiles);
  if (!taken) {
    outcome.fail(TX_FAILED, "writeObjects failed");
    return;
  }
  offer.release();  // owned by the clipboard now
  // Lets a clipboard manager keep the files after this program ends.
  gtk_clipboard_set_can_store(clipboard(), kTargets, G_N_ELEMENTS(kTargets));
}

// The local files of a clipboard text in the given form, in order.
std::vector<std::string> files_of(const GtkSelectionData* data, bool gnome) {
  std::vector<std::string> paths;
  if (!data || gtk_selection_data_get_length(data) <= 0) return paths;
  std::string_view text(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                        static_cast<std::size_t>(gtk_selection_data_get_length(data)));
  for (const std::string& uri : gnome ? uris_of_gnome_copied_files(text) : uris_of_uri_list(text)) {
    if (auto path = local_path_of(uri)) paths.push_back(std::move(*path));
  }
  return paths;
}

bool has_data(const GtkSelectionData* data) { return data && gtk_selection_data_get_length(data) > 0; }

// One read: the uri-list first, the gnome list only when the uri-list is not offered.
struct Read : PendingCall {
  std::vector<std::string> paths;
};

void finish_read(std::shared_ptr<Read>* read, const GtkSelectionData* data, bool gnome) {
  guarded((*read)->outcome, TX_EXCEPTION, [&] { (*read)->paths = files_of(data, gnome); });
  g_debug("[Tandemix] tx_clipboard_read_files urls=%zu type=%s", (*read)->paths.size(),
          gnome ? kGnomeCopiedFiles : kUriList);
  (*read)->done.signal();
  delete read;
}

void on_gnome_list(GtkClipboard*, GtkSelectionData* data, gpointer read) {
  finish_read(static_cast<std::shared_ptr<Read>*>(read), data, true);
}

void on_uri_list(GtkClipboard* board, GtkSelectionData* data, gpointer read) {
  if (has_data(data)) {
    finish_read(static_cast<std::shared_ptr<Read>*>(read), data, false);
    return;
  }
  gtk_clipboard_request_contents(board, gdk_atom_intern_static_string(kGnomeCopiedFiles), on_gnome_list, read);
}

// On the main thread nothing may wait for the loop: the toolkit's own waiting read runs there.
void read_waiting(Read& read) {
  guarded(read.outcome, TX_EXCEPTION, [&] {
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard(), gdk_atom_intern_static_string(kUriList));
    const bool gnome = !has_data(data);
    if (gnome) {
      if (data) gtk_selection_data_free(data);
      data = gtk_clipboard_wait_for_contents(clipboard(), gdk_atom_intern_static_string(kGnomeCopiedFiles));
    }
    read.paths = files_of(data, gnome);
    if (data) gtk_selection_data_free(data);
  });
}

}  // namespace

}  // namespace tandemix::bridge

extern "C" int32_t tx_clipboard_write_files(const char* const* paths, int32_t count, char** err) {
  using namespace tandemix::bridge;
  Outcome outcome;
  // The URIs first: whatever fails before the clipboard is taken leaves its content alone.
  std::vector<std::string> uris;
  for (int32_t i = 0; paths && i < count; ++i) {
    if (paths[i] && *paths[i]) uris.push_back(file_uri(paths[i]));
  }
  if (uris.empty()) {
    outcome.fail(TX_INVALID_ARGUMENTS, "no paths");
    return finish(outcome, err);
  }
  run_on_main_and_wait([&] { guarded(outcome, TX_EXCEPTION, [&] { write_uris(uris, outcome); }); });
  return finish(outcome, err);
}

extern "C" int32_t tx_clipboard_read_files(char*** paths, char** err) {
  using namespace tandemix::bridge;
  auto read = std::make_shared<Read>();
  if (!paths) {
    read->outcome.fail(TX_INVALID_ARGUMENTS, "invalid arguments");
    return finish(read->outcome, err);
  }
  *paths = nullptr;
  if (on_main_thread()) {
    read_waiting(*read);
    if (read->outcome.status != TX_OK) return finish(read->outcome, err);
  } else {
    // An asynchronous request on the main loop (no nested loop); this thread waits for its answer.
    const std::int32_t status = await_on_main(
        read,
        [read] {
          auto* held = new std::shared_ptr<Read>(read);
          gtk_clipboard_request_contents(clipboard(), gdk_atom_intern_static_string(kUriList), on_uri_list, held);
        },
        std::nullopt, TX_EXCEPTION, "", err);
    if (status != TX_OK) return status;
  }
  if (read->paths.empty()) return 0;
  auto** list = static_cast<char**>(std::calloc(read->paths.size(), sizeof(char*)));
  if (!list) {
    read->outcome.fail(TX_EXCEPTION, "out of memory");
    return finish(read->outcome, err);
  }
  for (std::size_t i = 0; i < read->paths.size(); ++i) list[i] = heap_copy(read->paths[i]);
  *paths = list;
  return static_cast<int32_t>(read->paths.size());
}

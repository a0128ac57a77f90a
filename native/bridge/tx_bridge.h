#pragma once
// The desktop bridge: plain C functions for what needs the desktop's toolkit (GTK and GIO here).
// Every function runs its toolkit work on the main thread, whatever thread calls it; on the main
// thread the work runs at once, inside the call.
//
// Conventions: texts are NUL-terminated (file paths as their bytes); a list of paths is an array
// of texts with a signed 32-bit count; a null pointer means none. Functions that can fail return
// a status (below) and, when `err` is given, put a heap copy of the message there (from malloc;
// "unknown error" when there is none); the caller frees it with free(). Callers set every
// out-parameter to null before the call.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TX_OK = 0,
  TX_CANCELLED = 1,             // the user cancelled
  TX_INVALID_ARGUMENTS = -1,    // a required pointer is null, or no usable path was given
  TX_FAILED = -2,               // the system refused or failed the operation
  TX_EXCEPTION = -3,            // an exception inside the main-thread work; icons: no PNG data
  TX_TIMED_OUT = -4,            // no answer within the wait's limit; icons: an exception
  TX_OUT_OF_MEMORY = -5,        // the result could not be copied (icons only)
};

// The Dock menu's action: called on the main thread, without arguments.
typedef void (*tx_dock_callback)(void);

// Shows the label as the application's badge, or removes it for null or "" (also for a text that
// is not UTF-8). Handed to the main thread without waiting; calls take effect in call order.
void tx_set_dock_badge(const char* label);

// Gives the Dock item the title ("New Window" while none or "") and the callback, replacing the
// earlier ones. Waits until stored.
void tx_install_dock_menu(const char* title, tx_dock_callback callback);

// Renders the icon of the path as a PNG of size x size pixels (size < 1 means 32) into a malloc
// buffer: 0 with *png and *len set; -1 "invalid arguments" (path, png or len null), -2 "no icon",
// -3 "png encode failed", -4 an exception's message, -5 "oom". *png, *len and *err are cleared
// first when given.
int32_t tx_file_icon_png(const char* path, int32_t size, uint8_t** png, int32_t* len, char** err);

// Shows the preview window for the paths (null and empty entries skipped), or hides it when it
// already shows exactly these; nothing for an empty list.
void tx_quick_look(const char* const* paths, int32_t count);

// Puts the paths on the clipboard as files (empty entries skipped): 0; -1 "no paths" when none is
// left, -2 when the clipboard refused them (its earlier content then stays), -3 an exception.
int32_t tx_clipboard_write_files(const char* const* paths, int32_t count, char** err);

// The files on the clipboard, in its order: their number (0 or more) with *paths a malloc array of
// malloc texts (null for 0), or -3 with the message. The caller frees each text, then the array.
int32_t tx_clipboard_read_files(char*** paths, char** err);

// Opening files with a chosen application. Applications are desktop entries, named by the path of
// their .desktop file.

// The applications that open the file's content type (from the file, or guessed from its name when
// it is missing), as compact JSON: [{"name", "path", "isDefault"}], the default first, then by
// name (case-folded, digit runs by value). 0 with *json a malloc text; -1 "invalid arguments".
// *json and *err are cleared first when given.
int32_t tx_open_with_apps(const char* path, char** json, char** err);

// Opens the files (null and empty entries skipped) with the application in one launch, as its
// entry asks: 0; -1 "invalid arguments" or "no valid paths"; -2 "not an application: <path>",
// "<file>: <error>" for a file that is not there (nothing starts), or the launch's error; -4
// "Zeitüberschreitung beim Öffnen" when the main thread did not answer within 30 s.
int32_t tx_open_with(const char* const* paths, int32_t count, const char* app_path, char** err);

// Shows the application chooser, modal on the active window, and waits for the user: 0 with
// *path the chosen entry's malloc path; 1 when cancelled or closed; -2 on the main thread, which
// cannot wait for the user. *path and *err are cleared first.
int32_t tx_choose_application(char** path, char** err);

// Makes the application the default for the file's content type (mimeapps.list of the user): 0;
// -1 "invalid arguments"; -2 as tx_open_with, or the system's refusal; -4 "Zeitüberschreitung beim
// Festlegen" after 30 s without an answer.
int32_t tx_set_default_application(const char* app_path, const char* file_path, char** err);

// Promise drags: files offered to other applications, written once they ask for them.

// Answers to a promised file whose destination is taken.
enum {
  TX_DROP_OVERWRITE = 0,  // replace what is there, safely
  TX_DROP_CANCEL = 1,     // write nothing; the receiver hears "Cancelled by user"
  TX_DROP_KEEP_BOTH = 2,  // write under the first free numbered name beside it
};

// A requested file: its drop id, source and destination path. Called on the receiver's thread.
typedef void (*tx_drop_callback)(uint64_t id, const char* src, const char* dest);

// From now on hands every requested file to the callback instead of writing it at once.
void tx_set_drop_callback(tx_drop_callback callback);

// Would start a promise drag of the files from the active window: -1 "invalid arguments" (no
// paths) or "no window"; otherwise -2 "file promise drags are not available on this system".
int32_t tx_start_promise_drag(const char* const* paths, int32_t count, char** err);

// Carries out the answer (TX_DROP_*) for a requested file on the main thread and completes the
// receiver's request: 0 (also when the copy failed or the action is unknown: the receiver hears
// it); -1 "unknown drop id" when the id is not waiting for an answer.
int32_t tx_resolve_promise(uint64_t id, int32_t action, char** err);

#ifdef __cplusplus
}
#endif

#pragma once
// The menus of the running application: language, menu bar, Dock item and the actions behind
// them. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "core/command_body.h"

typedef struct _GtkApplication GtkApplication;

namespace tandemix {

class AppHandle;

// "de" or "en" from the first of LANG, LC_ALL, LC_MESSAGES that is set and UTF-8 (even empty):
// German when it begins with "de" or holds "de_", ignoring case.
std::string detect_menu_language();

// "de" and "en" as they are; anything else the detected language.
std::string menu_language_for(std::string_view lang);

// Puts the menu bar in the language ("en" English, else German) on the application, replacing
// the earlier one, with its shortcuts, then gives the Dock item the new-window title. The error
// of the menu facility when the application cannot take menus; nothing changes then.
std::optional<std::string> build_app_menu(GtkApplication* application, std::string_view lang);

// Gives the Dock item the title and on_dock_new_window; a title holding a NUL changes nothing.
void install_dock_menu(std::string_view title);

// The application action that chooses the Dock item: a new window.
inline constexpr const char* kDockNewWindowAction = "dock-new-window";

// Adds the application actions once: one per menu id, calling on_menu_event(app, id); the
// standard items' own actions; and "dock-new-window", which chooses the Dock item.
void install_menu_actions(GtkApplication* application, AppHandle& app);

// set_menu_language {lang} -> null, or the menu facility's error.
CommandResult set_menu_language_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix

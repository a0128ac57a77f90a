#pragma once
// The commands that open files with a chosen application: the list for a file, the launch, the
// chooser and the default application for a file's type.

#include "core/command_body.h"

namespace tandemix {

// list_open_with_apps {path} -> [OpenWithApp {name, path, isDefault}], the default first.
CommandResult list_open_with_apps_command(const CommandArgs& args, const CommandContext& context);

// open_with_app {paths, appPath} -> null once the application started; "keine Pfade angegeben"
// for an empty list, "no valid paths" when all are empty, "not an application: …" and
// "<path>: <error>" for what is not there (nothing starts), or the launch's error.
CommandResult open_with_app_command(const CommandArgs& args, const CommandContext& context);

// choose_application_dialog {} -> the chosen application's path, or null when cancelled.
CommandResult choose_application_dialog_command(const CommandArgs& args, const CommandContext& context);

// set_default_application_for {appPath, filePath} -> null; the bridge's error text otherwise,
// "Zeitüberschreitung beim Festlegen" after 30 s without an answer.
CommandResult set_default_application_for_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix

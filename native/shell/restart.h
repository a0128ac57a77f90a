#pragma once
// Ending the process: the exit clean-up, run once, and the restart of the program.

#include "core/command_body.h"

namespace tandemix {

// unmount_all_on_exit, unless it already ran in this process (a restart runs it before the event
// loop ends, and the Exit event then finds it done).
void run_exit_cleanup_once();

// restart_application {} -> never answered: once no update install runs, the clean-up, marked
// done; the event loop ends the normal way (pages write their storage); the program then starts
// anew in this process.
CommandResult restart_application_command(const CommandArgs& args, const CommandContext& context);

}  // namespace tandemix

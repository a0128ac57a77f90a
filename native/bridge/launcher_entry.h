#pragma once
// The Dock badge as docks on this desktop read it: the launcher-entry signal on the session bus,
// carrying the running job's progress (done/total) and whether to show it. No count is sent.

#include <optional>
#include <string>

namespace tandemix::bridge {

struct LauncherProgress {
  bool visible = false;   // a job runs
  double progress = 0.0;  // from 0 to 1; 0 while the total is not known yet
};

// What a badge label says about the job: none ends the progress; "done/total" (decimal digits,
// total above 0) is that fraction, at most 1; any other label ("…") shows progress 0.
LauncherProgress launcher_progress(const std::optional<std::string>& badge);

// Sends the label's progress as com.canonical.Unity.LauncherEntry.Update for the desktop entry
// named after the application id, on the running application's bus connection; nothing without
// one. Main thread only.
void send_launcher_entry(const std::optional<std::string>& badge);

}  // namespace tandemix::bridge

// The bar below the panes while a job runs: what it does, how far it is, the item at hand and a
// button that cancels it.
import { Show } from "solid-js";
import { displayName } from "../frame/displayName";
import { lastSegment } from "../frame/pathUtils";
import { appStore } from "../frame/store";
import { translate } from "../i18n";
import { cancelJob } from "./jobControl";
import { jobKindLabel, jobPercent, jobProgressText, jobSweeps } from "./jobFormat";

export function JobBar() {
  return (
    <Show when={appStore.job}>
      {(job) => (
        <div class="jobbar">
          <span class="job-spinner" role="status" title={translate("jobbar.active")} aria-label={translate("jobbar.active")} />
          <strong class="job-kind">{jobKindLabel(job())}</strong>
          <div class="bar">
            <div
              class="bar-fill jobbar-fill"
              classList={{ indeterminate: jobSweeps(job()) }}
              style={{ "--progress": String(jobPercent(job()) / 100) }}
            />
          </div>
          <span class="prog">{jobProgressText(job())}</span>
          <span class="cur" title={displayName(job().current)}>
            {displayName(lastSegment(job().current))}
          </span>
          <button type="button" onClick={() => cancelJob(job().id)}>
            {translate("common.cancel")}
          </button>
        </div>
      )}
    </Show>
  );
}

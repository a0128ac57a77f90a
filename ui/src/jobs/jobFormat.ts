// What the job bar shows of a job: its fill, whether the fill sweeps, its progress text, and the
// byte and time formats.
import type { JobState } from "../frame/storeTypes";
import { dateLocale, translate } from "../i18n";

const units = ["KB", "MB", "GB", "TB"];

/** "512 B", "1.5 KB" ("1,5 KB" in German), "150 KB": at most one decimal, none from 100 on. */
export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const number = new Intl.NumberFormat(dateLocale(), { maximumFractionDigits: value >= 100 ? 0 : 1 }).format(value);
  return `${number} ${units[unit]}`;
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** "1:05" for 65 s, "1:02:05" once there are hours. */
export function formatElapsed(ms: number): string {
  const total = Math.floor(ms / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${hours}:${twoDigits(minutes)}:${twoDigits(seconds)}` : `${minutes}:${twoDigits(seconds)}`;
}

/** Percent done, 0 to 100: a transfer's own percentage, else finished items plus the file's share of its bytes. */
export function jobPercent(job: JobState): number {
  if (typeof job.transferPercent === "number") return job.transferPercent;
  if (!(job.total > 0)) return 0;
  const file = job.fileProgress;
  const share = file && typeof file.bytesDone === "number" && file.bytesTotal > 0 ? Math.min(1, file.bytesDone / file.bytesTotal) : 0;
  return Math.min(100, ((job.done + share) / job.total) * 100);
}

/** Whether the fill sweeps instead of showing a share: a transfer without measure, a delete without total. */
export function jobSweeps(job: JobState): boolean {
  return job.indeterminate === true || (job.kind === "delete" && job.total === 0);
}

/** The progress text: items (or the transfer's percentage), files copied, and the file's bytes or time. */
export function jobProgressText(job: JobState): string {
  const parts: string[] = [];
  if (typeof job.transferPercent === "number") parts.push(`${job.transferPercent} %`);
  else if (job.indeterminate) parts.push(translate("common.loading"));
  else if (job.kind === "delete" && job.total === 0) parts.push(translate("jobbar.itemsDeleted", { count: job.done }));
  else parts.push(translate("jobbar.items", { done: job.done, total: job.total === 0 ? "?" : job.total }));
  if (job.kind !== "delete") parts.push(translate("jobbar.filesCopied", { count: job.filesDone }));
  const file = job.fileProgress;
  if (file) {
    parts.push(
      typeof file.bytesDone === "number" && file.bytesTotal > 0
        ? translate("jobbar.fileBytes", {
            done: formatBytes(file.bytesDone),
            total: formatBytes(file.bytesTotal),
            percent: Math.floor((file.bytesDone / file.bytesTotal) * 100),
          })
        : translate("jobbar.elapsed", { time: formatElapsed(file.elapsedMs) }),
    );
  }
  return parts.join(" · ");
}

/** "Copying", "Moving" or "Deleting". */
export function jobKindLabel(job: JobState): string {
  if (job.kind === "copy") return translate("jobbar.copying");
  return translate(job.kind === "delete" ? "jobbar.deleting" : "jobbar.moving");
}

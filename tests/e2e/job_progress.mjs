// What the running job shows while it runs, read from the page's store.
import { waitFor } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The job's percentages while it runs, until it has ended. */
export async function percentsUntilDone(session) {
  await waitFor(session, () => window.__TANDEMIX_STORE__.appStore.job !== null, 30000);
  const seen = [];
  for (let i = 0; i < 6000; i++) {
    const job = await session.execute(() => window.__TANDEMIX_STORE__.appStore.job);
    if (!job) break;
    if (typeof job.transferPercent === "number") seen.push(job.transferPercent);
    await sleep(20);
  }
  return seen;
}

// The terminal the program started for a run: x-terminal-emulator is xterm here, and it carries
// the run's marker in its environment.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The pid of the run's xterm, once it has started (waits up to 10 s). */
export async function terminalOf(home) {
  const marker = `TANDEMIX_E2E_RUN=${home}\0`;
  for (let i = 0; i < 100; i++) {
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        if (!readlinkSync(`/proc/${entry}/exe`).endsWith("/xterm")) continue;
        if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) return Number(entry);
      } catch {
        // gone, or not ours
      }
    }
    await sleep(100);
  }
  throw new Error("no terminal was started");
}

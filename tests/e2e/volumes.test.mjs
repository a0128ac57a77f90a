// Volumes in the real program: a loop-mounted ext4 stick in the user's volume folder appears
// under Volumes, a click lists its file in the active pane, and its eject button takes it away
// from the sidebar and from the mount list. The run's own mount namespace (tests/e2e/run) keeps
// every mount here away from the machine's; /media is covered by an empty tmpfs for the test.
// The program gets a session bus of its own, so that gio, which ejects, starts no bus of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { userInfo } from "node:os";
import { join } from "node:path";
import { startBus } from "./bus.mjs";
import { freshHome, rootOnly, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";
import { clickAt } from "./pointer.mjs";

const english = { GTK_THEME: undefined, LANG: "C.UTF-8", LC_ALL: undefined, LANGUAGE: undefined };
const mounted = (point) => readFileSync("/proc/self/mountinfo", "utf8").split("\n").some((line) => line.split(" ")[4] === point);

// The centre of the sidebar volume row labelled `label`, or of `part` inside it.
const rowPoint = (session, label, part = null) =>
  session.execute(
    (label, part) => {
      const row = [...document.querySelectorAll(".sidebar .sb-item")].find((e) => e.querySelector(".sb-label")?.textContent === label);
      const target = row && part ? row.querySelector(part) : row;
      if (!target) return null;
      const r = target.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
    },
    label,
    part,
  );

test("a USB stick: listed under Volumes, opened by a click, ejected by its button", { skip: rootOnly("loop devices need root") }, async () => {
  const user = userInfo().username;
  const home = freshHome();
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "none", "/media"]);
  const bus = await startBus();
  let program;
  try {
    const stick = `/media/${user}/USBSTICK`;
    const image = join(home, "stick.img");
    mkdirSync(stick, { recursive: true });
    execFileSync("truncate", ["-s", "16M", image]);
    execFileSync("/sbin/mkfs.ext4", ["-q", "-L", "USBSTICK", image]);
    execFileSync("mount", ["-o", "loop", image, stick]);
    writeFileSync(join(stick, "hello.txt"), "hello");

    program = await startProgram({ home, env: { ...english, DBUS_SESSION_BUS_ADDRESS: bus.address } });
    const { session } = program;
    await waitFor(session, () => [...document.querySelectorAll(".sidebar .sb-item .sb-label")].some((e) => e.textContent === "USBSTICK"), 15000);
    const volumes = await session.execute(() => window.__TANDEMIX__.invoke("list_volumes", {}));
    assert.deepEqual(volumes, [{ name: "USBSTICK", path: stick, kind: "local" }]);

    await clickAt(session, await rowPoint(session, "USBSTICK"));
    await waitFor(session, (stick) => {
      const s = window.__TANDEMIX_STORE__.appStore;
      const pane = s[s.active];
      return pane.cwd === stick && !pane.loading && pane.entries.some((e) => e.name === "hello.txt");
    }, 15000, stick);
    await saveScreenshot(session, "volumes-usb-stick.png");

    await clickAt(session, await rowPoint(session, "USBSTICK", ".sb-eject"));
    await waitFor(session, () => [...document.querySelectorAll(".modal button")].some((b) => b.textContent === "Eject"));
    await session.execute(() => [...document.querySelectorAll(".modal button")].find((b) => b.textContent === "Eject").click());
    await waitFor(session, () => ![...document.querySelectorAll(".sidebar .sb-item .sb-label")].some((e) => e.textContent === "USBSTICK"), 30000);
    assert.equal(mounted(stick), false);
    assert.equal(execFileSync("losetup", ["-j", image], { encoding: "utf8" }), "");
  } finally {
    if (program) await stopProgram(program);
    bus.stop();
    execFileSync("umount", ["-l", "/media"]);
  }
});

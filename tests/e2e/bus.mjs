// A session bus of a test's own and the program's application actions on it, activated the way
// a menu item activates them.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { endsWithThisProcess } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Starts a private session bus; answers { address, stop }. */
export async function startBus() {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address"], { stdio: ["ignore", "pipe", "ignore"] });
  endsWithThisProcess(daemon);
  let text = "";
  daemon.stdout.setEncoding("utf8");
  while (!text.includes("\n")) {
    const [chunk] = await once(daemon.stdout, "data");
    text += chunk;
  }
  return { address: text.trim(), stop: () => daemon.kill() };
}

export function gdbus(address, ...args) {
  return execFileSync("gdbus", ["call", "--address", address, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

/** The program's connection on the bus: the one that exports the application's actions. */
export async function programName(address) {
  for (let attempt = 0; attempt < 100; attempt++) {
    const names = gdbus(address, "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.ListNames").match(/':[0-9.]+'/g) ?? [];
    for (const quoted of names) {
      const name = quoted.slice(1, -1);
      try {
        gdbus(address, "--dest", name, "--object-path", "/com/tovik/tandemix", "--method", "org.gtk.Actions.List");
        return name;
      } catch {
        // not the program (a web engine process, the bus itself)
      }
    }
    await sleep(100);
  }
  throw new Error("the program's actions are not on the bus");
}

/** Activates an application action as its menu item does; `bus` holds { address, program }. */
export function activate(bus, action) {
  gdbus(bus.address, "--dest", bus.program, "--object-path", "/com/tovik/tandemix", "--method",
    "org.gtk.Actions.Activate", action, "[]", "{}");
}

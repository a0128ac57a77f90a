// Starting the program inside a D-Bus session of its own with gnome-keyring's login keyring
// unlocked, so that its keyring work never touches this machine's.
import { chmodSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { programPath } from "./harness.mjs";

// Writes DIR/with-keyring, a starter for startProgram's `binary`. `setup` is shell text run in
// the session once the keyring is unlocked, before the program starts (it may store items).
export function keyringStarter(dir, setup = "") {
  const script = join(dir, "with-keyring");
  const inner = join(dir, "in-keyring-session");
  writeFileSync(
    inner,
    "#!/bin/sh\n" +
      "printf e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1\n" +
      setup +
      "\nexec \"$@\"\n",
  );
  chmodSync(inner, 0o755);
  writeFileSync(script, `#!/bin/sh\nexec dbus-run-session -- '${inner}' '${programPath}' "$@"\n`);
  chmodSync(script, 0o755);
  return script;
}

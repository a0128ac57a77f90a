// Deletion with undo, the Trash and ZIP archives through the real program's bridge, as the page
// calls them with invoke. HOME and XDG_DATA_HOME are the run's own temporary folders, so the
// staging folders and the Trash are those of the test, never of this machine.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { gioTrash, startProgram } from "./harness.mjs";

// Calls one command in the page; answers {ok, value} or {ok: false, error}.
async function invoke(session, name, args) {
  return JSON.parse(
    await session.executeAsync(
      async (name, args) => {
        try {
          return JSON.stringify({ ok: true, value: await window.__TANDEMIX__.invoke(name, args) });
        } catch (error) {
          return JSON.stringify({ ok: false, error: String(error) });
        }
      },
      name,
      args,
    ),
  );
}

// Every file below the folder with its content, by relative path.
function files(folder) {
  const out = {};
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        out[relative(folder, path) + "/"] = null;
        walk(path);
      } else {
        out[relative(folder, path)] = readFileSync(path, "utf8");
      }
    }
  };
  walk(folder);
  return out;
}

test("a staged file comes back with undo and goes to the Trash when finalized", async () => {
  const program = await startProgram();
  const { session, home } = program;
  try {
    const work = join(home, "work");
    mkdirSync(work);
    writeFileSync(join(work, "a.txt"), "first");
    const staged = await invoke(session, "stage_delete_for_undo", { paths: [join(work, "a.txt")] });
    assert.equal(staged.ok, true, staged.error);
    assert.deepEqual(Object.keys(staged.value), ["token", "items"]);
    const { token, items } = staged.value;
    const undoFolder = join(home, ".local/share/Tandemix/Undo", token);
    assert.deepEqual(items, [{ original: join(work, "a.txt"), staged: join(undoFolder, "0-a.txt") }]);
    assert.equal(existsSync(join(work, "a.txt")), false);

    const undone = await invoke(session, "undo_staged_delete", { items });
    assert.equal(undone.ok, true, undone.error);
    assert.equal(readFileSync(join(work, "a.txt"), "utf8"), "first");
    assert.equal(existsSync(undoFolder), false);

    const again = await invoke(session, "stage_delete_for_undo", { paths: [join(work, "a.txt")] });
    assert.equal(again.ok, true, again.error);
    const finalized = await invoke(session, "finalize_staged_delete", { items: again.value.items });
    assert.equal(finalized.ok, true, finalized.error);
    assert.equal(readFileSync(join(home, ".local/share/Trash/files/a.txt"), "utf8"), "first");
    assert.equal(existsSync(join(work, "a.txt")), false);
    assert.equal(existsSync(join(home, ".local/share/Tandemix/Undo", again.value.token)), false);

    // The desktop's own tool lists it under its name and puts it back into its folder.
    const gio = (...args) => gioTrash(home, ...args);
    const listed = gio("--list");
    assert.ok(listed.split("\n").includes(`trash:///a.txt\t${join(work, "a.txt")}`), listed);
    gio("--restore", "trash:///a.txt");
    assert.equal(readFileSync(join(work, "a.txt"), "utf8"), "first");
    rmSync(join(work, "a.txt"));

    const gone = await invoke(session, "move_to_trash", { paths: [join(work, "a.txt")] });
    assert.deepEqual(gone, { ok: false, error: `${join(work, "a.txt")}: No such file or directory (os error 2)` });
  } finally {
    await program.stop();
  }
});

// The run is root in a private mount namespace: the tmpfs is the test's own.
test("on a tmpfs the items have no Trash, stay undoable, and are deleted for good when finalized", async () => {
  const program = await startProgram();
  const { session, home } = program;
  const mem = join(home, "mem");
  try {
    mkdirSync(mem);
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "none", mem]);
    writeFileSync(join(mem, "m.txt"), "memory");
    assert.deepEqual(await invoke(session, "paths_have_trash", { paths: [join(mem, "m.txt")] }), { ok: true, value: false });
    assert.deepEqual(await invoke(session, "paths_have_trash", { paths: [home] }), { ok: true, value: true });
    const staged = await invoke(session, "stage_delete_for_undo", { paths: [join(mem, "m.txt")] });
    assert.equal(staged.ok, true, staged.error);
    assert.deepEqual(staged.value.items, [
      { original: join(mem, "m.txt"), staged: join(mem, ".TandemixUndo", staged.value.token, "0-m.txt") },
    ]);
    const finalized = await invoke(session, "finalize_staged_delete", { items: staged.value.items });
    assert.equal(finalized.ok, true, finalized.error);
    assert.deepEqual(readdirSync(mem), []);
  } finally {
    await program.stop();
    try {
      execFileSync("umount", ["-l", mem]);
    } catch {}
  }
});

test("a packed folder unpacks beside the original with the same files", async () => {
  const program = await startProgram();
  const { session, home } = program;
  try {
    const docs = join(home, "docs");
    mkdirSync(join(docs, "e"), { recursive: true });
    mkdirSync(join(docs, "sub"));
    writeFileSync(join(docs, "a.txt"), "alpha");
    writeFileSync(join(docs, "sub", "b.txt"), "beta ".repeat(10000));
    const packed = await invoke(session, "zip_create", { srcs: [docs], dst: join(home, "docs.zip") });
    assert.equal(packed.ok, true, packed.error);
    const unpacked = await invoke(session, "zip_extract", { src: join(home, "docs.zip"), dstDir: join(home, "docs 2") });
    assert.equal(unpacked.ok, true, unpacked.error);
    assert.deepEqual(files(join(home, "docs 2", "docs")), files(docs));
    const again = await invoke(session, "zip_create", { srcs: [docs], dst: join(home, "docs.zip") });
    assert.deepEqual(again, { ok: false, error: `Ziel existiert bereits: ${join(home, "docs.zip")}` });
    assert.deepEqual(
      readdirSync(home).filter((n) => n.endsWith(".inprogress")),
      [],
    );
  } finally {
    await program.stop();
  }
});

// Big files for copies that take long enough to watch: real, varied bytes written to the disk and
// dropped from the page cache, so that copying them reads the disk.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { spawnSync } from "node:child_process";
import { closeSync, fsyncSync, openSync, writeSync } from "node:fs";

export const GiB = 1024 * 1024 * 1024;

// A file of real, varied bytes (no holes), on disk and out of the page cache, so that the copy
// reads it from the disk and takes long enough to show its progress.
export function writeBigFile(path, size) {
  const block = randomBytes(1024 * 1024);
  const fd = openSync(path, "w");
  for (let offset = 0; offset < size; offset += block.length) {
    block.writeUInt32LE(offset / block.length, 0);
    writeSync(fd, block);
  }
  fsyncSync(fd);
  closeSync(fd);
  evictFromCache(path);
}

function evictFromCache(path) {
  const dd = spawnSync("dd", [`if=${path}`, "iflag=nocache", "count=0", "status=none"]);
  assert.equal(dd.status, 0, String(dd.stderr));
}

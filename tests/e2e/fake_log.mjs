// What the recording fake (tests/fakes/record) logged, read back by the whole-program tests.
import { existsSync, readFileSync } from "node:fs";

// The arguments of each call the recording fake logged ("A <bytes>\n<arg>\n" … "E\n").
export function recordedCalls(log) {
  if (!existsSync(log)) return [];
  const text = readFileSync(log, "latin1");
  const calls = [];
  let args = [];
  for (let pos = 0; pos < text.length; ) {
    const eol = text.indexOf("\n", pos);
    const head = text.slice(pos, eol);
    pos = eol + 1;
    if (head === "E") {
      calls.push(args);
      args = [];
      continue;
    }
    const length = Number(head.slice(2));
    if (head[0] === "A") args.push(Buffer.from(text.slice(pos, pos + length), "latin1").toString("utf8"));
    pos += length + 1;
  }
  return calls;
}

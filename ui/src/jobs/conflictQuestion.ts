// The copy flow's question about existing destinations. One question is open at a time; a second
// caller waits until the open one is answered, then gets its own dialog.
import { createSignal } from "solid-js";
import type { ConflictChoice } from "../frame/promiseDrop";

export type { ConflictChoice };

/** The open question: how many destinations exist, and up to five of their names. */
export interface ConflictQuestion {
  count: number;
  sample: string[];
}

const [question, setQuestion] = createSignal<ConflictQuestion | null>(null);
/** The open question, or null; `ConflictDialog` shows while it is set. */
export const conflictQuestion = question;

let answerOpen: ((answer: ConflictChoice) => void) | null = null;
let queue: Promise<unknown> = Promise.resolve();

/** Asks what to do with `count` existing destinations, showing at most five sample names. */
export function askConflict(count: number, sample: string[]): Promise<ConflictChoice> {
  const turn = queue.then(
    () =>
      new Promise<ConflictChoice>((resolve) => {
        answerOpen = resolve;
        setQuestion({ count, sample: sample.slice(0, 5) });
      }),
  );
  queue = turn;
  return turn;
}

/** Closes the open question with the answer; without one nothing happens. */
export function answerConflict(answer: ConflictChoice): void {
  const resolve = answerOpen;
  if (!resolve) return;
  answerOpen = null;
  setQuestion(null);
  resolve(answer);
}

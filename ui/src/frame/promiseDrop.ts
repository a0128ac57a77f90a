// Files promised to other programs through a drag: the native side asks every window where a
// dropped file may be written. A free name is written at once; an existing one is the user's
// choice, and without a way to ask, the existing file is left alone.
import { commandBridge } from "./commandBridge";
import { listen, type Unlisten } from "./shell";

export type ConflictChoice = "overwrite" | "rename" | "skip" | "cancel";
/** Asks what to do with `count` existing targets, showing a few of their names. */
export type AskConflict = (count: number, sampleNames: string[]) => Promise<ConflictChoice>;
export type PromiseDropAction = "overwrite" | "cancel" | "keep_both";

export interface PromiseDropEvent {
  id: number;
  src: string;
  dest: string;
}

function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1) || path;
}

// Skip, like keep both, writes the file under a free name: the receiving program waits for a file.
function actionFor(choice: ConflictChoice): PromiseDropAction {
  if (choice === "cancel") return "cancel";
  return choice === "overwrite" ? "overwrite" : "keep_both";
}

async function decide(dest: string, askConflict: AskConflict | undefined): Promise<PromiseDropAction> {
  if (!(await commandBridge.pathExists(dest))) return "overwrite";
  if (!askConflict) return "cancel";
  return actionFor(await askConflict(1, [lastSegment(dest)]));
}

/** Answers one promised drop; any failure answers "cancel". */
export async function answerPromiseDrop(payload: unknown, askConflict?: AskConflict): Promise<void> {
  const drop = payload as Partial<PromiseDropEvent> | null;
  const id = drop?.id;
  if (typeof id !== "number" || !Number.isInteger(id) || id < 0) {
    console.error("promise-drop handler failed", "a drop without an id", payload);
    return;
  }
  try {
    if (typeof drop?.dest !== "string" || drop.dest === "") throw new Error("a drop without a destination");
    await commandBridge.resolvePromiseDrop(id, await decide(drop.dest, askConflict));
  } catch (error) {
    console.error("promise-drop handler failed", error);
    commandBridge.resolvePromiseDrop(id, "cancel").catch(() => {});
  }
}

let listening: Promise<Unlisten> | undefined;

/** Listens for promised drops once per page and answers each; resolves to the listener's remover. */
export function listenPromiseDrop(askConflict?: AskConflict): Promise<Unlisten> {
  listening ??= listen("tandemix://promise-drop", ({ payload }) => void answerPromiseDrop(payload, askConflict)).then(
    (remove) => () => {
      listening = undefined;
      remove();
    },
    (error) => {
      listening = undefined;
      throw error;
    },
  );
  return listening;
}

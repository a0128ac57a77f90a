// File icons for the rows and menus of a window: fetched with `read_file_icon`, at most three at
// a time, shared per path while in flight, and kept for the 2000 paths used most recently.
//
// A request belongs to whoever still wants it. A row that scrolls away releases its request; one
// that is still waiting and wanted by nobody is dropped before it starts, so a fast scroll through
// a large folder never queues thousands of icons for rows long gone ahead of the rows on screen.
// Requests that already run finish and are cached.
import { commandBridge } from "../frame/commandBridge";

export const iconCacheLimit = 2000;
export const iconParallelLimit = 3;
const iconSize = 32;

/** Path → data URL, least recently used first. */
export const iconCache = new Map<string, string>();

/** The answer of a request that was dropped because nobody wanted it any more. */
export class IconRequestDropped extends Error {
  constructor(path: string) {
    super(`icon request for ${path} dropped`);
  }
}

interface Request {
  path: string;
  promise: Promise<string>;
  settle: { resolve: (url: string) => void; reject: (reason: unknown) => void };
  /** How many holders still want the answer; a `loadFileIcon` caller counts for good. */
  wanted: number;
  started: boolean;
}

const inFlight = new Map<string, Request>();
const waiting: Request[] = [];
let running = 0;

/** The cached icon of `path`, which becomes the most recently used; undefined when there is none. */
export function cachedIcon(path: string): string | undefined {
  const url = iconCache.get(path);
  if (url === undefined) return undefined;
  iconCache.delete(path);
  iconCache.set(path, url);
  return url;
}

function remember(path: string, url: string): void {
  iconCache.delete(path);
  iconCache.set(path, url);
  while (iconCache.size > iconCacheLimit) iconCache.delete(iconCache.keys().next().value!);
}

function pump(): void {
  while (running < iconParallelLimit && waiting.length > 0) start(waiting.shift()!);
}

function start(request: Request): void {
  request.started = true;
  running++;
  commandBridge
    .readFileIcon<string>(request.path, iconSize)
    .then(
      (url) => {
        inFlight.delete(request.path);
        remember(request.path, typeof url === "string" ? url : "");
        request.settle.resolve(iconCache.get(request.path)!);
      },
      (reason) => {
        inFlight.delete(request.path);
        request.settle.reject(reason);
      },
    )
    .finally(() => {
      running--;
      pump();
    });
}

function enqueue(path: string): Request {
  const known = inFlight.get(path);
  if (known) {
    known.wanted++;
    return known;
  }
  let settle!: Request["settle"];
  const promise = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
  // Holders handle the answer; an unreadable or dropped icon is no failure of the page.
  promise.catch(() => {});
  const request: Request = { path, promise, settle, wanted: 1, started: false };
  inFlight.set(path, request);
  waiting.push(request);
  pump();
  return request;
}

export interface IconRequest {
  promise: Promise<string>;
  /** Says the answer is no longer wanted; a request nobody wants is dropped before it starts. */
  release(): void;
}

/** Asks for the icon of `path` (cached or not) on behalf of one holder who will release it. */
export function requestFileIcon(path: string): IconRequest {
  const url = cachedIcon(path);
  if (url !== undefined) return { promise: Promise.resolve(url), release: () => {} };
  const request = enqueue(path);
  let released = false;
  return {
    promise: request.promise,
    release() {
      if (released) return;
      released = true;
      request.wanted--;
      if (request.wanted > 0 || request.started) return;
      waiting.splice(waiting.indexOf(request), 1);
      inFlight.delete(path);
      request.settle.reject(new IconRequestDropped(path));
    },
  };
}

/** The icon of `path` as a data URL: from the cache, a shared request, or a new one. */
export function loadFileIcon(path: string): Promise<string> {
  return requestFileIcon(path).promise;
}

/** Requests waiting and running (for tests and measurements). */
export function iconQueue(): { waiting: number; running: number } {
  return { waiting: waiting.length, running };
}

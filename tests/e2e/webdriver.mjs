// A plain WebDriver client over HTTP (fetch), enough to drive the real program through
// WebKitWebDriver: sessions, scripts, input actions, window rectangles, screenshots.

export class WebDriverError extends Error {}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const data = await response.json();
    if (!response.ok || (data.value && data.value.error)) {
      throw new WebDriverError(`${method} ${path}: ${JSON.stringify(data.value)}`);
    }
    return data.value;
  }

  /** Runs `fn` (a function, serialised) in the page with `args`; returns its result. */
  execute(fn, ...args) {
    return this.request("POST", "/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }

  /** Runs an async `fn` in the page; resolves with what its promise resolves to. */
  executeAsync(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e && e.message !== undefined ? e.message : e) }));`;
    return this.request("POST", "/execute/async", { script, args }).then((r) => {
      if (!r.ok) throw new WebDriverError(r.e);
      return r.v;
    });
  }

  /** The handles of the program's windows whose web view WebDriver controls. */
  windowHandles() {
    return this.request("GET", "/window/handles");
  }

  /** Makes the window with `handle` the one that scripts and keys go to. */
  switchToWindow(handle) {
    return this.request("POST", "/window", { handle });
  }

  /** Presses keys as the keyboard does: `keys` held down in order, then released in reverse. */
  async pressKeys(...keys) {
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
    await this.actions([{ type: "key", id: "keyboard", actions }]);
  }

  /** Performs input actions (pointer, key) as the user would, then releases everything held. */
  async actions(sources) {
    try {
      await this.request("POST", "/actions", { actions: sources });
    } finally {
      await this.request("DELETE", "/actions");
    }
  }

  windowRect() {
    return this.request("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.request("POST", "/window/rect", rect);
  }

  async screenshot() {
    return Buffer.from(await this.request("GET", "/screenshot"), "base64");
  }

  title() {
    return this.request("GET", "/title");
  }

  url() {
    return this.request("GET", "/url");
  }

  async close() {
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: "DELETE" });
    } catch {
      // the driver may already be gone
    }
  }
}

export async function newSession(base, capabilities) {
  const response = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
  });
  const data = await response.json();
  if (!response.ok || !data.value || !data.value.sessionId) {
    throw new WebDriverError(`new session: ${JSON.stringify(data.value)}`);
  }
  return new Session(base, data.value.sessionId);
}

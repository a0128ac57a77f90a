#include "webview/bridge_script.h"

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tandemix::webview {

std::string new_invocation_key() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool invocation_key_matches(const std::string& presented, const std::string& expected) {
  if (presented.size() != expected.size() || expected.empty()) return false;
  return sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

std::string listing_expander_script() {
  // One object an entry with the keys in the listing's order, as JSON.parse of the entries gave.
  return R"JS((c) => {
    const names = c.names, paths = c.paths, prefix = c.prefix, texts = c.texts;
    const flags = c.flags, size = c.size, mtime = c.mtime, birthTime = c.birthTime;
    const ext = c.ext, kind = c.kind, owner = c.owner, group = c.group, modeStr = c.modeStr;
    const entries = new Array(names.length);
    for (let i = 0; i < names.length; i++) {
      const f = flags[i];
      entries[i] = {
        name: names[i],
        path: paths ? paths[i] : prefix + names[i],
        isDir: (f & 1) !== 0,
        isSymlink: (f & 2) !== 0,
        size: size[i],
        mtime: mtime[i],
        ext: texts[ext[i]],
        hidden: (f & 4) !== 0,
        birthTime: birthTime[i],
        kind: texts[kind[i]],
        owner: texts[owner[i]],
        group: texts[group[i]],
        modeStr: texts[modeStr[i]],
      };
    }
    return { entries, skipped: c.skipped };
  })JS";
}

std::string bridge_script(const std::string& invocation_key, const std::string& window_label) {
  // Key and label are our own values; they enter the script as JSON string literals.
  const std::string key = nlohmann::json(invocation_key).dump();
  const std::string label = nlohmann::json(window_label).dump();
  // Both ways the bridge carries JSON text. JSON.stringify writes a lone surrogate (a byte of a
  // file name that is not UTF-8) as an ASCII escape; handed over raw, the engine's conversion to
  // UTF-8 would give bytes that are not UTF-8 and the message could not be read. Answers and
  // event payloads carry the same escapes, which JSON.parse turns back into the surrogates.
  return R"JS((() => {
  "use strict";
  const key = )JS" + key + R"JS(;
  const label = )JS" + label + R"JS(;
  const expandListing = )JS" + listing_expander_script() + R"JS(;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tandemix;
  if (!handler) return;
  const post = async (kind, name, args) => {
    const text = await handler.postMessage(JSON.stringify({ key, kind, name, args: args ?? {} }));
    let answer = JSON.parse(text);
    // A large answer waits in the program, to be fetched once with its token.
    if (answer.fetch) answer = await (await fetch("/.answers/" + answer.fetch)).json();
    if (!answer.ok) throw answer.error;
    // The listing crosses in columns; callers read it as entries.
    return kind === "command" && name === "list_dir" ? expandListing(answer.value) : answer.value;
  };
  const listeners = new Map();
  let nextListenerId = 1;
  const deliverOne = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(payloadText);
    for (const [id, fn] of [...set]) {
      try { fn({ event, id, payload }); } catch (e) { console.error(e); }
    }
  };
  // The events of one delivery, in order: a JSON array of [event, payload text] pairs.
  const deliver = (batchText) => {
    for (const [event, payloadText] of JSON.parse(batchText)) {
      try { deliverOne(event, payloadText); } catch (e) { console.error(e); }
    }
  };
  const listen = async (event, fn) => {
    await post("shell", "event|listen", { event });
    const id = nextListenerId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, fn);
    return () => {
      const set = listeners.get(event);
      if (set) set.delete(id);
    };
  };
  Object.defineProperty(window, "__TANDEMIX__", {
    value: Object.freeze({
      label,
      invoke: (name, args) => post("command", name, args),
      shell: (family, op, args) => post("shell", family + "|" + op, args),
      listen,
    }),
  });
  Object.defineProperty(window, "__TANDEMIX_DELIVER__", { value: deliver });
})();
)JS";
}

}  // namespace tandemix::webview

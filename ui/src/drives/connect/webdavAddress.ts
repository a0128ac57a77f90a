// Reading a WebDAV address typed by the user into the parts the server dialog keeps.
import { trimTrailingSlashes } from "../../frame/pathUtils";

/** A WebDAV address as the server dialog keeps it: host, port ("" for none or 443) and base path; all empty when unreadable. */
export function parseWebdavAddress(address: string): { host: string; port: string; basePath: string } {
  const none = { host: "", port: "", basePath: "" };
  const text = address.trim();
  if (text === "") return none;
  let url: URL;
  try {
    url = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(text) ? text : `https://${text}`);
  } catch {
    return none;
  }
  if (url.hostname === "") return none;
  const basePath = trimTrailingSlashes(url.pathname);
  return { host: url.hostname, port: url.port === "443" ? "" : url.port, basePath: basePath === "/" ? "" : basePath };
}

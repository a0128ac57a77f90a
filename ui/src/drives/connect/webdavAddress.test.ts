import { describe, expect, it } from "vitest";
import { parseWebdavAddress } from "./webdavAddress";

describe("parseWebdavAddress", () => {
  it.each([
    ["dav.example.org/remote.php/dav/", { host: "dav.example.org", port: "", basePath: "/remote.php/dav" }],
    ["https://dav.example.org:443/", { host: "dav.example.org", port: "", basePath: "" }],
    ["http://127.0.0.1:8080/share", { host: "127.0.0.1", port: "8080", basePath: "/share" }],
    ["", { host: "", port: "", basePath: "" }],
    ["https://", { host: "", port: "", basePath: "" }],
    ["http://[::1", { host: "", port: "", basePath: "" }],
  ])("%j reads as %j", (address, parts) => expect(parseWebdavAddress(address)).toEqual(parts));
});

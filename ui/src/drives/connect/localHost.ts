// The page's form of the local-address rule: insecure protocols are offered only for addresses on
// the local network. The native mount applies the same rule again; this only spares the user a
// confirmation for an address the mount would refuse anyway.

const privateV4 = (a: number, b: number) =>
  a === 10 || a === 127 || (a === 169 && b === 254) || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);

/** True for a private, link-local or loopback IPv4 or IPv6 address (brackets allowed); false for host names. */
export function isLocalNetworkHost(host: string): boolean {
  const text = host.replace(/^\[/, "").replace(/\]$/, "").toLowerCase();
  const parts = text.split(".");
  if (parts.length === 4 && parts.every((part) => /^[0-9]+$/.test(part))) {
    const numbers = parts.map(Number);
    if (numbers.some((n) => n > 255)) return false;
    return privateV4(numbers[0], numbers[1]);
  }
  if (!text.includes(":")) return false;
  if (text === "::1") return true;
  const head = text.slice(0, text.indexOf(":"));
  if (!/^[0-9a-f]{0,4}$/.test(head)) return false;
  const n = head === "" ? 0 : parseInt(head, 16);
  return (n & 0xffc0) === 0xfe80 || (n & 0xfe00) === 0xfc00;
}

// For tests: records the calls of the dialog openers a flow may call, instead of opening.
import { vi } from "vitest";

export const openerNames = ["openRemoteDialog", "openNfsDialog", "openObjectStorageDialog", "openNetworkProtocolChooser"] as const;
export type OpenerName = (typeof openerNames)[number];

/**
 * Replaces the named openers (all four by default) of the modules loaded now; each call lands in
 * `opened` as [name, argument].
 */
export async function recordOpeners(opened: [string, unknown][], names: readonly OpenerName[] = openerNames): Promise<void> {
  const modules: Record<OpenerName, object> = {
    openRemoteDialog: await import("./remote/remoteDialogState"),
    openNfsDialog: await import("./nfs/nfsDialogState"),
    openObjectStorageDialog: await import("./objectStorage/objectStorageDialogState"),
    openNetworkProtocolChooser: await import("./connect/protocolChooser"),
  };
  for (const name of names) {
    const module = modules[name] as Record<OpenerName, (arg?: unknown) => void>;
    vi.spyOn(module, name).mockImplementation((arg?: unknown) => void opened.push([name, arg]));
  }
}

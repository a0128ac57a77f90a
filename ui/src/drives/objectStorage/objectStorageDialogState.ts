// The object-storage dialog's state and its Save and Delete steps. The profile is edited as a
// copy; the secret lives only in the secret input and, once saved, in the keychain.
import { createSignal } from "solid-js";
import { commandBridge } from "../../frame/commandBridge";
import { confirmDialog, errorDialog } from "../../frame/modalDialogs";
import { errorText, translate } from "../../i18n";
import {
  deleteObjectStorageProfile,
  newObjectStorageProfile,
  saveObjectStorageProfile,
  type ObjectStorageProfile,
} from "../profileStores";

const [profile, setProfile] = createSignal<ObjectStorageProfile | null>(null);
const [secret, setSecret] = createSignal("");
const [secretStored, setSecretStored] = createSignal(false);

/** The profile being edited, or null while the dialog is closed. */
export const editedObjectProfile = profile;
export { secret as objectSecretInput, secretStored as objectSecretStored, setSecret as setObjectSecretInput };

/** Edits a copy of `given` (or a new profile) and asks whether its secret is stored. */
export function openObjectStorageDialog(given?: ObjectStorageProfile): void {
  const edited = { ...(given ?? newObjectStorageProfile()) };
  setProfile(edited);
  setSecret("");
  setSecretStored(false);
  commandBridge.hasObjectStorageSecret(edited.id).then(
    // Only while a profile of that id is open: another profile's answer would pass Save's check.
    (stored) => {
      if (profile()?.id === edited.id) setSecretStored(stored === true);
    },
    () => {},
  );
}

export function closeObjectStorageDialog(): void {
  setProfile(null);
  setSecret("");
}

/** Writes fields of the edited profile as typed. */
export function updateObjectProfile(fields: Partial<ObjectStorageProfile>): void {
  const edited = profile();
  if (edited) setProfile({ ...edited, ...fields });
}

/** The Keystone version choice: sets the version and its identity path. */
export function chooseKeystoneVersion(version: "v2" | "v3"): void {
  updateObjectProfile({ swiftAuthVersion: version, swiftIdentityPath: version === "v2" ? "/v2.0" : "/identity/v3" });
}

const filled = (text: string) => text.trim() !== "";

/** Whether Save may store the profile: its required fields, and a secret stored or typed. */
export function objectProfileComplete(p: ObjectStorageProfile, typedSecret: string, stored: boolean): boolean {
  if (!filled(p.name) || !filled(p.endpoint)) return false;
  const fields =
    p.protocol === "s3"
      ? filled(p.accessKey) && filled(p.region)
      : filled(p.username) && filled(p.swiftProject) && p.swiftIdentityPath.startsWith("/");
  return fields && (stored || typedSecret !== "");
}

let saving = false;

/** Save: checks, stores a typed secret, then the profile (name, endpoint, container trimmed), and closes. */
export async function saveObjectStorageDialog(): Promise<void> {
  const edited = profile();
  if (!edited || saving) return;
  const typed = secret();
  if (!objectProfileComplete(edited, typed, secretStored())) return errorDialog(translate("object.required"));
  saving = true;
  try {
    if (typed !== "") await commandBridge.saveObjectStorageSecret(edited.id, typed);
    await saveObjectStorageProfile({
      ...edited,
      name: edited.name.trim(),
      endpoint: edited.endpoint.trim(),
      container: edited.container.trim(),
    });
    setSecretStored(true);
    if (profile()?.id === edited.id) closeObjectStorageDialog();
  } catch (error) {
    await errorDialog(errorText(error));
  } finally {
    saving = false;
  }
}

/** Delete: asks, then forgets the secret and removes the profile. */
export async function deleteObjectStorageDialog(): Promise<void> {
  const edited = profile();
  if (!edited || !filled(edited.name)) return;
  const agreed = await confirmDialog({
    title: translate("object.removeTitle"),
    message: translate("object.removeMessage", { name: edited.name }),
    okLabel: translate("common.delete"),
    danger: true,
  });
  if (!agreed) return;
  try {
    await commandBridge.forgetObjectStorageSecret(edited.id);
    await deleteObjectStorageProfile(edited.id);
    if (profile()?.id === edited.id) closeObjectStorageDialog();
  } catch (error) {
    await errorDialog(errorText(error));
  }
}

// The sidebar's "＋" and the protocol chooser it opens, driven with the real pointer.
import { waitFor } from "./harness.mjs";
import { centreOf, clickAt } from "./pointer.mjs";

/** The network section's "＋" button. */
export const addDrive = ".sb-add[title='Add network drive']";

/** Clicks "＋" once it is live and picks `value` in the chooser's protocol selection. */
export async function chooseProtocol(session, value) {
  await waitFor(session, (selector) => document.querySelector(selector)?.disabled === false, 15000, addDrive);
  await clickAt(session, await centreOf(session, addDrive));
  await waitFor(session, () => document.querySelector(".network-storage-modal"));
  await session.execute((value) => {
    const select = document.querySelector(".network-storage-modal select");
    select.value = value;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  }, value);
}

// The entries a file operation of a pane acts on. The keyboard needs them too, so they are kept
// with the frame's pane actions and offered here under the file operations' name.
export { selectedOrCursorEntries } from "../frame/paneActions";

// The help window in English. Key symbols (⌘ ⌥ ⇧) stay as written here; the window shows them with
// this system's key names. The keyboard reference is the program's own list, word for word.
import type { HelpContent } from "./infoContent";

export const helpEn: HelpContent = {
  title: "Tandemix – Help",
  navLabel: "Help topics",
  sections: [
    {
      title: "Getting started",
      intro:
        "Tandemix shows two folders side by side. You choose files in one pane and copy or move them into the folder of the other. Everything works with the keyboard, and the mouse works everywhere too.",
      items: [
        {
          term: "The dual-pane principle",
          desc: "Each window has a left and a right file pane, each with its own tabs and history. Open the source in one pane and the destination in the other: F5 copies and F6 moves the selected entries from the active pane into the folder shown in the other pane.",
        },
        {
          term: "Active pane",
          desc: "The pane with the coloured outline and path bar takes your keys. Tab switches to the other pane, and a click into a pane makes it active. The status bar and the preview always refer to the active pane.",
        },
        {
          term: "Opening folders",
          desc: "Double-click a folder or press Enter to open it; ⌫ or ⌘↑ goes up one level. A click on a part of the path bar jumps to that folder. Enter or a double click on a file opens it with the application your desktop uses for its type.",
        },
        {
          term: "Your first copy",
          desc: "Select files in one pane (a click selects one, ⇧ and click a range, ⌘ and click adds or removes one), open the destination in the other pane and press F5. If a file of that name already exists, you choose to overwrite it, keep both or skip it. The job bar shows the progress and can cancel the copy.",
        },
        {
          term: "Type to jump",
          desc: "Type the first letters of a name and the cursor jumps to the next entry beginning with them. Typing the same letter again steps through the names beginning with it; after a pause of 0.8 seconds the next letter starts a new search.",
        },
        {
          term: "Help along the way",
          desc: "F1 shows the help bar with the most important keys. The function-key bar at the bottom offers the main operations as buttons, and every toolbar button names its action and key when you point at it. This window opens with the “?” button or Help › Tandemix Help.",
        },
      ],
    },
    {
      title: "The interface",
      intro:
        "From top to bottom a window shows the toolbar, the sidebar beside the two file panes (and the preview pane, when shown), the job bar while something runs, the status bar, the help bar and the function-key bar. The menus sit in the window's menu bar.",
      items: [
        {
          term: "Toolbar",
          desc: "On the left: sidebar, preview, reload, undo the last deletion, hidden files, terminal, extended view, compare mode, follow mode and the mouse-drag mode. In the middle, above the border between the panes, the sync centre: its arrows take the other pane's folder over, or compare and synchronise it into this side. On the right: theme, language, about, help and licence.",
        },
        {
          term: "Path bar",
          desc: "Shows the pane's folder as clickable parts. “↑” goes to the parent folder, “←” back to the previous folder of this pane. Inside a drive of the program the path starts at the drive, so you cannot leave it upwards by accident.",
        },
        {
          term: "Tabs",
          desc: "Each pane keeps several folders open as tabs. ⌘T opens a tab at the current folder, ⌘W closes it, ⌘1 to ⌘9 switch to a tab; the “+” button opens one too, and a click with the middle mouse button on a tab closes it. Tabs, folders and the layout are restored when the window opens again.",
        },
        {
          term: "Sidebar (⌘B)",
          desc: "Lists your favourites, the mounted volumes (with an eject button), the network drives, the saved sync profiles and, when the Portavia application is installed, its remote-desktop profiles. A click opens the entry in the active pane. Drag its right edge to change its width.",
        },
        {
          term: "File list",
          desc: "Shows name, size and modification date; folders come first. A click on a column header sorts by it, a second click reverses the order. A right click opens the context menu with opening, “Open with”, copying, links, ZIP, properties and deleting.",
        },
        {
          term: "Function key bar",
          desc: "The buttons at the bottom start the main operations with a click: help, rename, preview, copy, move, new folder, delete, ZIP, reload, terminal and hidden files. Each shows its key; holding ⇧ while clicking delete deletes without asking.",
        },
        {
          term: "Status bar",
          desc: "Shows how many entries the active pane lists, how many of them are selected and how large the selected files are together, which pane is active and whether hidden files are shown.",
        },
      ],
    },
    {
      title: "Working with files",
      items: [
        {
          term: "Copy & move (F5/F6)",
          desc: "Copies or moves the selected entries (or the entry under the cursor) into the other pane's folder. Existing names are asked about once: overwrite, keep both under a free name, skip, or cancel everything. The job bar shows the progress and cancels; one job runs per window at a time.",
        },
        {
          term: "Drag & drop",
          desc: "Drag entries from one pane onto the other, or onto a folder row: the toolbar's drag-mode button decides whether that copies or moves, and ⌥ held at release does the other. Entries dragged out of a pane go to the desktop's file manager or another application as files; files dropped in from another application are always copied into the folder they land on.",
        },
        {
          term: "Clipboard (⌘C/⌘V)",
          desc: "⌘C puts the selected files on the clipboard as files, which the desktop's file manager and other applications can paste. ⌘V copies files copied there into the active pane's folder, asking about existing names as a copy does.",
        },
        {
          term: "Delete (F8/Del/⌘⌫)",
          desc: "After a question the entries disappear at once; for ten minutes ⌘Z or the “↶” button brings them back, then they go to the desktop's Trash. With ⇧ held there is no question. On network locations and drives there is no Trash: there deleting is permanent. Items locked by file flags can be deleted with administrator rights after asking.",
        },
        {
          term: "Rename (F2/⌘R)",
          desc: "F2 edits the name in place, with the part before the extension selected; Enter keeps the new name, Escape keeps the old one. ⌘R renames the whole selection in one step: replace text, add text and numbers, change the case or the extension, with a preview of every new name. If one step fails, all names go back as they were.",
        },
        {
          term: "Duplicate (⌘D)",
          desc: "Copies the selected entries into the same folder under a free name: note.txt becomes note copy.txt, and the next copy note copy 2.txt.",
        },
        {
          term: "New folder (F7)",
          desc: "Asks for a name and creates the folder in the active pane. An existing name is never replaced: you get a message instead.",
        },
        {
          term: "ZIP (⌘E)",
          desc: "Packs the selection into a ZIP archive in the same folder (one entry gives its name plus .zip, several give archiv.zip). With a single .zip file selected it unpacks it into a new folder of the same name beside it. A name that is taken gets a number.",
        },
        {
          term: "Filter (⌘F)",
          desc: "Type / to filter the active pane by name as you type; Escape clears the filter. ⌘F opens the search: it looks for names below the current folder, with plain text or the wildcards * and ?, and jumps to the hit you choose.",
        },
        {
          term: "Quick Look (Space/F3)",
          desc: "Shows the entry under the cursor in the program's preview window: pictures as they are, other files with their large icon. Space or Escape closes it again.",
        },
        {
          term: "Properties (⌥⌘I)",
          desc: "Shows name, kind, size (for a folder its whole contents, counted), times, owner, group and permissions of the entry under the cursor. The permissions can be changed as an octal number such as 644.",
        },
      ],
    },
    {
      title: "Views & modes",
      intro:
        "These switches of the toolbar change how the panes show their folders. The extended view, hidden files and the preview are kept with the window's layout; compare and follow mode start switched off.",
      items: [
        {
          term: "Extended view (columns)",
          desc: "The “📋” button adds the columns kind, created, owner and permissions to both panes.",
        },
        {
          term: "Compare mode",
          desc: "Marks each entry against the entry of the same name in the other pane: orange when only this side has it, yellow when the files differ in size or their times are more than two seconds apart, dimmed when they are the same.",
        },
        {
          term: "Follow mode",
          desc: "While it is on, the folder under the cursor of the active pane opens in the other pane a moment later, so you can walk through a tree on one side and see each folder's contents on the other.",
        },
        {
          term: "Preview pane (⌘I)",
          desc: "Shows name, kind, size and date of the entry under the cursor on the right of the window, for text files their beginning and for pictures a thumbnail.",
        },
        {
          term: "Hidden files (⌘.)",
          desc: "Shows or hides the entries whose names begin with a dot, in both panes. The eye button shows the setting, the status bar says it too.",
        },
        {
          term: "Theme & language",
          desc: "The theme button switches between automatic (following the desktop's light or dark style), light and dark; the language button between automatic (following the system's language), German and English. The View and Language menus do the same. Both settings are kept for the next start.",
        },
      ],
    },
    {
      title: "Keyboard shortcuts",
      groups: [
        {
          title: "Navigation",
          items: [
            { term: "↑ / ↓", desc: "Move the selection" },
            { term: "⇞ / ⇟", desc: "Jump 20 entries" },
            { term: "Home / End", desc: "Go to the beginning / end" },
            { term: "Enter", desc: "Open folder or launch file" },
            { term: "⌫ or ⌘↑", desc: "Go up one level" },
            { term: "Tab", desc: "Switch active pane" },
            { term: "Letters", desc: "Type-ahead: jump to the matching entry" },
            { term: "Esc", desc: "Clear the filter" },
          ],
        },
        {
          title: "Files",
          items: [
            { term: "F2", desc: "Rename" },
            { term: "⌘R", desc: "Batch rename" },
            { term: "F5", desc: "Copy to the other pane" },
            { term: "F6", desc: "Move to the other pane" },
            { term: "F7", desc: "New folder" },
            { term: "F8 / Del / ⌘⌫", desc: "Delete – with ⇧ without asking" },
            { term: "⌘D", desc: "Duplicate" },
            { term: "⌘C / ⌘V", desc: "Clipboard: copy / paste" },
            { term: "⌘E", desc: "Pack / extract ZIP" },
            { term: "⌘Z", desc: "Undo last deletion" },
            { term: "Space / F3", desc: "Quick Look" },
            { term: "⌥⌘I", desc: "Show properties" },
          ],
        },
        {
          title: "View & window",
          items: [
            { term: "F1", desc: "Quick key reference in the status bar" },
            { term: "⌘I", desc: "Toggle preview pane" },
            { term: "⌘.", desc: "Toggle hidden files" },
            { term: "⌘⇧R", desc: "Reload folder" },
            { term: "⌘B", desc: "Toggle sidebar" },
            { term: "⌘F", desc: "Filter / search" },
            { term: "⌘K", desc: "Connect to server" },
            { term: "⌘N", desc: "New window" },
            { term: "⌘T / ⌘W", desc: "Open / close tab" },
            { term: "⌘1–9", desc: "Switch tab" },
            { term: "⌥1–⌥9", desc: "Open favorite" },
          ],
        },
      ],
    },
    {
      title: "Folder synchronization",
      intro:
        "The arrows of the sync centre in the toolbar compare a folder with another and carry out the differences. In navigation mode (↔) an arrow only opens the other pane's folder on its side; in merge mode (⇄) it opens the synchronisation dialog with a preview of every change before anything is copied.",
      items: [
        {
          term: "One-way synchronization",
          desc: "Makes the destination like the source: copies what the destination lacks and updates files that differ in size or are more than two seconds newer in the source. Files that exist only in the destination are listed and deleted only when you tick that option; locally they go to the Trash.",
        },
        {
          term: "Two-way synchronization",
          desc: "Compares both folders both ways: the newer side of each file wins. Files changed on both sides within two seconds, and a folder facing a file of the same name, are conflicts that you decide one by one (skip, left or right). Nothing is ever deleted.",
        },
        {
          term: "S3 and Swift targets",
          desc: "Either side may be a folder of an object-storage drive (S3 or OpenStack Swift). Both sides are then listed completely through rclone and compared as lists; the copies run through rclone as well.",
        },
        {
          term: "Exclusion rules",
          desc: "In the dialog, one rule per line: a name, a path, or a pattern with * and ? (for example node_modules/ or *.log). Excluded folders are not even read. The program's own undo folders are always left out.",
        },
        {
          term: "SHA-256 content verification",
          desc: "Also compares files of equal size and time by their SHA-256 checksum, so that a changed content with an unchanged date is found. Every file is read completely on both sides: very slow on large folders and over the network.",
        },
        {
          term: "Sync profiles",
          desc: "Save the folders and options of a synchronisation under a name; the profile then stands in the sidebar and runs with one click, without asking again. Drives a profile refers to are reconnected first and followed to their current folder.",
        },
        {
          term: "Remote desktop",
          desc: "When the remote-desktop application Portavia is installed, the sidebar lists its remote-desktop profiles, and a click asks Portavia to open that session. Tandemix itself does not speak RDP; without Portavia the section does not appear.",
        },
      ],
    },
    {
      title: "Network protocols",
      intro:
        "⌘K connects to a server by its address, and the “＋” of the sidebar's network section chooses a protocol. Servers that Tandemix connects itself become drives: folders below $XDG_DATA_HOME/Tandemix/Remote/Volumes that every application can use, unmounted when the program ends. Passwords go into the keyring only when you ask for it.",
      items: [
        {
          term: "smb://",
          desc: "Connects a Windows or Samba share with user name and password as a drive, through rclone's SMB client. The address smb://server/share fills in server and share.",
        },
        {
          term: "https:// (WebDAV)",
          desc: "Connects a WebDAV server over HTTPS (for example a cloud storage or a NAS) as a drive, through rclone. The address may carry a base path on the server, such as https://host/remote.php/dav/files/user.",
        },
        {
          term: "sftp:// (SSH)",
          desc: "Connects a server over SSH as a drive, through sshfs. The first time, the server's key fingerprints are shown and you decide whether to trust them; Tandemix keeps them in a known_hosts file of its own and refuses a server whose key has changed.",
        },
        {
          term: "ftps:// and ftpes://",
          desc: "FTP with encryption: ftps:// encrypts from the first byte (implicit TLS), ftpes:// switches to encryption after connecting (explicit TLS). Both become drives through rclone; plain FTP is offered only when you ask for it, because it sends the password unencrypted.",
        },
        {
          term: "S3 and OpenStack Swift",
          desc: "An object-storage profile (endpoint, region, access key, bucket or container, optionally a folder inside it) appears as a drive. Nothing is mounted: every listing, copy and deletion there runs as a short rclone call against the storage.",
        },
        {
          term: "Network in the sidebar",
          desc: "Lists your saved servers, object stores and NFS exports, the shares you opened by address and every other mounted network volume, each marked connected or not. From there you reconnect, edit the settings, unmount or remove an entry.",
        },
        {
          term: "Deleting on network shares",
          desc: "Network locations, drives and object storage have no Trash: a deletion there is permanent and cannot be undone. It runs as a job with progress in the job bar and can be cancelled; what is deleted by then stays deleted.",
        },
        {
          term: "Insecure local protocols",
          desc: "http://, ftp://, afp:// and nfs:// send passwords or data unencrypted. ⌘K accepts them only for a server given by an IP address of the local network (such as 192.168.1.20) and only after a warning; the desktop's file system service (GVfs) then mounts the share, and a sign-in dialog asks for the login.",
        },
        {
          term: "rclone in the background",
          desc: "FTP, FTPS, SMB and WebDAV drives are served by the system's rclone, which runs for as long as the drive is connected and is ended when it is unmounted or the program quits. It gets its settings only through its environment; passwords never appear on a command line.",
        },
      ],
    },
    {
      title: "Credentials & keyring",
      intro:
        "Tandemix keeps passwords and secrets only in the desktop's keyring (the Secret Service, GNOME Keyring here), never in a file. The keyring does not ask per application: it only asks to be unlocked. What follows says what happens here in each situation these topics name.",
      items: [
        {
          term: "S3/Swift secrets",
          desc: "The secret access key of an S3 profile or the password of a Swift profile is stored in the keyring under the profile, not in the profile itself. The object-storage dialog saves it, shows whether one is stored and can forget it.",
        },
        {
          term: "Password prompt",
          desc: "When the keyring is locked, the desktop asks for the keyring's password the first time Tandemix reads or saves a password. Without an unlocked keyring nothing can be stored, and a server's password has to be typed at every connection.",
        },
        {
          term: "“webdavfs_agent…” dialog",
          desc: "That question comes from another system's WebDAV helper and does not appear here. A WebDAV share opened by address is mounted by GVfs, which takes a password it finds in the keyring without asking; only when none is stored, or the stored one is refused, does a sign-in dialog ask.",
        },
        {
          term: "Mounts despite “Deny”",
          desc: "The keyring has no per-application “Deny”: any program of your session may read an unlocked keyring. A share that mounts without asking has its password stored there; remove that entry to be asked again.",
        },
        {
          term: "Make it ask again",
          desc: "Delete the stored password: remove its entry in the desktop's password manager (for example Passwords and Keys) or with secret-tool. The next connection then asks, and so does the sign-in dialog of a share opened by address.",
        },
        {
          term: "Stop the prompt",
          desc: "The only prompt is the keyring's unlock request. Give the login keyring the same password as your user account and the desktop unlocks it when you log in; then nothing asks any more. To stop being asked for a server's password, leave saving the password switched on when you connect.",
        },
        {
          term: "NFS",
          desc: "NFS exports need no password: the server trusts user ids, or Kerberos tickets with the Kerberos security flavours. The flavours without encryption need your explicit consent. Linux mounts NFS only for root and with an NFS client in the kernel; otherwise the NFS dialog says why the mount failed.",
        },
      ],
    },
    {
      title: "Tips & troubleshooting",
      items: [
        {
          term: "Slow network share?",
          desc: "Network panes show simple symbols instead of file icons to spare the server; ⌘⇧R reads the folder again. For synchronisations, exclusion rules and a size limit per file keep big or unneeded files out, and SHA-256 verification should stay off.",
        },
        {
          term: "Permanent exclusions",
          desc: "A file .tandemixignore in the source folder holds exclusion rules, one per line, that apply to every synchronisation from that folder in addition to those typed in the dialog. Rules beginning with ! are ignored.",
        },
        {
          term: "Deleted instead of trashed?",
          desc: "Network locations, drives and object storage have no Trash, so deletions there are permanent. Locally, a deleted item stays restorable for ten minutes (⌘Z), then goes to the desktop's Trash, which can restore it to where it was; a symbolic link goes to the Trash itself and its target stays untouched. Temporary and system file systems have no Trash either: the question before deleting says so, the deletion can be undone there for ten minutes as well, and after that the item is deleted permanently.",
        },
        {
          term: "Managing favorites",
          desc: "The “＋” of the favourites adds the active pane's folder. A double click renames a favourite, a right click offers renaming and removing, and dragging sorts them. ⌥1 to ⌥9 open the first nine.",
        },
        {
          term: "Something went wrong?",
          desc: "Every failure is shown in a dialog with its reason. A drive that hangs can be unmounted in the sidebar; quitting unmounts all of the program's drives. The program keeps its favourites, drive logs and known_hosts in $XDG_DATA_HOME/Tandemix (usually ~/.local/share/Tandemix); started from a terminal, it writes further messages to that terminal.",
        },
        {
          term: "Learning the shortcuts",
          desc: "Switch the help bar on with F1 and keep it open while you work; every button shows its key when you point at it. The section Keyboard shortcuts lists them all.",
        },
      ],
    },
  ],
};

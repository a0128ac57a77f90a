#pragma once
// The clean-ups around a run: at start the drive folders and mount logs an earlier run left
// behind, at exit (and before a restart) every drive of the program and the network mounts the
// user made in the user's own volume folders.

namespace tandemix {

// Start-up: removes each folder below the mount root (empty folders only, never recursively),
// unmounting first those the system still lists as mount points; leaves anything that is not a
// folder alone. Answers false when there is no mount root: the caller then skips
// delete_old_mount_logs as well. Every other failure is ignored.
bool clean_leftover_mounts();

// Start-up: deletes the files "mount-*.log" in the remote-support folder; failures ignored.
void delete_old_mount_logs();

// Exit and restart: unmounts and forgets the program's own drives in registry order (an rclone
// drive first gets up to 15 s to upload what it holds; what it still holds is written to
// standard error), then the shares it mounted through GVfs (`gio mount -u`, never one that was
// mounted before the program mounted it), then
// unmounts the network mounts inside /media/<user>, /run/media/<user> (the real user's name
// from the password database; without one, neither counts) and the drive folder, plus the own
// drives still listed, longest path first; a lazy unmount only for an own drive. Never a mount
// elsewhere (/, /home, /mnt ...). Each unmount program is killed after 15 s. Never fails; runs
// no program when there is nothing to unmount.
void unmount_all_on_exit();

}  // namespace tandemix

#include "remote/remote_commands.h"

#include "remote/host_keys.h"
#include "remote/keychain.h"
#include "remote/mount_remote.h"
#include "remote/portavia_app.h"
#include "remote/portavia_profiles.h"
#include "remote/remote_mounts.h"
#include "remote/remote_spec.h"

namespace tandemix::remote {
namespace {

// The record's reader in the table has checked it already.
RemoteSpec spec_of(const CommandArgs& args) { return deserialize_remote_spec(args.record("spec")).value(); }

CommandResult done(const Status& status) {
  if (!status) return CommandError{status.error().text()};
  return nullptr;
}

}  // namespace

CommandResult remote_mounts_command(const CommandArgs&, const CommandContext&) {
  return CommandResult::serialized(remote_mounts_json(list_remote_mounts()));
}

CommandResult mount_remote_command(const CommandArgs& args, const CommandContext&) {
  auto folder = mount_remote(spec_of(args), args.text("password"), args.boolean("allowInsecure"));
  if (!folder) return CommandError{folder.error().text()};
  return folder.value();
}

CommandResult unmount_remote_command(const CommandArgs& args, const CommandContext&) {
  return done(unmount_remote(args.text("path")));
}

CommandResult remote_host_keys_command(const CommandArgs& args, const CommandContext&) {
  auto keys = remote_host_keys(args.text("host"), args.optional_u16("port"));
  if (!keys) return CommandError{keys.error().text()};
  return CommandResult::serialized(remote_host_keys_json(keys.value()));
}

CommandResult remote_trust_host_command(const CommandArgs& args, const CommandContext&) {
  return done(remote_trust_host(args.text("host"), args.optional_u16("port"), args.text_list("fingerprints")));
}

CommandResult save_remote_password_command(const CommandArgs& args, const CommandContext&) {
  return done(save_remote_password(spec_of(args), args.text("password")));
}

CommandResult load_remote_password_command(const CommandArgs& args, const CommandContext&) {
  auto password = read_remote_password(spec_of(args));
  if (!password) return CommandError{password.error().text()};
  if (!password.value()) return nullptr;
  return *password.value();
}

CommandResult save_object_storage_secret_command(const CommandArgs& args, const CommandContext&) {
  return done(save_object_storage_secret(args.text("profileId"), args.text("secret")));
}

CommandResult has_object_storage_secret_command(const CommandArgs& args, const CommandContext&) {
  auto has = has_object_storage_secret(args.text("profileId"));
  if (!has) return CommandError{has.error().text()};
  return has.value();
}

CommandResult forget_object_storage_secret_command(const CommandArgs& args, const CommandContext&) {
  return done(forget_object_storage_secret(args.text("profileId")));
}

CommandResult rdp_available_command(const CommandArgs&, const CommandContext&) {
  return find_portavia_app().has_value() && !read_portavia_profiles().empty();
}

CommandResult rdp_profiles_command(const CommandArgs&, const CommandContext&) {
  if (!find_portavia_app()) return CommandResult::serialized(rdp_profiles_json({}));
  return CommandResult::serialized(rdp_profiles_json(read_portavia_profiles()));
}

CommandResult rdp_connect_command(const CommandArgs& args, const CommandContext&) {
  return done(rdp_connect(args.text("id")));
}

}  // namespace tandemix::remote

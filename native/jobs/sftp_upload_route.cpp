/*
 * Turns one copy item into an SFTP upload: it works out the path below the drive folder, checks
 * and gathers the login, then runs the transfer while its progress goes to the copy context. The
 * checks go from the mount lookup through the password to the host key, and the first failure ends
 * the item before the askpass script is written. sftp_upload_item wraps this, mapping the
 * transfer's end to a route result and putting the source path before an error text.
 */
#include "jobs/sftp_upload_route.h"

#include <unistd.h>

#include "core/path_functions.h"
#include "jobs/route_progress.h"
#include "platform/text.h"
#include "remote/keychain.h"
#include "remote/known_hosts.h"
#include "core/path_components.h"
#include "remote/sftp_login.h"
#include "remote/sftp_transfer.h"

namespace tandemix {
namespace {

IoError own(std::string text) { return IoError::own(IoErrorKind::InvalidInput, std::move(text)); }

// Removes the run's askpass script and batch file, whatever the outcome.
struct LoginFiles {
  std::string askpass;
  // A pointer, not a copy, so the destructor sees what the request's batch_file holds at the end,
  // even a name set after this struct was built.
  std::optional<std::string>* batch = nullptr;
  ~LoginFiles() {
    if (!askpass.empty()) unlink(askpass.c_str());
    if (batch && *batch) unlink((*batch)->c_str());
  }
};

}  // namespace

Result<std::string> sftp_remote_path(const std::string& destination, const std::string& mount) {
  const std::string dest = normalize_path(destination);
  const std::string base = normalize_path(mount);
  // Skipping by count below relies on this check: without it, "/nowhere/other" would lose its
  // leading names as if they matched the mount.
  if (!path_starts_with(dest, base)) return own("Ungültiger SFTP-Zielpfad");
  const auto all = path_components(dest);
  const auto skip = path_components(base).size();
  std::string joined;
  for (size_t i = skip; i < all.size(); ++i) {
    const std::string_view name = all[i];
    if (name == "." ) continue;
    // A ".." left in the path could climb above the drive folder on the server.
    if (name == ".." || name == "/") return own("Ungültiger SFTP-Zielpfad");
    if (!is_valid_utf8(name)) return own("Ungültiger SFTP-Dateiname");
    if (!joined.empty()) joined.push_back('/');
    joined.append(name);
  }
  if (joined.empty()) return own("Das Stammverzeichnis des SFTP-Laufwerks kann nicht kopiert werden");
  return joined;
}

namespace {

Result<remote::SftpTransferEnd> upload(const RoutedItem& item, CopyContext& context) {
  const std::string& source = item.source;
  const auto drive = context.routes.find_sftp_mount ? context.routes.find_sftp_mount(item.destination) : std::nullopt;
  if (!drive) return own("Dieser Ordner wurde nicht von Tandemix eingehängt.");
  auto spec = remote::deserialize_remote_spec(drive->spec);
  if (!spec) return own("Dieser Ordner wurde nicht von Tandemix eingehängt.");
  auto remote_path = sftp_remote_path(item.destination, drive->mount_path);
  if (!remote_path) return remote_path.error();

  auto password = remote::read_remote_password(spec.value());
  if (!password) return password.error();
  if (!password.value()) return own("Das SFTP-Kennwort fehlt im Schlüsselbund des Desktops.");
  auto trusted = remote::is_host_key_known(spec.value().host, remote::effective_port(spec.value()));
  if (!trusted) return trusted.error();
  if (!trusted.value()) return own("Der Hostschlüssel des Servers ist noch nicht bestätigt.");
  auto known_hosts = remote::known_hosts_file();
  if (!known_hosts) return known_hosts.error();
  auto askpass = remote::write_askpass_script();
  if (!askpass) return askpass.error();

  remote::SftpTransferRequest request;
  // Must be declared after request: it is then destroyed first, while the batch_file it points to
  // still exists. From here on every return removes the script.
  LoginFiles files{askpass.value(), &request.batch_file};
  request.spec = spec.value();
  request.source = source;
  request.remote_path = remote_path.value();
  request.overwrite = item.item.overwrite;
  request.known_hosts = known_hosts.value();
  request.askpass = askpass.value();
  request.password = std::move(*password.value());
  request.cancel = context.cancel;
  // report_sftp_progress: percentages under the item's label, each confirmed file under its own.
  std::uint8_t last_percent = 0;
  const std::string label = lossy_utf8(source);
  // Borrows last_percent, label and context by reference, so it must not be called once this
  // function has returned.
  request.progress = [&](const remote::SftpProgressEvent& event) {
    if (event.kind == remote::SftpProgressEvent::Kind::Percent) {
      last_percent = event.percent;
      send_transfer_percent(context, event.percent, label);
    } else {
      // A file event brings no percentage of its own here, so the last one reported goes along, or
      // 0 if none has come yet.
      send_transfer_file_done(context, last_percent, event.path);
    }
  };
  return remote::run_sftp_transfer(request);
}

}  // namespace

RouteResult sftp_upload_item(const RoutedItem& item, const SftpDrive&, CopyContext& context) {
  if (is_temporary_source(item.source)) return RouteResult::done_with_skips();
  send_transfer_start(context, lossy_utf8(item.source));
  auto sent = upload(item, context);
  if (!sent) return RouteResult::failed(item.source + ": " + sent.error().text());
  return sent.value() == remote::SftpTransferEnd::SentWithSkips ? RouteResult::done_with_skips() : RouteResult::done();
}

}  // namespace tandemix

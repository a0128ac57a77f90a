#include "remote/rclone_run.h"

#include "platform/text.h"
#include "remote/keychain.h"
#include "remote/rclone_env.h"

namespace tandemix::remote {
namespace {

IoError key(const char* k) { return IoError::own(IoErrorKind::Other, k); }

}  // namespace

Result<ChildOutcome> wait_child_with_timeout(ChildRequest request, std::chrono::milliseconds limit,
                                             const char* start_failure) {
  request.timeout = limit;
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return key(start_failure);
  if (outcome.value().end == ChildEnd::TimedOut) return key("err.remote.keyscanTimeout");
  return outcome;
}

Result<std::string> obscure_password(const std::string& rclone, const std::string& password,
                                     std::chrono::milliseconds limit) {
  ChildRequest request = rclone_request(rclone, {"obscure", "-"}, {});
  request.input = password;
  Result<ChildOutcome> outcome = wait_child_with_timeout(std::move(request), limit, "err.remote.rcloneMissing");
  if (!outcome) return outcome.error();
  if (!outcome.value().succeeded()) return key("err.remote.obscure");
  const std::string obscured(trim_white_space(lossy_utf8(outcome.value().out)));
  if (obscured.empty()) return key("err.remote.obscure");
  return obscured;
}

Result<ChildOutcome> run_remote_rclone(const RemoteSpec& spec, const std::optional<std::string>& obscured_password,
                                       std::vector<std::string> args) {
  Result<std::string> rclone = find_rclone_binary();
  if (!rclone) return rclone.error();
  std::string obscured;
  if (obscured_password && !obscured_password->empty()) {
    obscured = *obscured_password;
  } else {
    auto stored = read_remote_password(spec);
    if (!stored) return stored.error();
    if (!stored.value()) return key("err.remote.emptyPassword");
    auto made = obscure_password(rclone.value(), *stored.value());
    if (!made) return made.error();
    obscured = made.value();
  }
  ChildRequest request = rclone_request(rclone.value(), std::move(args), build_remote_rclone_env(spec, obscured));
  Result<ChildOutcome> outcome = run_child(std::move(request));
  if (!outcome) return IoError::own(IoErrorKind::Other, "Das Netzlaufwerk konnte nicht abgefragt werden");
  return outcome;
}

}  // namespace tandemix::remote

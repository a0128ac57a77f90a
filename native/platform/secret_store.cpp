/*
 * Stores, finds and deletes byte values through libsecret's synchronous calls, with one shared
 * schema and the service and account as the lookup attributes. The string views are first copied
 * into strings, because the C functions need NUL-terminated attribute values. A lookup turns every
 * failure into an absent value, while storing and deleting hand the service's message to the
 * caller. Each function releases the GError and SecretValue it receives or creates.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

namespace tandemix {
namespace {

// Items are matched by their two attributes alone, whichever program's schema stored them.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.tovik.tandemix.GenericPassword",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// Takes over the error and frees it, so the message is copied out first. A null error gives "error
// code -1".
IoError service_error(GError* error) {
  std::string message = error && error->message && *error->message
                            ? error->message
                            : "error code " + std::to_string(error ? error->code : -1);
  if (error) g_error_free(error);
  return IoError::own(IoErrorKind::Other, std::move(message));
}

}  // namespace

std::optional<std::string> find_secret(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  // The attributes are variable arguments in name and value pairs; the closing nullptr ends the
  // list.
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                          s.c_str(), "account", a.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Copies by length, so NUL bytes inside the secret survive. The copy must happen before the
  // unref, as the bytes belong to value.
  std::string out(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);
  return out;
}

Status store_secret(std::string_view service, std::string_view account, std::string_view bytes) {
  const std::string s(service), a(account);
  // The label is only what keyring programs display; lookups go by the attributes.
  const std::string label = s + " " + a;
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                        nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                                        nullptr);
  secret_value_unref(value);
  // A refusal without an error object still counts as a failure.
  if (!stored || error) return service_error(error);
  return ok_status();
}

Status delete_secret(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                             nullptr);
  if (error) return service_error(error);  // FALSE without an error: there was no such item
  return ok_status();
}

}  // namespace tandemix

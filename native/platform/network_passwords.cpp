/*
 * Finds a saved login in two stages: one libsecret search by server name fetches candidates, and
 * each is copied into a plain struct before a pure function picks one. Port and protocol are
 * compared after the search, because items that lack those attributes may still match. Every
 * failure along the way, from the search to a single unreadable secret, shrinks the candidate
 * list, so the caller sees at worst an empty result.
 */
#include "platform/network_passwords.h"

#include <libsecret/secret.h>

#include <charconv>

namespace tandemix {
namespace {

bool is_web_protocol(std::string_view protocol) {
  return protocol == "http" || protocol == "https" || protocol == "dav" || protocol == "davs";
}

// Copies the text, because the table owns its strings and read_item drops the table before the
// item is used.
std::optional<std::string> attribute(GHashTable* attributes, const char* name) {
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
  if (!value) return std::nullopt;
  return std::string(value);
}

// A port attribute that is no number counts as a port that matches nothing.
std::optional<long> port_attribute(GHashTable* attributes) {
  const auto text = attribute(attributes, "port");
  if (!text) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return -1L;
  return value;
}

std::optional<NetworkPasswordItem> read_item(SecretRetrievable* retrievable) {
  GHashTable* attributes = secret_retrievable_get_attributes(retrievable);
  if (!attributes) return std::nullopt;
  NetworkPasswordItem item;
  item.server = attribute(attributes, "server").value_or("");
  item.port = port_attribute(attributes);
  item.protocol = attribute(attributes, "protocol");
  item.user = attribute(attributes, "user").value_or("");
  g_hash_table_unref(attributes);
  GError* error = nullptr;
  SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, &error);
  if (error) g_error_free(error);
  // An item whose secret cannot be had is left out, even though its attributes were readable.
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  item.password.assign(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);
  return item;
}

}  // namespace

std::optional<NetworkLogin> choose_network_password(const std::vector<NetworkPasswordItem>& items,
                                                    std::string_view host, long port) {
  const NetworkPasswordItem* without_port = nullptr;
  for (const NetworkPasswordItem& item : items) {
    if (item.server != host || item.user.empty() || item.password.empty()) continue;
    if (item.protocol && !is_web_protocol(*item.protocol)) continue;
    // A stored port of 0 counts as no port, so such an item can serve as the fallback for whatever
    // port is asked.
    const bool has_port = item.port && *item.port > 0;
    if (has_port && *item.port != port) continue;
    if (has_port) return NetworkLogin{item.user, item.password};
    // The first item without a port is only remembered, as a later one may name the port: with a
    // portless item before one at 8084, a request for 8084 returns the second.
    if (!without_port) without_port = &item;
  }
  if (!without_port) return std::nullopt;
  return NetworkLogin{without_port->user, without_port->password};
}

std::optional<NetworkLogin> read_internet_password(std::string_view host, long port) {
  const std::string server(host);
  GError* error = nullptr;
  // The search blocks until the service answers. SECRET_SEARCH_ALL is needed to get more than the
  // first match, and the last nullptr ends the attribute list.
  GList* found = secret_password_search_sync(
      SECRET_SCHEMA_COMPAT_NETWORK,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &error, "server", server.c_str(), nullptr);
  if (error) g_error_free(error);
  std::vector<NetworkPasswordItem> items;
  for (GList* l = found; l; l = l->next) {
    if (auto item = read_item(static_cast<SecretRetrievable*>(l->data))) items.push_back(std::move(*item));
  }
  // Frees the list and drops its reference on each item; the vector holds copies by now.
  g_list_free_full(found, g_object_unref);
  return choose_network_password(items, host, port);
}

}  // namespace tandemix

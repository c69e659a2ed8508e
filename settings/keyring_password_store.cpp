#include "settings/keyring_password_store.h"

#include <libsecret/secret.h>

#include <string>

#include "settings/password_list.h"

namespace kestrel {
namespace {

constexpr const char* kProtocolAttribute = "protocol";

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.kestrel.MailPassword",
      SECRET_SCHEMA_NONE,
      {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {kProtocolAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Frees a GError; true when there was one.
bool Failed(GError* error) {
  if (!error) return false;
  g_error_free(error);
  return true;
}

std::string Label(const std::string& host, const std::string& account, std::string_view protocol) {
  return "Kestrel mail password (" + std::string(protocol) + ") for " + account + " on " + host;
}

}  // namespace

std::unique_ptr<TKeyring> TKeyring::Connect() {
  // Without a session bus libsecret would try to start one; there is nothing to talk to.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (Failed(error) || !service) return nullptr;
  g_object_unref(service);
  // A lookup that finds nothing proves the service answers.
  gchar* probe = secret_password_lookup_sync(Schema(), nullptr, &error, "host", "", "account", "", nullptr);
  if (probe) secret_password_free(probe);
  if (Failed(error)) return nullptr;
  return std::unique_ptr<TKeyring>(new TKeyring());
}

bool TKeyring::Store(std::string_view host, std::string_view account, std::string_view protocol,
                     std::string_view password) {
  const std::string h(host), a(account), p(password), r(protocol);
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(
      Schema(), SECRET_COLLECTION_DEFAULT, Label(h, a, r).c_str(), p.c_str(), nullptr, &error, "host",
      h.c_str(), "account", a.c_str(), kProtocolAttribute, r.c_str(), nullptr);
  return !Failed(error) && ok;
}

bool TKeyring::StoreWithoutProtocol(std::string_view host, std::string_view account,
                                    std::string_view password) {
  const std::string h(host), a(account), p(password);
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
                                                 ("Kestrel mail password for " + a + " on " + h).c_str(),
                                                 p.c_str(), nullptr, &error, "host", h.c_str(),
                                                 "account", a.c_str(), nullptr);
  return !Failed(error) && ok;
}

std::optional<std::string> TKeyring::Lookup(std::string_view host, std::string_view account,
                                            std::string_view protocol) {
  const std::string h(host), a(account), r(protocol);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "host", h.c_str(), "account",
                                             a.c_str(), kProtocolAttribute, r.c_str(), nullptr);
  if (Failed(error)) return std::nullopt;
  if (!found) return MoveOldEntry(h, a);
  std::string password(found);
  secret_password_free(found);
  return password;
}

// An entry of host and account without a protocol: its password, now stored under both
// protocols, and the old entry removed so that it is never read again (a password cleared
// later must stay cleared). The search, which must look at each entry, runs only when
// some entry of the host and account exists.
std::optional<std::string> TKeyring::MoveOldEntry(const std::string& host, const std::string& account) {
  GError* error = nullptr;
  gchar* any = secret_password_lookup_sync(Schema(), nullptr, &error, "host", host.c_str(), "account",
                                           account.c_str(), nullptr);
  if (Failed(error) || !any) return std::nullopt;
  secret_password_free(any);
  GList* items = secret_password_search_sync(
      Schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
      &error, "host", host.c_str(), "account", account.c_str(), nullptr);
  if (Failed(error)) return std::nullopt;
  std::optional<std::string> password;
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* retrievable = static_cast<SecretRetrievable*>(item->data);
    GHashTable* attributes = secret_retrievable_get_attributes(retrievable);
    const bool old = attributes && !g_hash_table_contains(attributes, kProtocolAttribute);
    if (attributes) g_hash_table_unref(attributes);
    if (!old) continue;
    if (!password) {
      SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, &error);
      if (Failed(error) || !value) continue;
      const gchar* text = secret_value_get_text(value);
      if (text) password = std::string(text);
      secret_value_unref(value);
      if (!password || !Store(host, account, kPop3Protocol, *password) ||
          !Store(host, account, kSmtpProtocol, *password)) {
        password.reset();
        continue;  // the old entry stays until it is stored anew
      }
    }
    if (SECRET_IS_ITEM(retrievable)) {
      secret_item_delete_sync(SECRET_ITEM(retrievable), nullptr, &error);
      Failed(error);
    }
  }
  g_list_free_full(items, g_object_unref);
  return password;
}

void TKeyring::Clear(std::string_view host, std::string_view account, std::string_view protocol) {
  const std::string h(host), a(account), r(protocol);
  // An old entry is moved first, so that clearing this protocol leaves the other's; where
  // this protocol has an entry of its own, the move has been made.
  if (!Lookup(host, account, protocol)) MoveOldEntry(h, a);
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "host", h.c_str(), "account", a.c_str(),
                             kProtocolAttribute, r.c_str(), nullptr);
  Failed(error);
}

}  // namespace kestrel

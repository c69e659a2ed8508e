#include "settings/keyring_password_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_list.h"
#include "settings/shared_library.h"
#include "text/charset.h"

namespace kestrel {
namespace {

constexpr const char* kProtocolAttribute = "protocol";

// libsecret, and the GLib calls made with it, opened when a keyring is first asked for
// (TSharedLibrary): it needs a dozen libraries, which most runs never use.
struct TSecretCalls {
  decltype(&secret_service_get_sync) serviceGet = nullptr;
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_search_sync) search = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) passwordFree = nullptr;
  decltype(&secret_retrievable_get_attributes) attributes = nullptr;
  decltype(&secret_retrievable_retrieve_secret_sync) retrieve = nullptr;
  decltype(&secret_value_get_text) valueText = nullptr;
  decltype(&secret_value_unref) valueUnref = nullptr;
  decltype(&secret_item_get_type) itemType = nullptr;
  decltype(&secret_item_delete_sync) itemDelete = nullptr;
  decltype(&g_type_check_instance_is_a) isA = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&g_hash_table_contains) tableContains = nullptr;
  decltype(&g_hash_table_unref) tableUnref = nullptr;
  decltype(&g_list_free_full) listFree = nullptr;
  bool loaded = false;
};

// Every call found, or loaded false (no libsecret: no keyring).
TSecretCalls LoadSecretCalls() {
  TSecretCalls calls;
  TSharedLibrary library("libsecret-1.so.0");
  library.Find(calls.serviceGet, "secret_service_get_sync");
  library.Find(calls.lookup, "secret_password_lookup_sync");
  library.Find(calls.store, "secret_password_store_sync");
  library.Find(calls.search, "secret_password_search_sync");
  library.Find(calls.clear, "secret_password_clear_sync");
  library.Find(calls.passwordFree, "secret_password_free");
  library.Find(calls.attributes, "secret_retrievable_get_attributes");
  library.Find(calls.retrieve, "secret_retrievable_retrieve_secret_sync");
  library.Find(calls.valueText, "secret_value_get_text");
  library.Find(calls.valueUnref, "secret_value_unref");
  library.Find(calls.itemType, "secret_item_get_type");
  library.Find(calls.itemDelete, "secret_item_delete_sync");
  library.Find(calls.isA, "g_type_check_instance_is_a");
  library.Find(calls.objectUnref, "g_object_unref");
  library.Find(calls.errorFree, "g_error_free");
  library.Find(calls.tableContains, "g_hash_table_contains");
  library.Find(calls.tableUnref, "g_hash_table_unref");
  library.Find(calls.listFree, "g_list_free_full");
  calls.loaded = library.AllFound();
  return calls;
}

// The calls, looked up on first use; the keyring uses them once Connect found them loaded.
const TSecretCalls& Secret() {
  static const TSecretCalls calls = LoadSecretCalls();
  return calls;
}

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.kestrel.MailPassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {kProtocolAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Frees a GError; true when there was one.
bool Failed(GError* error) {
  if (!error) return false;
  Secret().errorFree(error);
  return true;
}

// The entry's name in the keyring's own windows, which show UTF-8.
std::string Label(const std::string& host, const std::string& account, std::string_view protocol) {
  return charset::FromSystem(LoadFormat(text::kKeyringLabel, {protocol, host, account}), "UTF-8");
}

}  // namespace

std::unique_ptr<TKeyring> TKeyring::Connect() {
  // Without a session bus libsecret would try to start one; there is nothing to talk to.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !Secret().loaded) return nullptr;
  const TSecretCalls& secret = Secret();
  GError* error = nullptr;
  SecretService* service = secret.serviceGet(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (Failed(error) || !service) return nullptr;
  secret.objectUnref(service);
  // A lookup that finds nothing proves the service answers.
  gchar* probe = secret.lookup(Schema(), nullptr, &error, "host", "", "account", "", nullptr);
  if (probe) secret.passwordFree(probe);
  if (Failed(error)) return nullptr;
  return std::unique_ptr<TKeyring>(new TKeyring());
}

bool TKeyring::Store(std::string_view host, std::string_view account, std::string_view protocol,
                     std::string_view password) {
  const std::string h(host), a(account), p(password), r(protocol);
  GError* error = nullptr;
  const gboolean ok = Secret().store(Schema(), SECRET_COLLECTION_DEFAULT, Label(h, a, r).c_str(),
                                     p.c_str(), nullptr, &error, "host", h.c_str(), "account",
                                     a.c_str(), kProtocolAttribute, r.c_str(), nullptr);
  return !Failed(error) && ok;
}

bool TKeyring::StoreWithoutProtocol(std::string_view host, std::string_view account,
                                    std::string_view password) {
  const std::string h(host), a(account), p(password);
  GError* error = nullptr;
  const gboolean ok = Secret().store(
      Schema(), SECRET_COLLECTION_DEFAULT,
      charset::FromSystem(LoadFormat(text::kKeyringLabelWithoutProtocol, {h, a}), "UTF-8").c_str(),
      p.c_str(), nullptr, &error, "host", h.c_str(), "account", a.c_str(), nullptr);
  return !Failed(error) && ok;
}

std::optional<std::string> TKeyring::Lookup(std::string_view host, std::string_view account,
                                            std::string_view protocol) {
  const std::string h(host), a(account), r(protocol);
  GError* error = nullptr;
  const TSecretCalls& secret = Secret();
  gchar* found = secret.lookup(Schema(), nullptr, &error, "host", h.c_str(), "account", a.c_str(),
                               kProtocolAttribute, r.c_str(), nullptr);
  if (Failed(error)) return std::nullopt;
  if (!found) return MoveOldEntry(h, a);
  std::string password(found);
  secret.passwordFree(found);
  return password;
}

// An entry of host and account without a protocol: its password, now stored under both
// protocols, and the old entry removed so that it is never read again (a password cleared
// later must stay cleared). The search, which must look at each entry, runs only when
// some entry of the host and account exists.
std::optional<std::string> TKeyring::MoveOldEntry(const std::string& host,
                                                  const std::string& account) {
  const TSecretCalls& secret = Secret();
  GError* error = nullptr;
  gchar* any = secret.lookup(Schema(), nullptr, &error, "host", host.c_str(), "account",
                             account.c_str(), nullptr);
  if (Failed(error) || !any) return std::nullopt;
  secret.passwordFree(any);
  GList* items = secret.search(
      Schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr,
      &error, "host", host.c_str(), "account", account.c_str(), nullptr);
  if (Failed(error)) return std::nullopt;
  std::optional<std::string> password;
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* retrievable = static_cast<SecretRetrievable*>(item->data);
    GHashTable* attributes = secret.attributes(retrievable);
    const bool old = attributes && !secret.tableContains(attributes, kProtocolAttribute);
    if (attributes) secret.tableUnref(attributes);
    if (!old) continue;
    if (!password) {
      SecretValue* value = secret.retrieve(retrievable, nullptr, &error);
      if (Failed(error) || !value) continue;
      const gchar* text = secret.valueText(value);
      if (text) password = std::string(text);
      secret.valueUnref(value);
      if (!password || !Store(host, account, kPop3Protocol, *password) ||
          !Store(host, account, kSmtpProtocol, *password)) {
        password.reset();
        continue;  // the old entry stays until it is stored anew
      }
    }
    if (secret.isA(reinterpret_cast<GTypeInstance*>(retrievable), secret.itemType())) {
      secret.itemDelete(reinterpret_cast<SecretItem*>(retrievable), nullptr, &error);
      Failed(error);
    }
  }
  secret.listFree(items, secret.objectUnref);
  return password;
}

void TKeyring::Clear(std::string_view host, std::string_view account, std::string_view protocol) {
  const std::string h(host), a(account), r(protocol);
  // An old entry is moved first, so that clearing this protocol leaves the other's; where
  // this protocol has an entry of its own, the move has been made.
  if (!Lookup(host, account, protocol)) MoveOldEntry(h, a);
  GError* error = nullptr;
  Secret().clear(Schema(), nullptr, &error, "host", h.c_str(), "account", a.c_str(),
                 kProtocolAttribute, r.c_str(), nullptr);
  Failed(error);
}

}  // namespace kestrel

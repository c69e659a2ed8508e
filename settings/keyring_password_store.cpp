#include "settings/keyring_password_store.h"

#include <libsecret/secret.h>

#include <string>

namespace kestrel {
namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.kestrel.MailPassword",
      SECRET_SCHEMA_NONE,
      {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

bool TKeyring::Store(std::string_view host, std::string_view account, std::string_view password) {
  const std::string h(host), a(account), p(password);
  const std::string label = "Kestrel mail password for " + a + " on " + h;
  GError* error = nullptr;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 p.c_str(), nullptr, &error, "host", h.c_str(), "account",
                                                 a.c_str(), nullptr);
  return !Failed(error) && ok;
}

std::optional<std::string> TKeyring::Lookup(std::string_view host, std::string_view account) {
  const std::string h(host), a(account);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "host", h.c_str(), "account",
                                             a.c_str(), nullptr);
  if (Failed(error) || !found) return std::nullopt;
  std::string password(found);
  secret_password_free(found);
  return password;
}

void TKeyring::Clear(std::string_view host, std::string_view account) {
  const std::string h(host), a(account);
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "host", h.c_str(), "account", a.c_str(), nullptr);
  Failed(error);
}

}  // namespace kestrel

/*
 * Stores, reads and deletes secrets with libsecret's blocking calls, so a caller waits for the
 * Secret Service to answer. The three operations pass the same schema and the same service and
 * account attributes, which is how a later get or remove finds what set stored. A missing item is
 * reported as kItemNotFound, apart from the service's own errors.
 */
#include "shell/secret_keychain.h"

#include <libsecret/secret.h>

#include <string>

namespace journaling_app::shell {

namespace {

// The schema name takes part in the match as well as the two attributes, so changing it would hide
// items already stored. The entry with the null name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {"com.kelvaro.tavrin.GenericPassword",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// Needs a non-null error, which it frees; callers test for null first.
std::unexpected<Error> take_error(GError* error) {
  std::string message = error->message;
  g_error_free(error);
  return fail(std::move(message));
}

}  // namespace

Result<void> SecretServiceKeychain::set(std::string_view service, std::string_view account,
                                        std::string_view value) {
  // libsecret expects zero-terminated strings, which a string_view does not guarantee.
  const std::string s(service), a(account);
  const std::string label = s + " (" + a + ")";
  // Copied into non-pageable memory by libsecret, which wipes it when the value goes.
  SecretValue* secret =
      secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
  GError* error = nullptr;
  // Storing over an item with the same attributes replaces its value in one step.
  const gboolean stored = secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr, &error, "service",
      s.c_str(), "account", a.c_str(), nullptr);
  // Drops this function's reference whether or not the store succeeded.
  secret_value_unref(secret);
  if (!stored) {
    if (error != nullptr) return take_error(error);
    return fail("the Secret Service did not store the item");
  }
  return ok();
}

Result<std::string> SecretServiceKeychain::get(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  SecretValue* secret = secret_password_lookup_binary_sync(
      schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
  // A null secret means either failure or no match, so the error has to be tested first.
  if (error != nullptr) return take_error(error);
  if (secret == nullptr) return fail(std::string(kItemNotFound));
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret, &length);
  // The bytes belong to the secret and are copied before it is released. The explicit length keeps
  // embedded zeros: FF 00 FE comes back as three bytes.
  std::string out(bytes, length);
  secret_value_unref(secret);
  return out;
}

Result<void> SecretServiceKeychain::remove(std::string_view service, std::string_view account) {
  const std::string s(service), a(account);
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                      s.c_str(), "account", a.c_str(), nullptr);
  if (error != nullptr) return take_error(error);
  // False without an error means that nothing matched.
  if (!removed) return fail(std::string(kItemNotFound));
  return ok();
}

}  // namespace journaling_app::shell

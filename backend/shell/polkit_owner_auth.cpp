/*
 * Asks polkit, with blocking calls, whether the user running this process may perform the unlock
 * action. The action is first looked up among the registered ones, so that a missing policy file
 * gets its own message instead of a failed check. Each failure comes back as an error text, and
 * success carries no value.
 */
#include "shell/polkit_owner_auth.h"

#include <polkit/polkit.h>
#include <unistd.h>

namespace journaling_app::shell {

namespace {

// Frees the error it is given; a null one gives the prefix followed by "no answer".
std::unexpected<Error> take_error(const std::string& prefix, GError* error) {
  std::string message = prefix + (error ? error->message : "no answer");
  if (error) g_error_free(error);
  return fail(std::move(message));
}

bool action_registered(PolkitAuthority* authority, const std::string& id) {
  // A failed enumeration yields an empty list, so the action then counts as not registered.
  GList* actions = polkit_authority_enumerate_actions_sync(authority, nullptr, nullptr);
  bool found = false;
  for (GList* it = actions; it != nullptr; it = it->next)
    if (id == polkit_action_description_get_action_id(POLKIT_ACTION_DESCRIPTION(it->data)))
      found = true;
  g_list_free_full(actions, g_object_unref);
  return found;
}

}  // namespace

// The reason shown in the prompt is the action's message in its policy file: polkit does not let
// an unprivileged caller choose the text.
Result<void> PolkitOwnerAuth::confirm_owner(const std::string&) {
  GError* error = nullptr;
  PolkitAuthority* authority = polkit_authority_get_sync(nullptr, &error);
  if (authority == nullptr) return take_error("polkit is not available: ", error);
  if (!action_registered(authority, action_id_)) {
    g_object_unref(authority);
    return fail("the polkit action " + action_id_ + " is not installed (install config/polkit/" +
                policy_file_ + " into the system's polkit actions folder)");
  }

  // The start time 0 makes polkit look it up from the process id.
  PolkitSubject* subject =
      polkit_unix_process_new_for_owner(getpid(), 0, static_cast<gint>(getuid()));
  PolkitAuthorizationResult* result = polkit_authority_check_authorization_sync(
      authority, subject, action_id_.c_str(), nullptr,
      POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION, nullptr, &error);
  g_object_unref(subject);
  g_object_unref(authority);
  if (result == nullptr) return take_error("polkit could not check the owner: ", error);

  const bool authorized = polkit_authorization_result_get_is_authorized(result);
  const bool dismissed = polkit_authorization_result_get_dismissed(result);
  g_object_unref(result);
  // Dismissal only selects the message: a cancelled prompt is told apart from a plain refusal.
  if (authorized) return ok();
  if (dismissed) return fail("the authentication was cancelled");
  return fail("the system did not confirm the owner (is a polkit authentication agent running?)");
}

}  // namespace journaling_app::shell

#ifndef CK_BRIDGE_H
#define CK_BRIDGE_H

/* The cloud-record bridge: one named operation against the cloud database per call. */

#ifdef __cplusplus
extern "C" {
#endif

#define CK_BRIDGE_EXPORT __attribute__((visibility("default")))

/* Runs `operation` with the JSON text `payloadJSON` and blocks until it has finished. Answers the
 * JSON text of the answer and leaves `*errorOut` untouched, or stores the error text in
 * `*errorOut` (which the caller sets to NULL first) and answers NULL; never both. Every text
 * handed out belongs to the caller, who releases it with ck_bridge_free. */
CK_BRIDGE_EXPORT char* ck_bridge_perform(const char* operation, const char* payloadJSON,
                                         char** errorOut);

/* Releases a text ck_bridge_perform handed out; NULL is ignored. */
CK_BRIDGE_EXPORT void ck_bridge_free(char* text);

#ifdef __cplusplus
}
#endif

#endif

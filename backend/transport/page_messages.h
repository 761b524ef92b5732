#pragma once

#include <cstddef>

// The user messages between the main window's view and its web process extension
// (shell/web_extension/page_bridge.cpp), which carry the page's commands and their answers when
// the extension is there. Both sides include this header alone of the transport: the extension
// links nothing of the back end.
namespace journaling_app::transport::page_messages {

// Page to view: the text given to postMessage, as UTF-8 bytes ("ay").
inline constexpr const char* kCall = "tavrin-call";

// Page to view, a call whose text is large (from kShareFrom on): the text as UTF-8 bytes in a
// sealed memory file, the message's only file descriptor: the handle and the number of bytes.
inline constexpr const char* kSharedCall = "tavrin-shared-call";
inline constexpr const char* kSharedCallType = "(ht)";

// Page to view, a call with bytes beside its text (postMessage({call, bytes})): the text as UTF-8
// bytes, then each bytes argument's key under "args" with its bytes, inline.
inline constexpr const char* kBytesCall = "tavrin-bytes-call";
inline constexpr const char* kBytesCallType = "(aya(say))";
// The same with the bytes in a sealed memory file, the message's only file descriptor: each key
// with the size of its bytes, which follow one another in the file in that order, and the handle.
inline constexpr const char* kSharedBytesCall = "tavrin-shared-bytes-call";
inline constexpr const char* kSharedBytesCallType = "(aya(st)h)";

// View to page, the reply to a call. Both carry (resolved, wide, ...): whether the promise
// resolves or rejects, and whether the text is UTF-16 code units or ASCII bytes ending in a NUL
// (page_text.h).
// The text itself, inline: "(bbay)".
inline constexpr const char* kAnswer = "tavrin-answer";
inline constexpr const char* kAnswerFormat = "(bb@ay)";
// The text in a sealed memory file, the reply's only file descriptor: "(bbht)", the handle and
// the number of units.
inline constexpr const char* kSharedAnswer = "tavrin-shared-answer";
inline constexpr const char* kSharedAnswerFormat = "(bbht)";

// View to page, the reply to a call with bytes whose command answered bytes (any other answer to
// it is one of the two above): the bytes inline, "(ay)"; or in a sealed memory file, "(ht)", the
// handle and the number of bytes.
inline constexpr const char* kBytesAnswer = "tavrin-bytes-answer";
inline constexpr const char* kBytesAnswerType = "(ay)";
inline constexpr const char* kSharedBytesAnswer = "tavrin-shared-bytes-answer";
inline constexpr const char* kSharedBytesAnswerType = "(ht)";

// Texts and bytes from this size on go in a memory file: copying them through WebKit's messages
// costs more than making the file.
inline constexpr std::size_t kShareFrom = std::size_t{256} * 1024;

}  // namespace journaling_app::transport::page_messages

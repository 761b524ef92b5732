#pragma once

#include <cstddef>

// The user messages between the main window's view and its web process extension
// (shell/web_extension/page_bridge.cpp), which carry the page's commands and their answers when
// the extension is there. Both sides include this header alone of the transport: the extension
// links nothing of the back end.
namespace journaling_app::transport::page_messages {

// Page to view: the text given to postMessage, as UTF-8 bytes ("ay").
inline constexpr const char* kCall = "tavrin-call";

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

// Answers from this size on go in a memory file: copying them through WebKit's messages costs more
// than making the file.
inline constexpr std::size_t kShareFrom = 256 * 1024;

}  // namespace journaling_app::transport::page_messages

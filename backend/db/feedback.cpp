/*
 * Keeps the feedback state as text in up to three rows of the settings table, one per name in
 * kKeys. Reading starts from empty values and fills in the rows that exist; writing stores the
 * given values in one Immediate transaction, so a failure stores none of them. Both match names to
 * values by index alone.
 */
#include "db/feedback.h"

#include <array>
#include <string_view>

#include "db/connection.h"
#include "db/json_text.h"
#include "db/rows.h"

namespace journaling_app::db {

namespace {

// Index 0 is the date, 1 and 2 the flags, an order the value arrays below have to share. The names
// are pasted into SQL between single quotes, so none may contain a quote.
constexpr std::array<std::string_view, 3> kKeys = {
    "feedback_first_use_date", "feedback_has_prompted", "feedback_has_responded"};

}  // namespace

void append_json_value(std::string& out, const FeedbackState& state) {
  JsonObject(out)
      .member("firstUseDate", state.firstUseDate)
      .member("hasPrompted", state.hasPrompted)
      .member("hasResponded", state.hasResponded);
}

Result<FeedbackState> get_feedback_state(const std::string& path) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  std::array<std::optional<std::string>, 3> values;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto stmt =
        conn->prepare("SELECT value FROM settings WHERE key = '" + std::string(kKeys[i]) + "'");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) continue;
    std::string value;
    if (auto r = read_column(*stmt, 0, value); !r) return std::unexpected(r.error());
    values[i] = std::move(value);
  }
  // An empty optional equals no string, so a flag without a row comes out false.
  return FeedbackState{values[0], values[1] == "true", values[2] == "true"};
}

Result<void> set_feedback_state(const std::string& path,
                                const std::optional<std::string>& first_use_date,
                                std::optional<bool> has_prompted,
                                std::optional<bool> has_responded) {
  auto conn = open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  // Keeps three cases apart: a flag not given stays empty and is skipped by the loop below, while
  // false is written out as the text "false".
  auto flag = [](std::optional<bool> value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return *value ? "true" : "false";
  };
  const std::array<std::optional<std::string>, 3> values = {first_use_date, flag(has_prompted),
                                                            flag(has_responded)};
  auto transaction = Transaction::begin(*conn, Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!values[i]) continue;
    auto stmt = prepare_bound(
        *conn,
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('" + std::string(kKeys[i]) + "', ?1)",
        *values[i]);
    if (!stmt) return std::unexpected(stmt.error());
    if (auto r = stmt->run(); !r) return std::unexpected(r.error());
  }
  return transaction->commit();
}

}  // namespace journaling_app::db

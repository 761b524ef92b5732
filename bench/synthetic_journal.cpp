#include "synthetic_journal.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/schema.h"
#include "util/json.h"
#include "util/time.h"

namespace journaling_app::bench {

namespace {

using std::string_view;

// Word pools by script; a sentence keeps to one script, a paragraph mixes them.
constexpr std::array<string_view, 40> kLatin = {
    "today",   "walked",   "river",  "coffee",   "quiet",    "morning", "friend", "wrote",
    "garden",  "light",    "rain",   "evening",  "finished", "project", "called", "mother",
    "reading", "chapter",  "slowly", "grateful", "kitchen",  "bread",   "window", "train",
    "meeting", "laughed",  "long",   "tired",    "happy",    "city",    "music",  "small",
    "weekend", "mountain", "plans",  "notes",    "careful",  "warm",    "sunset", "home"};
constexpr std::array<string_view, 24> kCyrillic = {
    "сегодня", "утро",      "прогулка", "друг", "книга", "работа", "вечер",   "дождь",
    "солнце",  "спасибо",   "дом",      "кофе", "город", "музыка", "письмо",  "тихо",
    "радость", "усталость", "сад",      "хлеб", "окно",  "поезд",  "встреча", "планы"};
constexpr std::array<string_view, 20> kGreek = {"σήμερα",  "πρωί",  "θάλασσα",  "φίλος", "βιβλίο",
                                                "δουλειά", "βράδυ", "βροχή",    "ήλιος", "σπίτι",
                                                "καφές",   "πόλη",  "μουσική",  "ήσυχα", "χαρά",
                                                "κήπος",   "ψωμί",  "παράθυρο", "τρένο", "σχέδια"};
// words() recognises this pool by its address and joins its words without spaces, so it must stay
// a single array that pick_pool returns directly.
constexpr std::array<string_view, 24> kCjk = {
    "今日", "朝",   "散歩", "友達", "本",     "仕事", "夜", "雨",   "太陽", "感謝", "家",   "珈琲",
    "街",   "音楽", "手紙", "静か", "嬉しい", "疲れ", "庭", "パン", "窓",   "電車", "会議", "計画"};
constexpr std::array<string_view, 16> kArabic = {
    "اليوم", "صباح", "صديق",  "كتاب",   "عمل",  "مساء", "مطر",   "شمس",
    "بيت",   "قهوة", "مدينة", "موسيقى", "هدوء", "فرح",  "حديقة", "خبز"};
// The index range 0 to 9 in words() is written out there, so a change of size here needs the same
// change there.
constexpr std::array<string_view, 10> kEmoji = {"🙂", "☕",       "🌧️", "🌞",      "📚",
                                                "🎵",    "🏔️", "✨",       "❤️", "🚆"};

// Draws text, ids and numbers from one seeded engine. Its methods share that state, so a result
// depends on the calls made before it.
class TextMaker {
 public:
  TextMaker(std::uint64_t seed, bool ascii) : rng_(seed), ascii_(ascii) {}

  // Both bounds are inclusive, and low must not exceed high.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  // Rolls 1 to 100, so chance(3) holds for 3 of the 100 values, chance(0) for none and chance(100)
  // for all.
  bool chance(int percent) { return between(1, 100) <= percent; }

  std::string words(int count) {
    // Picked once per call, which keeps the whole run of words in one script.
    const auto pool = pick_pool();
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0 && pool.data() != kCjk.data()) out += ' ';
      out += pool[static_cast<std::size_t>(between(0, static_cast<int>(pool.size()) - 1))];
      // In ASCII mode the test stops before chance() draws, so the same seed gives a different
      // sequence with and without that mode.
      if (!ascii_ && chance(3))
        out += std::string(" ") + std::string(kEmoji[static_cast<std::size_t>(between(0, 9))]);
    }
    return out;
  }

  // Markdown-ish paragraphs of mixed-script sentences, about `count` words in all.
  std::string journal(int count) {
    std::string out;
    // Heading, quotation and list words are extras that do not count towards `count`.
    if (chance(30)) out += "## " + words(between(2, 5)) + "\n\n";
    int written = 0;
    while (written < count) {
      const int sentence = between(6, 18);
      std::string text = words(sentence);
      if (chance(10)) text = "**" + text + "**";
      if (chance(5)) text += " \"" + words(3) + "\"";
      out += text + (chance(15) ? ".\n\n" : ". ");
      if (chance(4)) out += "- " + words(between(3, 7)) + "\n";
      // Whole sentences are added until the count is reached, so the last one may overshoot: with
      // count 150, written can stand at 149, gain 18 and end at 167.
      written += sentence;
    }
    return out;
  }

  std::vector<std::string> list(int low, int high) {
    std::vector<std::string> items;
    // The length is drawn once, at the start; a low of 0 can give an empty list.
    for (int n = between(low, high); n > 0; --n) items.push_back(words(between(3, 9)));
    return items;
  }

  // A version-4 UUID from the generator, so a seed always gives the same ids.
  std::string uuid() {
    // Drawn as unsigned because the standard does not allow character types for this distribution.
    std::uniform_int_distribution<unsigned> byte(0, 255);
    std::array<unsigned char, 16> b{};
    for (auto& x : b) x = static_cast<unsigned char>(byte(rng_));
    // The high half of byte 6 becomes the version: 0xab turns into 0x0b, then 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 become binary 10, the UUID variant: 0xff turns into 0x3f, then
    // 0xbf.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the terminator.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
  }

 private:
  std::span<const string_view> pick_pool() {
    const int roll = between(1, 100);
    // The limits are cumulative: 55% Latin, then 15% Cyrillic, 10% Greek, 12% CJK and the last 8%
    // Arabic. The roll is drawn even in ASCII mode, where its value is ignored.
    if (ascii_ || roll <= 55) return kLatin;
    if (roll <= 70) return kCyrillic;
    if (roll <= 80) return kGreek;
    if (roll <= 92) return kCjk;
    return kArabic;
  }

  // The standard fixes this engine's sequence but not how the distributions use it, so equal seeds
  // give equal journals only with the same standard library.
  std::mt19937_64 rng_;
  bool ascii_;
};

// A stamp on the given day: seconds into it, with a sub-second part now and then.
std::string stamp_on(std::chrono::sys_days day, int seconds, int millis) {
  return util::format_timestamp(std::chrono::time_point_cast<std::chrono::nanoseconds>(day) +
                                std::chrono::seconds(seconds) + std::chrono::milliseconds(millis));
}

// Binds the values to parameters 1, 2 and so on, so their order must match the column list of the
// INSERT. The reset at the end readies the statement for its next row; the first error is returned
// at once.
Result<void> run(db::Statement& stmt, std::initializer_list<std::optional<std::string>> values) {
  int index = 1;
  for (const auto& value : values)
    if (auto r = stmt.bind(index++, value); !r) return r;
  if (auto r = stmt.run(); !r) return r;
  return stmt.reset();
}

}  // namespace

// Zero padding makes four-digit years sort as text in date order: 7 March 2024 gives 2024-03-07.
std::string day_key(std::chrono::year_month_day day) {
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return out;
}

Result<JournalStats> write_synthetic_journal(const std::string& path, const JournalShape& shape) {
  std::error_code ec;
  // Refuses an existing file, so rows are never added to an earlier journal. Later errors return
  // without removing the file, so a retry needs a new path or a cleared one.
  if (std::filesystem::exists(path, ec)) return fail("already exists: " + path);
  if (auto r = db::init_database(path); !r) return std::unexpected(r.error());
  auto conn = db::open_connection(path);
  if (!conn) return std::unexpected(conn.error());
  // One transaction around all rows spares a commit per insert.
  auto transaction = db::Transaction::begin(*conn, db::Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());

  auto entry_stmt = conn->prepare(
      "INSERT INTO daily_entries (id, userId, date, gratitudes, memory, accomplishments, journal, "
      "createdAt, updatedAt, deletedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!entry_stmt) return std::unexpected(entry_stmt.error());
  auto todo_stmt = conn->prepare(
      "INSERT INTO todos (id, userId, date, title, completed, createdAt, updatedAt, deletedAt) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  if (!todo_stmt) return std::unexpected(todo_stmt.error());

  TextMaker make(shape.seed, shape.ascii);
  JournalStats stats;
  const std::string user(db::LOCAL_USER_ID);
  const std::chrono::sys_days last{shape.last_day};
  // Counts back from the last day: with days = 3, back runs 2, 1, 0 and the last pass lands on
  // last_day itself. With days = 0 no rows are written.
  for (int back = shape.days - 1; back >= 0; --back) {
    const std::chrono::sys_days day = last - std::chrono::days(back);
    const std::string date = day_key(std::chrono::year_month_day{day});
    const std::string created =
        stamp_on(day, make.between(6 * 3600, 22 * 3600), make.between(0, 999));
    // Creation falls no later than the second starting at 22:00, so an update in the second
    // starting at 23:00 always comes after it.
    const std::string updated =
        make.chance(60) ? created : stamp_on(day, 23 * 3600, make.between(0, 999));
    const bool deleted = make.chance(1);

    // Stays empty for about three entries in ten, so the column has both filled and missing
    // values.
    std::optional<std::string> memory;
    if (make.chance(70)) memory = make.words(make.between(10, 40));
    // A braced list is evaluated from left to right, which fixes the order of the draws; as plain
    // function arguments their order would be up to the compiler.
    if (auto r = run(*entry_stmt,
                     {make.uuid(), user, date, util::dump(util::Json(make.list(1, 3))), memory,
                      util::dump(util::Json(make.list(0, 3))), make.journal(make.between(150, 450)),
                      created, updated, deleted ? std::optional(updated) : std::nullopt});
        !r)
      return std::unexpected(r.error());
    // Deleted rows are included here and counted again in deleted_entries, so the live entries are
    // the difference.
    ++stats.entries;
    stats.deleted_entries += deleted ? 1 : 0;

    for (int n = make.between(0, 5); n > 0; --n) {
      // 86399 is the last second of a day, so the stamp stays on the entry's date.
      const std::string todo_created = stamp_on(day, make.between(0, 86399), make.between(0, 999));
      const bool todo_deleted = make.chance(5);
      if (auto r = run(*todo_stmt, {make.uuid(), user, date, make.words(make.between(2, 6)),
                                    make.chance(40) ? "1" : "0", todo_created, todo_created,
                                    todo_deleted ? std::optional(todo_created) : std::nullopt});
          !r)
        return std::unexpected(r.error());
      ++stats.todos;
      stats.deleted_todos += todo_deleted ? 1 : 0;
    }
  }
  // Must come before the checkpoint, which SQLite refuses while this connection has a write
  // transaction open.
  if (auto r = transaction->commit(); !r) return std::unexpected(r.error());
  // Leave one self-contained file: fold the write-ahead log back in.
  if (auto r = conn->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !r) return std::unexpected(r.error());
  // Lets go of the connection before the file is measured.
  conn = db::Connection();
  stats.bytes = std::filesystem::file_size(path, ec);
  return stats;
}

}  // namespace journaling_app::bench

#include <gtest/gtest.h>

#include "sync/day_merge.h"

namespace journaling_app::sync {
namespace {

using Text = std::optional<std::string>;

TEST(DayMerge, FreeTextKeepsEverySideOnce) {
  struct Case {
    Text newer, older, merged;
  } const cases[] = {
      {"same", "same", "same"},
      {"new", std::nullopt, "new"},
      {std::nullopt, "old", "old"},
      {" \n", "old", "old"},
      {"new", "", "new"},
      {std::nullopt, "", std::nullopt},
      {"I walked. Then I ate.", "I walked.", "I walked. Then I ate."},
      {"walked", "I walked far", "I walked far"},
      {"from here", "from there", "from here\n\n---\n\nfrom there"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merge_text(c.newer, c.older), c.merged)
        << c.newer.value_or("<null>") << " | " << c.older.value_or("<null>");
}

TEST(DayMerge, ListsAreUnitedNewerFirst) {
  struct Case {
    Text newer, older, merged;
  } const cases[] = {
      {R"(["a","b"])", R"(["b","c"])", R"(["a","b","c"])"},
      {R"(["a", "b"])", R"(["b"])", R"(["a", "b"])"},  // nothing new: newer text as written
      {R"([])", R"(["x"])", R"(["x"])"},
      {std::nullopt, R"(["x"])", R"(["x"])"},
      {R"(["x"])", std::nullopt, R"(["x"])"},
      {"not json", R"(["x"])", "not json"},
      {R"(["x"])", R"([1])", R"(["x"])"},
      {std::nullopt, "not json", "not json"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merge_list(c.newer, c.older), c.merged)
        << c.newer.value_or("<null>") << " | " << c.older.value_or("<null>");
}

}  // namespace
}  // namespace journaling_app::sync

#include <gtest/gtest.h>

#include "sync/day_merge.h"

namespace journaling_app::sync {
namespace {

using Text = std::optional<std::string>;

// Segments are split at the rule; an older segment equal to or inside a kept one is left out.
TEST(DayMerge, FreeTextKeepsEverySegmentOnce) {
  struct Case {
    Text newer, older, merged;
  } const cases[] = {
      {"same", "same", "same"},
      {"new", std::nullopt, "new"},
      {std::nullopt, "old", "old"},
      {" \n", "old", "old"},
      {"new", "", "new"},
      {"new", " \t", "new"},
      {std::nullopt, "", std::nullopt},
      {"", std::nullopt, ""},
      {"from here", "from there", "from here\n\n---\n\nfrom there"},
      // The older text inside the newer one: nothing to add.
      {"I walked. Then I ate.", "I walked.", "I walked. Then I ate."},
      // The newer one inside the older one: the older is still kept whole, after it.
      {"walked", "I walked far", "walked\n\n---\n\nI walked far"},
      // Segment by segment: a merged text merged again adds nothing, whichever side is newer.
      {"b\n\n---\n\na", "a", "b\n\n---\n\na"},
      {"a", "b\n\n---\n\na", "a\n\n---\n\nb"},
      {"c", "a\n\n---\n\nb", "c\n\n---\n\na\n\n---\n\nb"},
      {"x y\n\n---\n\nz", "y\n\n---\n\n  \n\n---\n\nw\n\n---\n\nw", "x y\n\n---\n\nz\n\n---\n\nw"},
      // The newer text is kept exactly as written, its own repeats included.
      {"a\n\n---\n\na", "a", "a\n\n---\n\na"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merge_text(c.newer, c.older), c.merged)
        << c.newer.value_or("<null>") << " | " << c.older.value_or("<null>");
}

TEST(DayMerge, ListsTakeTheNewerItemsThenTheOlderOnesMissing) {
  struct Case {
    Text newer, older;
    bool join_first;
    Text merged;
  } const cases[] = {
      {R"(["a","b"])", R"(["b","c"])", false, R"(["a","b","c"])"},
      {R"(["a", "b"])", R"(["b"])", false, R"(["a", "b"])"},  // nothing new: newer as written
      {R"([])", R"(["x"])", false, R"(["x"])"},
      {std::nullopt, R"(["x"])", false, R"(["x"])"},
      {R"(["x"])", std::nullopt, false, R"(["x"])"},
      {"not json", R"(["x"])", false, "not json"},
      {R"(["x"])", R"([1])", false, R"(["x"])"},
      {std::nullopt, "not json", false, "not json"},
      {std::nullopt, std::nullopt, false, std::nullopt},
      // Gratitudes: the editors show only the first item, so the two first items join.
      {R"(["sun"])", R"(["tea"])", true, R"(["sun\n\n---\n\ntea"])"},
      {R"(["sun","x"])", R"(["tea","y","x"])", true, R"(["sun\n\n---\n\ntea","x","y"])"},
      {R"(["sun and tea"])", R"(["tea"])", true, R"(["sun and tea"])"},
      {R"(["sun","tea"])", R"(["tea"])", true, R"(["sun","tea"])"},  // held already
      {R"([""])", R"(["tea"])", true, R"(["tea"])"},
      {R"([])", R"(["tea","x"])", true, R"(["tea","x"])"},
      {R"(["sun"])", R"([])", true, R"(["sun"])"},
      // Joined once, joined again: the same list.
      {R"(["tea\n\n---\n\nsun"])", R"(["sun"])", true, R"(["tea\n\n---\n\nsun"])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merge_list(c.newer, c.older, c.join_first), c.merged)
        << c.newer.value_or("<null>") << " | " << c.older.value_or("<null>");
}

TEST(DayMerge, DayJoinsOnlyTheFirstGratitude) {
  const DayContent newer{R"(["sun"])", "walk", R"(["ran"])", "late"};
  const DayContent older{R"(["tea"])", std::nullopt, R"(["read"])", "early"};
  EXPECT_EQ(merge_day(newer, older), (DayContent{R"(["sun\n\n---\n\ntea"])", "walk",
                                                 R"(["ran","read"])", "late\n\n---\n\nearly"}));
}

}  // namespace
}  // namespace journaling_app::sync

/*
 * Compares the back end's command table with the JSON list the front end calls from, so that a
 * change on one side alone fails the build's tests. Each side is reduced to the same small
 * Contract of name, argument text and answer word, after which plain string comparison is enough.
 * The comparison runs in both directions and then checks the order. Two further tests look at the
 * table by itself: names must be unique, and arguments of the wrong type must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "support/recording_resolver.h"
#include "util/json.h"

namespace journaling_app::app {
namespace {

using testing::CommandRunner;
using util::Json;

// A command as both sides write it down: its name, its argument keys in the order they are read
// (an optional one ends in ?, one sent as bytes beside the text in #) and how it answers.
struct Contract {
  std::string name;
  std::string args;
  std::string answer;
};

std::string answer_word(ipc::AnswerKind kind) {
  switch (kind) {
    case ipc::AnswerKind::Envelope:
      return "envelope";
    case ipc::AnswerKind::Raw:
      return "raw";
    case ipc::AnswerKind::Own:
      return "own";
  }
  // Reached only for a value outside the three kinds. The front end's list may not contain "?", so
  // such a row cannot compare equal.
  return "?";
}

// Both overloads of contract_of build their text here, so the two sides cannot differ in spelling.
// A key "data" that is optional and sent as bytes becomes "data?#", and a following one is joined
// with a comma and a space.
void add_arg(std::string& args, std::string_view key, bool optional, bool bytes) {
  if (!args.empty()) args += ", ";
  args += key;
  if (optional) args += '?';
  if (bytes) args += '#';
}

Contract contract_of(const ipc::CommandSpec& spec) {
  Contract c{std::string(spec.name), "", answer_word(spec.answer)};
  // An argument counts as bytes when its type uses the same check as ipc::args::Bytes.
  for (const auto& arg : spec.args)
    add_arg(c.args, arg.key, arg.optional, arg.type.check == ipc::args::Bytes.check);
  return c;
}

// One entry of the front end's list; what is not of the agreed shape is the error.
Result<Contract> contract_of(const Json& entry) {
  // The order matters: || stops at the first failure, so a member is read only once it is known to
  // be present.
  if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
    return fail("an entry without a string \"name\": " + util::dump(entry));
  Contract c{entry["name"].get<std::string>(), "", ""};
  // A missing "args" becomes null and is reported by the same line as one of the wrong type, so a
  // command without arguments must still write an empty array.
  const Json& args = entry.value("args", Json());
  if (!args.is_array()) return fail(c.name + ": \"args\" is not an array");
  for (const auto& arg : args) {
    if (!arg.is_object() || !arg.contains("key") || !arg["key"].is_string() ||
        !arg.contains("optional") || !arg["optional"].is_boolean() ||
        (arg.contains("bytes") && arg["bytes"] != true))
      return fail(c.name +
                  ": an argument that is not {key: string, optional: boolean, bytes?: true}");
    // "bytes" may be left out or be true; false was refused above. Its presence alone is therefore
    // enough here.
    add_arg(c.args, arg["key"].get<std::string>(), arg["optional"].get<bool>(),
            arg.contains("bytes"));
  }
  const Json& answer = entry.value("answer", Json());
  static const std::set<std::string> kAnswers = {"envelope", "raw", "own"};
  if (!answer.is_string() || !kAnswers.contains(answer.get<std::string>()))
    return fail(c.name + ": \"answer\" is not \"envelope\", \"raw\" or \"own\"");
  c.answer = answer.get<std::string>();
  return c;
}

// Stops at the first entry that does not have the agreed shape and puts the file's path before the
// message. The path comes from a macro set outside this code.
Result<std::vector<Contract>> front_end_contracts() {
  const std::string path = TAVRIN_FRONTEND_COMMAND_TABLE;
  std::ifstream in(path);
  if (!in) return fail(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  auto json = util::parse(text.str());
  if (!json) return fail(path + ": " + json.error().message);
  if (!json->is_array()) return fail(path + ": not a JSON array");
  std::vector<Contract> contracts;
  for (const auto& entry : *json) {
    auto c = contract_of(entry);
    if (!c) return fail(path + ": " + c.error().message);
    contracts.push_back(*c);
  }
  return contracts;
}

// The pointer leads into the given vector, so it is valid only while that vector lives unchanged.
const Contract* find(const std::vector<Contract>& contracts, std::string_view name) {
  auto it = std::find_if(contracts.begin(), contracts.end(),
                         [&](const Contract& c) { return c.name == name; });
  return it == contracts.end() ? nullptr : &*it;
}

std::vector<std::string> names(const std::vector<Contract>& contracts) {
  std::vector<std::string> out;
  for (const auto& c : contracts) out.push_back(c.name);
  return out;
}

// The front end calls commands by the list in frontend/src/lib/command-table.json: each of its
// commands must be this table's, with the same arguments and the same kind of answer.
TEST(CommandTable, IsTheOneTheFrontEndCalls) {
  auto front = front_end_contracts();
  ASSERT_TRUE(front) << front.error().message;
  std::vector<Contract> back;
  for (const auto& spec : command_table()) back.push_back(contract_of(spec));

  // Differences are reported without ending the test, so one run lists them all. This loop finds
  // commands the front end lacks or describes otherwise; the next finds those the back end lacks.
  for (const auto& b : back) {
    const Contract* f = find(*front, b.name);
    if (f == nullptr) {
      ADD_FAILURE() << b.name << ": in the back end's table, missing from the front end's";
      continue;
    }
    EXPECT_EQ(f->args, b.args) << b.name << ": the arguments differ (front end, back end)";
    EXPECT_EQ(f->answer, b.answer) << b.name << ": the answer differs (front end, back end)";
  }
  for (const auto& f : *front)
    if (find(back, f.name) == nullptr)
      ADD_FAILURE() << f.name << ": in the front end's table, not a command of the back end";
  // In one order, so that a change shows in both lists at the same place.
  const auto front_names = names(*front), back_names = names(back);
  // With both ends given, the search stops at the end of the shorter list. For a, b, c against a,
  // c, b it stops at position 1 and names b and c. If one list is just the start of the other,
  // nothing is added here, as the loops above have named the missing commands.
  const auto [f, b] =
      std::mismatch(front_names.begin(), front_names.end(), back_names.begin(), back_names.end());
  if (f != front_names.end() && b != back_names.end())
    ADD_FAILURE() << "the lists part at position " << (f - front_names.begin())
                  << ": the front end has " << *f << ", the back end " << *b;
}

TEST(CommandTable, NamesEachCommandOnce) {
  // insert reports false for a name already in the set, which is how a second row shows.
  std::set<std::string_view> names;
  for (const auto& spec : command_table())
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name << " has two rows";
}

TEST(CommandTable, RejectsWrongTypesWithTheModulesChecks) {
  // The paths are made up: the calls below should be refused at their arguments, before a command
  // would use them.
  CommandRunner runner(command_table(),
                       ManagedState{"/tmp/x.sqlite", AppState{"/tmp/x.sqlite", "/tmp"}});
  // The text "true" must not be taken for a boolean. The error has to name both the argument and
  // the command, so a caller can find the mistake.
  auto r = runner.call("set_autostart_enabled", {{"enabled", "true"}});
  EXPECT_FALSE(r->resolved());
  EXPECT_NE(r->text().find("enabled"), std::string::npos);
  EXPECT_NE(r->text().find("set_autostart_enabled"), std::string::npos);

  // The target is an object with a kind but no identifier, so the check has to look inside the
  // argument and name the missing member.
  r = runner.call("cloudkit_list_artifacts", {{"target", {{"kind", "cloudkit"}}}});
  EXPECT_FALSE(r->resolved());
  EXPECT_NE(r->text().find("identifier"), std::string::npos) << r->text();
}

}  // namespace
}  // namespace journaling_app::app

// The journal end to end: a day's entry and a todo saved through the page's command call are
// read back by a new instance of the program on the same data.

import assert from "node:assert/strict";
import { after, test } from "node:test";
import { appsOfThisFile } from "../support/app.js";

const { launch, restart, stop } = appsOfThisFile(after);

test("an entry and a todo saved through the page survive a restart", async () => {
  const first = await launch();
  const day = "2024-03-05";
  const saved = await first.invoke("entries_upsert", {
    date: day,
    gratitudes: ['a "quiet" morning', "друзья рядом"],
    memory: "walked by the river",
    accomplishments: [],
    journal: "# Tuesday\n\nWrote a little, 今日は静か.",
  });
  assert.equal(saved.success, true);
  const todo = await first.invoke("todos_create", {
    date: day,
    title: "Buy bread",
  });
  assert.equal(todo.success, true);
  const done = await first.invoke("todos_update", {
    id: todo.data.id,
    completed: true,
  });
  assert.equal(done.data.completed, 1);

  const second = await restart(first);
  const read = await second.invoke("entries_get_by_date", { date: day });
  assert.equal(read.success, true);
  assert.deepEqual(read.data.entry, saved.data);
  assert.deepEqual(read.data.progress, []);
  assert.deepEqual(read.data.todos, [done.data]);
  assert.equal(
    read.data.entry.gratitudes,
    '["a \\"quiet\\" morning","друзья рядом"]',
  );

  const month = await second.invoke("calendar_get_month_summary", {
    month: "2024-03",
  });
  assert.deepEqual(month.data, [
    {
      date: day,
      hasAccomplishment: false,
      hasEntry: true,
      hasGoalProgress: false,
      hasGratitude: true,
      hasMemory: true,
      hasTodos: true,
    },
  ]);
  await stop(second);
});

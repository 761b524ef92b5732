// What the benchmarks written for Node share: the summary table's rows (bench/table.h), medians,
// the journal benchmarks' arguments and the back end's own time for a command.

import { execFileSync } from "node:child_process";
import { appendFileSync } from "node:fs";
import path from "node:path";

/** A row of the summary table scripts/bench prints (see bench/table.h). */
export function tableRow(measure, value, limit, ratio, target, met) {
  const file = process.env.TAVRIN_BENCH_TABLE;
  if (!file) return;
  const verdict = met ? "met" : "MISSED";
  appendFileSync(
    file,
    `${[measure, value, limit, ratio.toFixed(2), target, verdict].join("\t")}\n`,
  );
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

/**
 * The arguments of a benchmark on a generated journal: `MAKE_JOURNAL [--days N]`. The other tools
 * it runs (command_time, bare_webview) are built beside make_journal.
 */
export function journalBenchArgs(script) {
  const [makeJournal, ...rest] = process.argv.slice(2);
  if (!makeJournal) {
    console.error(`usage: node bench/${script} MAKE_JOURNAL [--days N]`);
    process.exit(2);
  }
  const days = rest[0] === "--days" ? rest[1] : "3650";
  return { makeJournal, days, tools: path.dirname(makeJournal) };
}

/** The back end's own time in ms for one timed `command` on `journal` (bench/command_time). */
export function backEndMs(tools, journal, command) {
  const out = execFileSync(
    path.join(tools, "command_time"),
    [journal, command, "1"],
    { encoding: "utf8" },
  );
  return Number(out.trim());
}

/** Runs a benchmark's `main` and exits with the status it answers (1 when it throws). */
export function runBench(main) {
  main().then(
    (code) => process.exit(code),
    (error) => {
      console.error(error);
      process.exit(1);
    },
  );
}

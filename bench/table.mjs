// What the benchmarks written for Node share: the summary table's rows (bench/table.h) and medians.

import { appendFileSync } from "node:fs";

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

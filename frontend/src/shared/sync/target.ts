import type { CloudKitTargetOptions } from "@/lib/records";

/** Where sync artifacts live: a cloud container, or a folder. */
export interface SyncTarget {
  /** The transport kind: "cloudkit" or "filesystem". */
  kind: string;
  /** The container identifier, or the folder path; never empty. */
  identifier: string;
  options?: CloudKitTargetOptions;
}

/** A target, or a bare identifier that the transport makes a target of its own kind. */
export type SyncTargetInput = SyncTarget | string;

/** A target as a log line shows it: "kind:identifier", or the bare text. */
export function describeTarget(target: SyncTargetInput): string {
  return typeof target === "string"
    ? target
    : `${target.kind}:${target.identifier}`;
}

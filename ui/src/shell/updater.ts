// Updates: ask the feed for a newer version, then download, verify and install it.

import { invoke } from "./invoke";

/** A newer release that the update feed offers. */
export interface Update {
  available: true;
  version: string;
  currentVersion: string;
  notes: string;
  date: string;
}

/** Asks the update feed for a newer version; null when the running one is current. */
export async function check(): Promise<Update | null> {
  const update = await invoke<Update | null>("shell:updater.check");
  return update && typeof update === "object" ? update : null;
}

/**
 * Downloads the offered update, verifies its signature and puts it in place of
 * the program's file; the running program is unchanged until `relaunch()`.
 */
export async function downloadAndInstall(update: Update): Promise<void> {
  await invoke("shell:updater.download_and_install", { update: { version: update.version } });
}

// Process control: the restart after an update.

import { invoke } from "./invoke";

/** Starts the program again from its file on disk (after an update, the new one). */
export async function relaunch(): Promise<void> {
  await invoke("shell:process.restart");
}

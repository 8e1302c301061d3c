// Process control: restart and exit of the program.

import { invoke } from "./invoke";

/** Starts the program again from its file on disk (after an update, the new one). */
export async function relaunch(): Promise<void> {
  await invoke("shell:process.restart");
}

/** Ends the program with `code` (0 to 255). */
export async function exit(code = 0): Promise<void> {
  await invoke("shell:process.exit", { code });
}

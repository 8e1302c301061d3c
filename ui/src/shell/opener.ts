// Opening web and mail addresses in the system's default program.

import { invoke } from "./invoke";

/** Opens an http, https or mailto address outside the program; other addresses are refused. */
export async function openUrl(url: string): Promise<void> {
  await invoke("shell:opener.open_url", { url });
}

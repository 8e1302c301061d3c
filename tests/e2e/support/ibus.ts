// An ibus daemon of the test's own, with the Anthy engine for Japanese, on the test display and
// the run's D-Bus session; its configuration and cache stay in a folder of the test.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { expect } from "vitest";

import { poll, start, stop, stopPid } from "./processes.mjs";

/** A running ibus daemon: the address its clients connect to, and `end` to stop it and its helpers. */
export interface Ibus {
  address: string;
  end(): Promise<void>;
}

/**
 * Starts ibus with Anthy as the engine of every input context, answering once clients can use
 * it; with `xim` the daemon also serves XIM clients (XMODIFIERS=@im=ibus).
 */
export async function startIbus(folder: string, { xim }: { xim: boolean }): Promise<Ibus> {
  const env = {
    ...process.env,
    // ibus-anthy is a Python program that needs the system's Python with its GObject bindings.
    PATH: `/usr/bin:${process.env.PATH ?? ""}`,
    XDG_CONFIG_HOME: join(folder, "config"),
    XDG_CACHE_HOME: join(folder, "cache"),
    GSETTINGS_BACKEND: "memory",
  };
  mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  mkdirSync(env.XDG_CACHE_HOME, { recursive: true });
  const args = ["--panel=disable", "--emoji-extension=disable", "--config=disable", "--cache=none"];
  const daemon = start("ibus-daemon", xim ? [...args, "--xim"] : args, { env });
  const ibus = (...command: string[]) => {
    try {
      return execFileSync("ibus", command, {
        env,
        encoding: "utf8",
        stdio: ["ignore", "pipe", "ignore"],
      }).trim();
    } catch {
      return "";
    }
  };
  // An XIM server announces itself on the root window, where Xlib looks for it.
  const ximServers = () => {
    try {
      return execFileSync("xprop", ["-root", "XIM_SERVERS"], { env, encoding: "utf8" });
    } catch {
      return "";
    }
  };
  const helpers = () => {
    try {
      return execFileSync("pgrep", ["-P", String(daemon.child.pid)], { encoding: "utf8" })
        .split("\n")
        .filter((pid) => pid !== "")
        .map(Number);
    } catch {
      return [];
    }
  };
  const end = async () => {
    const started = helpers();
    await stop(daemon.child);
    for (const pid of started) await stopPid(pid);
  };

  let address = "";
  const ready = await poll(
    () => {
      address = ibus("address");
      return (
        address.startsWith("unix:") &&
        /^anthy\b/m.test(ibus("list-engine").replace(/^\s+/gm, "")) &&
        (!xim || ximServers().includes("@server=ibus"))
      );
    },
    30_000,
    200,
  );
  if (ready) ibus("engine", "anthy");
  if (!ready || ibus("engine") !== "anthy") {
    const log = daemon.output();
    await end();
    expect.fail(`ibus with Anthy did not start\n${log}`);
  }
  return { address, end };
}

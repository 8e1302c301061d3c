import { describe, expect, it } from "vitest";

import { relaunch } from "./process";
import { installFakeBridge } from "./testBridge";
import { check, downloadAndInstall, type Update } from "./updater";

const update: Update = {
  available: true,
  version: "0.2.0",
  currentVersion: "0.1.0",
  notes: "Faster start",
  date: "2026-12-01T10:00:00Z",
};

describe("updater", () => {
  it.each<[unknown, Update | null]>([
    [null, null],
    [undefined, null],
    [update, update],
  ])("a check answered %j gives %j", async (native, expected) => {
    installFakeBridge(() => native);
    await expect(check()).resolves.toEqual(expected);
  });

  it("a failed check rejects with the shell's text", async () => {
    installFakeBridge(() => {
      throw new Error("the update server answered 404 Not Found for http://127.0.0.1/latest.json");
    });
    await expect(check()).rejects.toBe(
      "the update server answered 404 Not Found for http://127.0.0.1/latest.json",
    );
  });

  it("installs by naming the checked version only, then restarts", async () => {
    const calls = installFakeBridge();
    await downloadAndInstall(update);
    await relaunch();
    expect(calls).toEqual([
      { cmd: "shell:updater.download_and_install", args: { update: { version: "0.2.0" } } },
      { cmd: "shell:process.restart", args: {} },
    ]);
  });
});

// The page calls the native host by name through the bridge, in the real window.

import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";

let app: Korvane | undefined;
let folder = "";
beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-bridge-"));
});
afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

describe("the command bridge", () => {
  it("writes and reads back a text with a byte-order mark, CR LF and non-ASCII characters unchanged", async () => {
    app = await launchKorvane();
    const text = "\uFEFFfirst line\r\nzweite Zeile: äöü\r\n日本語 😀\n\u0000after a NUL";
    const path = join(folder, "nested", "deeper", "sample.txt");
    expect(await app.invoke("write_file", { path, content: text })).toBeNull();
    expect(readFileSync(path)).toEqual(Buffer.from(text, "utf8"));
    expect(await app.invoke("read_file", { path })).toBe(text);
  });

  it("refuses a text holding a lone surrogate instead of saving it cut short", async () => {
    app = await launchKorvane();
    const path = join(folder, "broken.txt");
    const error = await app
      .invoke("write_file", { path, content: "before\uD800after" })
      .catch((e: unknown) => e);
    expect(error).toEqual(expect.stringContaining("`content`"));
    expect(existsSync(path)).toBe(false);
  });

  it("answers the system's not-found text for a missing file", async () => {
    app = await launchKorvane();
    await expect(app.invoke("read_file", { path: join(folder, "missing.txt") })).rejects.toBe(
      "No such file or directory (os error 2)",
    );
  });

  it.each([
    ["an unknown name", "open_everything", {}, "command open_everything not found"],
    ["a name in another letter case", "Read_File", { path: "/etc/hostname" }, "command Read_File not found"],
  ])("rejects %s with the shell's not-found text", async (_case, command, args, message) => {
    app = await launchKorvane();
    await expect(app.invoke(command, args)).rejects.toBe(message);
  });

  // An undefined value leaves the key out of the call altogether.
  it.each([
    ["a missing path", "path", { path: undefined }],
    ["a null path", "path", { path: null }],
    ["a missing content", "content", { content: undefined }],
    ["a null content", "content", { content: null }],
    ["a number as content", "content", { content: 7 }],
  ])("rejects %s, naming the command and the key, and writes nothing", async (_case, key, change) => {
    app = await launchKorvane();
    const path = join(folder, "never.txt");
    const error = await app.invoke("write_file", { path, content: "x", ...change }).catch((e: unknown) => e);
    expect(error).toEqual(expect.stringContaining("write_file"));
    expect(error).toEqual(expect.stringContaining(`\`${key}\``));
    expect(existsSync(path)).toBe(false);
  });

  it("keeps saved settings, normalised, across a restart of the program", async () => {
    const configDir = join(folder, "config");
    app = await launchKorvane({ configDir });
    const saved = {
      theme: "nord",
      fontSize: 100,
      fontFamily: "DejaVu Sans Mono",
      lineNumbers: false,
      wordWrap: true,
      language: "ja",
      uiRadius: 40,
      windowRadius: 40,
      uiOpacity: 80,
      lineHeight: 1.1,
      cursorBlink: false,
      recentFiles: ["/a", "", "/b", "/a"],
      tabSize: 0,
      showTabs: true,
      showLineEndings: true,
    };
    expect(await app.invoke("save_settings", { settings: saved })).toBeNull();
    await app.end();

    app = await launchKorvane({ configDir });
    expect(await app.invoke("get_settings")).toEqual({
      ...saved,
      fontSize: 72,
      uiRadius: 20,
      windowRadius: 24,
      recentFiles: ["/a", "/b"],
      tabSize: 1,
    });
  });
});

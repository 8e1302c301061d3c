// The page calls the native host by name through the bridge, in the real window.

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";
import { alive, poll } from "../support/processes.mjs";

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
  it.each([
    ["a short text", 1],
    ["a text of over a mebibyte", 20_000],
  ])(
    "writes and reads back %s with a byte-order mark, CR LF and non-ASCII characters unchanged",
    async (_case, times) => {
      app = await launchKorvane();
      const text = "\uFEFF" + "first line\r\nzweite Zeile: äöü\r\n日本語 😀\n\u0000after a NUL".repeat(times);
      const path = join(folder, "nested", "deeper", "sample.txt");
      expect(await app.invoke("write_file", { path, content: text })).toBeNull();
      expect(readFileSync(path)).toEqual(Buffer.from(text, "utf8"));
      expect(await app.invoke("read_file", { path })).toBe(text);
    },
  );

  it("answers one large text after another, as a restored draft and a rescue after a page crash are", async () => {
    app = await launchKorvane();
    const path = join(folder, "large.txt");
    const text = "a line of a large text, ü and 日本\n".repeat(60_000);
    writeFileSync(path, text);
    for (let round = 0; round < 3; round++) expect(await app.invoke("read_file", { path })).toBe(text);
    expect(alive(app.pid)).toBe(true);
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

  it("refuses a command name holding a lone surrogate instead of running the name before it", async () => {
    app = await launchKorvane();
    const path = join(folder, "secret.txt");
    writeFileSync(path, "not for this call");
    await expect(app.invoke("read_file\uD800", { path })).rejects.toBe(
      "a command name must not hold a lone surrogate",
    );
  });

  it("shows a NUL in an unknown name instead of cutting the error text short", async () => {
    app = await launchKorvane();
    await expect(app.invoke("read_file\u0000.backup", { path: "/etc/hostname" })).rejects.toBe(
      "command read_file\uFFFD.backup not found",
    );
  });

  it("answers a write beyond the file-size limit with its error text and keeps running", async () => {
    app = await launchKorvane();
    // A 1 MiB file-size limit on the program itself, as `ulimit -f 2048` sets it.
    // WebKit hands a large message over in shared memory that the limit also
    // cuts, so the text crosses in 0.8 MB (UTF-16) and makes 1.2 MB of UTF-8.
    execFileSync("prlimit", [`--pid=${app.pid}`, "--fsize=1048576"]);
    const path = join(folder, "big.txt");
    writeFileSync(path, "the old text");
    await expect(app.invoke("write_file", { path, content: "日".repeat(400_000) })).rejects.toBe(
      "File too large (os error 27)",
    );
    expect(alive(app.pid)).toBe(true);
    expect(readFileSync(path, "utf8")).toBe("the old text");
    await expect(app.invoke("read_file", { path })).resolves.toBe("the old text");
  });
});

describe("long commands", () => {
  it("leave the window answering while a 100 MB file is read, and the text arrives whole", async () => {
    app = await launchKorvane();
    const path = join(folder, "big.txt");
    const line = "0123456789abcdef".repeat(6) + "\n"; // 97 bytes
    writeFileSync(path, line.repeat(Math.ceil((100 * 1024 * 1024) / line.length)));
    const expectedLength = readFileSync(path).length;
    const order = await app.inPage(async (file: string) => {
      const bridge = (
        window as unknown as {
          webkit: { messageHandlers: { korvane: { postMessage(m: unknown): Promise<unknown> } } };
        }
      ).webkit.messageHandlers.korvane;
      const finished: string[] = [];
      const reading = bridge.postMessage({ cmd: "read_file", args: { path: file } }).then((text) => {
        finished.push(`read ${(text as string).length}`);
      });
      await bridge.postMessage({ cmd: "shell:window.is_maximized", args: {} });
      finished.push("window answered");
      await reading;
      return finished;
    }, path);
    expect(order).toEqual(["window answered", `read ${expectedLength}`]);
  });
});

describe("who may call the bridge", () => {
  // Each frame's own document tries to write a marker file through the bridge and
  // then tells the page it tried; a frame that never runs never tells.
  const frames: [string, (marker: string) => string][] = [
    ["a sandboxed srcdoc frame", (m) => `<iframe sandbox="allow-scripts" srcdoc='${caller(m)}'></iframe>`],
    ["a srcdoc frame", (m) => `<iframe srcdoc='${caller(m)}'></iframe>`],
    ["a frame showing the application's own page", () => `<iframe src="korvane://main/index.html"></iframe>`],
  ];

  function caller(marker: string) {
    return `<script>webkit.messageHandlers.korvane.postMessage({cmd:"write_file",args:{path:${JSON.stringify(marker)},content:"framed"}}).finally(()=>parent.postMessage("tried","*"))</script>`.replaceAll(
      "'",
      "&#39;",
    );
  }

  it.each(frames)("%s cannot call it", async (_kind, html) => {
    app = await launchKorvane();
    const marker = join(folder, "written-by-a-frame.txt");
    const tried = await app.inPage(
      (markup: string) =>
        new Promise<boolean>((resolve) => {
          window.addEventListener("message", (event) => resolve(event.data === "tried"));
          const holder = document.createElement("div");
          holder.innerHTML = markup;
          document.body.append(holder);
          // A frame that is refused never runs, so it never answers.
          setTimeout(() => resolve(false), 3000);
        }),
      html(marker),
    );
    expect(tried).toBe(false);
    expect(existsSync(marker)).toBe(false);
    // The page itself still may.
    await expect(app.invoke("read_file", { path: join(folder, "missing") })).rejects.toBe(
      "No such file or directory (os error 2)",
    );
  });

  it("refuses a page that is not the application's own", async () => {
    app = await launchKorvane();
    await app.browser.url("about:blank");
    expect(await poll(async () => (await app!.browser.getUrl()) === "about:blank", 10_000)).toBe(true);
    await expect(app.invoke("read_file", { path: "/etc/hostname" })).rejects.toBe(
      "the command bridge answers only the application's page",
    );
  });
});

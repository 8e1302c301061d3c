// Files named on the command line, as a terminal or a desktop names them: the first opens in the
// window; a relative name is taken from the folder the program was started in; a name that is
// not UTF-8 opens and saves back to the same name; a name where nothing is yet becomes an empty
// document that Ctrl+S creates; a name in a missing folder is told; every further file gets a
// window of its own; and the desktop entry's Exec line hands over the files a desktop passes.
// A file URI names its file. The options print and end without a window. Windows that no WebDriver session drives are found
// on the X display and read through the accessibility bus, as a screen reader reads them.

import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";

import { korvaneBinary, launchKorvane, x11, type Korvane } from "../support/korvane";
import { poll, start, stop, stopPid, type Started } from "../support/processes.mjs";
import {
  dialogLog,
  dialogWindows,
  dismissErrorBox,
  editorText,
  pressCtrl,
  typeInEditor,
  waitForEditor,
  waitForTitle,
} from "../support/workspace";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "../../..");

let app: Korvane | undefined;
let folder: string;
let accessibilityBus: Started | undefined;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-cli-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  await stop(accessibilityBus?.child);
  accessibilityBus = undefined;
  // Windows started for further files or by the desktop entry are no session's: every process
  // whose command line names this test's folder is ended by its id.
  for (const pid of processesNaming(folder)) await stopPid(pid);
  rmSync(folder, { recursive: true, force: true });
});

/** The ids of the processes whose command line holds `text`. */
function processesNaming(text: string): number[] {
  const found = spawnSync("pgrep", ["-f", "--", text], { encoding: "utf8" });
  return found.stdout
    .split("\n")
    .filter((line) => line !== "")
    .map(Number)
    .filter((pid) => pid !== process.pid);
}

/** The settings file's recent list, once the program has written it. */
async function recentFiles(korvane: Korvane): Promise<string[]> {
  const file = join(korvane.configDir, "com.korvane.app", "settings.json");
  expect(await poll(() => existsSync(file), 10_000), "the settings file was written").toBe(true);
  return (JSON.parse(readFileSync(file, "utf8")) as { recentFiles: string[] }).recentFiles;
}

/**
 * An accessibility bus of the test's own, answering its address (AT_SPI_BUS_ADDRESS for the
 * programs and for the reader). The session's shared one is left alone: a program that WebDriver
 * drove and then ended can leave it unanswering for the rest of the run.
 */
async function startAccessibilityBus(): Promise<string> {
  const address = `unix:path=${join(folder, "accessibility-bus")}`;
  // The registry the bus starts on demand finds the bus by the same variable.
  accessibilityBus = start(
    "dbus-daemon",
    [
      "--config-file=/usr/share/defaults/at-spi2/accessibility.conf",
      "--nofork",
      `--address=${address}`,
      "--print-address=1",
    ],
    { env: { ...process.env, DISPLAY: inject("display"), AT_SPI_BUS_ADDRESS: address } },
  );
  const listening = await poll(() => accessibilityBus!.output().startsWith("unix:"), 10_000);
  expect(listening, "the accessibility bus started").toBe(true);
  return address;
}

/** A running korvane as the accessibility bus shows it. */
interface AccessibleProgram {
  pid: number;
  texts: string[];
}

/**
 * The editable texts of every running korvane, read from the accessibility bus; nothing, with
 * the reason, while the bus is still starting (its first registrations can go unanswered).
 */
function accessibleTexts(bus: string): { programs: AccessibleProgram[]; failure?: string } {
  const read = spawnSync("/usr/bin/python3", [join(here, "../support/accessible_text.py")], {
    env: { ...process.env, DISPLAY: inject("display"), AT_SPI_BUS_ADDRESS: bus },
    encoding: "utf8",
  });
  if (read.status !== 0) return { programs: [], failure: read.stderr || String(read.signal) };
  return { programs: JSON.parse(read.stdout) as AccessibleProgram[] };
}

/** Waits for a korvane other than `except` whose editor holds `text`; answers its process id. */
async function programShowing(bus: string, text: string, except: number[] = []): Promise<number> {
  let pid = 0;
  let failure: string | undefined;
  const shown = await poll(
    () => {
      const read = accessibleTexts(bus);
      failure = read.failure;
      const program = read.programs.find(
        (candidate) =>
          !except.includes(candidate.pid) && candidate.texts.some((field) => field.startsWith(text)),
      );
      pid = program?.pid ?? 0;
      return pid !== 0;
    },
    30_000,
    250,
  );
  expect(shown, `a window showing ${JSON.stringify(text)} (${failure ?? "read"})`).toBe(true);
  return pid;
}

describe("a file named on the command line", () => {
  it("opens in the window with its text and name, at the top of the recent list", async () => {
    const file = join(folder, "notes.txt");
    writeFileSync(file, "first line\nsecond line");
    app = await launchKorvane({ args: [file] });
    await waitForTitle(app, "notes.txt — korvane");
    expect(await editorText(app)).toBe("first line\nsecond line");
    expect(await recentFiles(app)).toEqual([file]);
  });

  it("named relative to the folder the program starts in is opened from there", async () => {
    const project = join(folder, "project");
    mkdirSync(join(project, "docs"), { recursive: true });
    writeFileSync(join(project, "docs", "readme.md"), "# Read me");
    app = await launchKorvane({ args: ["docs/readme.md"], cwd: project });
    await waitForTitle(app, "readme.md — korvane");
    expect(await editorText(app)).toBe("# Read me");
    expect(await recentFiles(app)).toEqual([join(project, "docs", "readme.md")]);
  });

  it("whose name is not UTF-8 opens, and saves back to the very same name", async () => {
    const file = Buffer.concat([Buffer.from(`${folder}/caf`), Buffer.from([0xe9]), Buffer.from(".txt")]);
    writeFileSync(file, "latin-1 name");
    // WebDriver passes arguments as JSON text, which cannot hold such a name: a small script
    // in the program's place adds it, as a shell would.
    const program = join(folder, "korvane-with-latin1-name");
    writeFileSync(program, `#!/bin/sh\nexec "${korvaneBinary}" "${folder}/caf$(printf '\\351').txt" "$@"\n`, {
      mode: 0o755,
    });
    app = await launchKorvane({ binary: program });
    // The byte 0xE9 crosses to the page as U+EFE9 and shows as U+FFFD, as the desktop shows it.
    await waitForTitle(app, "caf\uFFFD.txt — korvane");
    expect(await app.browser.execute(() => document.querySelector(".statusbar p")?.textContent)).toBe(
      "caf\uFFFD.txt",
    );
    expect(await editorText(app)).toBe("latin-1 name");
    await waitForEditor(app);
    await typeInEditor(app, "!");
    await pressCtrl(app, "s");
    await waitForTitle(app, "caf\uFFFD.txt — korvane");
    expect(readFileSync(file, "utf8")).toBe("!latin-1 name");
  });

  it("as a file URI, the way file managers and gio open hand it, opens the file it names", async () => {
    mkdirSync(join(folder, "my notes"));
    const file = join(folder, "my notes", "café #1.txt");
    writeFileSync(file, "from a URI");
    app = await launchKorvane({ args: [pathToFileURL(file).href] });
    await waitForTitle(app, "café #1.txt — korvane");
    expect(await editorText(app)).toBe("from a URI");
    expect(await recentFiles(app)).toEqual([file]);
  });

  it("where nothing is yet is an empty document with that name, which Ctrl+S creates without a dialog", async () => {
    const file = join(folder, "new notes.md");
    app = await launchKorvane({ args: [file] });
    await waitForTitle(app, "new notes.md — korvane");
    await waitForEditor(app);
    expect(await editorText(app)).toBe("");
    expect(existsSync(file)).toBe(false);
    await typeInEditor(app, "Fresh text");
    await waitForTitle(app, "* new notes.md — korvane");
    await pressCtrl(app, "s");
    await waitForTitle(app, "new notes.md — korvane");
    expect(readFileSync(file, "utf8")).toBe("Fresh text");
    expect(dialogWindows(app)).toEqual([]);
    expect(await dialogLog(app)).toEqual([]);
  });

  it("in a folder that does not exist is told in a message box, and the window stays untitled", async () => {
    const file = join(folder, "missing", "plan.txt");
    app = await launchKorvane({ args: [file] });
    await dismissErrorBox(app, `The folder of ${file} does not exist.`);
    await waitForTitle(app, "Untitled — korvane");
    expect(await editorText(app)).toBe("");
    expect(existsSync(join(folder, "missing"))).toBe(false);
  });
});

describe("several files named on the command line", () => {
  it("open the first in this window and the second in a window of its own, in a process of its own", async () => {
    const first = join(folder, "first.txt");
    const second = join(folder, "second.txt");
    writeFileSync(first, "one");
    writeFileSync(second, "two");
    const bus = await startAccessibilityBus();
    app = await launchKorvane({ args: [first, second], env: { AT_SPI_BUS_ADDRESS: bus } });
    await waitForTitle(app, "first.txt — korvane");
    expect(await editorText(app)).toBe("one");

    let otherWindow = "";
    const shown = await poll(() => {
      try {
        otherWindow = x11("xdotool", ["search", "--onlyvisible", "--name", "^second\\.txt — korvane$"]);
      } catch {
        otherWindow = "";
      }
      return otherWindow !== "";
    }, 30_000);
    expect(shown, "a window titled after the second file").toBe(true);
    const otherPid = Number(x11("xdotool", ["getwindowpid", otherWindow.split("\n")[0]!]));
    expect(otherPid).not.toBe(app.pid);
    expect(await programShowing(bus, "two", [app.pid])).toBe(otherPid);
  });
});

describe("the desktop entry", () => {
  it("hands the files a desktop passes through its Exec line, each shown in a window", async () => {
    const entry = readFileSync(join(root, "packaging/com.korvane.app.desktop"), "utf8");
    expect(entry).toMatch(/^Exec=korvane %F$/m);
    const dataHome = join(folder, "data");
    mkdirSync(join(dataHome, "applications"), { recursive: true });
    const desktopFile = join(dataHome, "applications", "com.korvane.app.desktop");
    writeFileSync(desktopFile, entry.replace(/^Exec=korvane /m, `Exec=${korvaneBinary} `));
    const first = join(folder, "desktop notes.txt");
    const second = join(folder, "more.md");
    writeFileSync(first, "opened from the desktop");
    writeFileSync(second, "and a second one");

    const bus = await startAccessibilityBus();
    // The programs gio starts keep its output streams: with no pipe to hold, gio's own end is awaited.
    const launch = spawnSync("gio", ["launch", desktopFile, first, second], {
      stdio: "ignore",
      env: {
        ...process.env,
        DISPLAY: inject("display"),
        AT_SPI_BUS_ADDRESS: bus,
        XDG_DATA_HOME: dataHome,
        XDG_CONFIG_HOME: join(folder, "config"),
        LANG: "C.UTF-8",
        LC_ALL: "C.UTF-8",
        // Under automation the update check goes to this closed port, never to the network; no
        // WebDriver session is started, so the windows are the program's as a desktop starts it.
        KORVANE_AUTOMATION: "1",
        KORVANE_TEST_UPDATE_FEED: "http://127.0.0.1:9/latest.json",
      },
    });
    expect(launch.status).toBe(0);
    const firstPid = await programShowing(bus, "opened from the desktop");
    const secondPid = await programShowing(bus, "and a second one");
    expect(secondPid).not.toBe(firstPid);
    expect(
      x11("xdotool", ["search", "--onlyvisible", "--pid", String(firstPid), "--name", "desktop notes"]),
    ).not.toBe("");
  });
});

describe("the options", () => {
  const version = /^project\(korvane VERSION (\S+) /m.exec(
    readFileSync(join(root, "CMakeLists.txt"), "utf8"),
  )![1]!;

  it.each<[string, string[], number, RegExp, RegExp]>([
    ["--help", ["--help"], 0, /^Usage:\n {2}korvane \[OPTION…\] \[FILE…\]\n[^]*--version/, /^$/],
    ["-h with a file", ["-h", "notes.txt"], 0, /^Usage:\n/, /^$/],
    ["--version", ["--version"], 0, new RegExp(`^korvane ${version.replaceAll(".", "\\.")}\n$`), /^$/],
    [
      "an unknown option",
      ["--no-such-option", "notes.txt"],
      2,
      /^$/,
      /^korvane: Unknown option --no-such-option\n\nUsage:\n {2}korvane \[OPTION…\] \[FILE…\]\n/,
    ],
  ])(
    "%s prints on its stream and ends with its status, without a window",
    (_, args, status, output, errors) => {
      // Without a display a window could not even be tried: the status is the options' own.
      const { DISPLAY: _display, ...withoutDisplay } = process.env;
      const run = spawnSync(korvaneBinary, args, { cwd: folder, encoding: "utf8", env: withoutDisplay });
      expect(run.stdout).toMatch(output);
      expect(run.stderr).toMatch(errors);
      expect(run.status).toBe(status);
    },
  );
});

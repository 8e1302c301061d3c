// korvane side by side with other editors (mousepad, kate), measured round by round on one private
// virtual display with a window manager, each start in fresh home and configuration folders. The
// window is watched and driven through X for every program alike (bench/x_probe.c): XTEST keys,
// MapNotify, XDamage and the window title. Prints figures, never fails on a timing, and measures
// korvane alone (naming what is missing) when a peer is not installed: bench/install-peers.sh.
// Usage (after make build): node bench/peers.mjs [rounds] [keys]
import { execFileSync, spawn } from "node:child_process";
import { accessSync, constants, copyFileSync, mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { inVirtualDisplay, root, until } from "./realWindow.mjs";
import { makeDocument } from "./documents.mjs";
import { formatTable, machineLoad, machineName } from "./peerTable.mjs";
import { processTreeFootprintMb, processTreePssMb, stopMarkedProcesses } from "./processTree.mjs";

const rounds = Number(process.argv[2] ?? 3);
const keystrokes = Number(process.argv[3] ?? 40);
const korvaneBinary = process.env.KORVANE_BINARY ?? path.join(root, "build/korvane");
const settleMs = 2000;
const stepTimeoutMs = 90_000;

/** The peers and how each is started, with a file or without (kate: a new instance, never a running one). */
const peerEditors = [
  { name: "mousepad", package: "mousepad", args: (file) => (file ? [file] : []) },
  {
    name: "kate",
    package: "kate",
    args: (file) => ["-n", ...(file ? [file] : [])],
    // Chosen in its open dialog, a file this large is opened only after a question of its own.
    dialogRefusal: "kate asks whether to open a large file chosen in its dialog (Continue / Stop)",
  },
];

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "korvane-peers-"));
  const loadBefore = machineLoad();
  try {
    const probe = buildProbe(work);
    const installed = peerEditors.filter((peer) => commandExists(peer.name));
    const missing = peerEditors.filter((peer) => !installed.includes(peer));
    const programs = [
      korvaneProgram(),
      bareWebViewProgram(buildBareWebView(work)),
      ...installed.map(peerProgram),
    ];
    const documents = {
      "100 KB": makeDocument(work, "doc-100kb.txt", 100 * 1024),
      "10 MB": makeDocument(work, "doc-10mb.txt", 10 * 1024 * 1024),
      "50 MB": makeDocument(work, "doc-50mb.txt", 50 * 1024 * 1024),
      "50 MB Shift_JIS": makeDocument(work, "doc-50mb-sjis.txt", 50 * 1024 * 1024, "CP932"),
    };
    const context = { work, probe, documents };

    // One unrecorded start each, so every program begins with warm caches.
    for (const program of programs)
      await attempt(`${program.name}: warm-up start`, () => program.start(context));

    const figures = new Map(programs.map((program) => [program.name, new Figures()]));
    for (let round = 0; round < rounds; round++) {
      for (const program of programs) {
        const record = figures.get(program.name);
        await measureRound(program, context, record);
      }
      process.stderr.write(`round ${round + 1} of ${rounds} done\n`);
    }

    console.log(`korvane side by side with peer editors, ${new Date().toISOString()}`);
    console.log(`  machine: ${machineName()} (nproc)`);
    console.log(`  load average before: ${loadBefore}; after: ${machineLoad()}`);
    console.log(
      `  ${rounds} rounds, interleaved; ${keystrokes} keys per key → screen run; display ${process.env.DISPLAY}`,
    );
    console.log(`  programs: ${programs.map((program) => `${program.name} ${program.version}`).join(", ")}`);
    if (missing.length) {
      console.log(
        `  not installed, not measured: ${missing.map((peer) => peer.name).join(", ")} (bench/install-peers.sh)`,
      );
    }
    console.log(formatTable(rows, programs, figures));
    for (const line of methodNotes) console.log(line);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/** The rows of the table: a name, its unit, and how its figure is summarised. */
const rows = [
  { key: "shown", label: "start → window shown (MapNotify)", unit: "ms" },
  { key: "drawn", label: "start → first drawing (XDamage)", unit: "ms" },
  { key: "painted", label: "start → painted [1]", unit: "ms" },
  { key: "footprint", label: "idle footprint, process tree [2]", unit: "MB" },
  { key: "pss", label: "idle PSS, process tree [2]", unit: "MB" },
  { key: "open10", label: "open 10 MB → key answered [3]", unit: "ms" },
  { key: "open50", label: "open 50 MB → key answered [3]", unit: "ms" },
  { key: "open50sjis", label: "open 50 MB Shift_JIS → key answered [3]", unit: "ms" },
  { key: "dialog50", label: "open 50 MB, Return in its dialog → key answered [6]", unit: "ms" },
  { key: "keyMedian", label: "key → screen, 10 MB, median [4]", unit: "ms", pooled: 0.5 },
  { key: "keyP90", label: "key → screen, 10 MB, p90 [4]", unit: "ms", pooled: 0.9 },
  { key: "save100k", label: "save 100 KB (Ctrl+S → on disk) [5]", unit: "ms" },
  { key: "save50", label: "save 50 MB (Ctrl+S → on disk) [5]", unit: "ms" },
];

const methodNotes = [
  "bare web view: bench/bare_web_view.c, one WebKit web view set up as korvane's showing one small text",
  "    field: the floor of any page in this engine here. It opens and saves no file; its key → screen rows",
  "    type into that small field.",
  "[1] korvane and the bare web view: the page painted (their KORVANE_TRACE_STARTUP mark, from the",
  "    kernel's process start); peers: the first XDamage on the window after its MapNotify.",
  `[2] over the program and its descendants (for korvane its web and network processes), ${settleMs / 1000} s after`,
  "    painted; started without a file. Footprint: the distinct resident pages of the whole tree, each counted",
  "    once (page frame numbers from /proc/<pid>/pagemap; — when this user may not read them); it does not",
  "    move with other programs running. PSS: the sum of Pss in /proc/<pid>/smaps_rollup, in which pages",
  "    shared with other running programs count in part, so other WebKit programs running lower korvane's.",
  "    Services the program has D-Bus start are not its descendants and not counted.",
  "[3] every program started with the file as its argument (as a file manager's Open With starts it); from",
  "    the start, keys 'x' every 15 ms once the window title names the file, until the title shows the change",
  "    ('*').",
  "[4] the same for every program: an XTEST key press of 'x' → the first XDamage on the window or a window",
  "    inside it; keys 80 ms apart, after 3 unrecorded keys; pooled over the rounds (min–max of the keys).",
  "[5] after one typed 'x' shows in the title: Ctrl+S by XTEST → inotify close_write or moved_to of the file",
  "    at its new size. Each program is started with the file as in [3].",
  `[6] every program started without a file; ${settleMs / 1000} s after its window was drawn, Ctrl+O, the file's full`,
  "    path typed into the program's own open dialog once it holds the keyboard, then from the Return: keys",
  "    'x' as in [3] until the title shows the change. The same moment for every program.",
];

/** One round of every figure for `program`; a figure that cannot be taken is noted with its reason. */
async function measureRound(program, context, record) {
  const start = await attempt(`${program.name}: start`, () => program.start(context));
  if (start.error) {
    for (const key of ["shown", "drawn", "painted", "footprint", "pss"]) record.fail(key, start.error);
  } else {
    for (const key of ["shown", "drawn", "painted", "pss"]) record.add(key, start.value[key]);
    const { footprint } = start.value;
    if (footprint === null) record.fail("footprint", "the page frame numbers are hidden from this user");
    else record.add("footprint", footprint);
  }
  for (const [key, label] of [
    ["open10", "10 MB"],
    ["open50", "50 MB"],
    ["open50sjis", "50 MB Shift_JIS"],
  ]) {
    const withLatency = label === "10 MB";
    const result = await attempt(`${program.name}: open ${label}`, () =>
      program.openAndType(context, context.documents[label], withLatency),
    );
    if (result.error) {
      record.fail(key, result.error);
      if (withLatency) record.fail("keyMedian", result.error).fail("keyP90", result.error);
      continue;
    }
    if (result.value.unanswered) record.fail(key, result.value.unanswered);
    else record.add(key, result.value.answered);
    if (withLatency) {
      record.addPooled("keyMedian", result.value.latencies);
      record.addPooled("keyP90", result.value.latencies);
    }
  }
  const fromDialog = await attempt(`${program.name}: open 50 MB from its dialog`, () =>
    program.openFromDialog(context, context.documents["50 MB"]),
  );
  if (fromDialog.error) record.fail("dialog50", fromDialog.error);
  else record.add("dialog50", fromDialog.value);
  for (const [key, label] of [
    ["save100k", "100 KB"],
    ["save50", "50 MB"],
  ]) {
    // Each save gets its own copy: the save changes the file.
    const copy = freshCopy(context, context.documents[label]);
    const result = await attempt(`${program.name}: save ${label}`, () => program.save(context, copy));
    if (result.error) record.fail(key, result.error);
    else record.add(key, result.value);
    rmSync(copy, { force: true });
  }
}

/** The figures of one program: samples per row, and the reason a row has none. */
class Figures {
  samples = new Map();
  failures = new Map();

  add(key, value) {
    if (value === undefined || Number.isNaN(value)) return this.fail(key, "not observed");
    this.#list(key).push(value);
    return this;
  }

  addPooled(key, values) {
    if (values.length === 0) return this.fail(key, "no key was drawn");
    this.#list(key).push(...values);
    return this;
  }

  fail(key, reason) {
    this.failures.set(key, reason);
    return this;
  }

  #list(key) {
    if (!this.samples.has(key)) this.samples.set(key, []);
    return this.samples.get(key);
  }
}

/**
 * Answers `{ value }` or `{ error }`: one program's failure must not end the comparison. The step's
 * name and outcome go to standard error, so a long run shows where it is.
 */
async function attempt(name, step) {
  process.stderr.write(`  ${name} … `);
  try {
    const value = await step();
    process.stderr.write("done\n");
    return { value };
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    process.stderr.write(`${reason}\n`);
    return { error: reason };
  }
}

/**
 * Starts `binary`, which marks its first paint as korvane does with KORVANE_TRACE_STARTUP=1, and
 * answers the start-up figures; with `then`, answers what `then(launched)` answers instead, once
 * the page was painted.
 */
async function startTraced(context, name, binary, then) {
  const run = freshRun(context.work, name);
  const launched = launch(context.probe, binary, [], { ...run.env, KORVANE_TRACE_STARTUP: "1" });
  try {
    const painted = await launched.waitFor(
      () => launched.stderrLines.find((line) => line.startsWith("korvane-startup first-paint")),
      "the page was never painted",
    );
    if (then) return await then(launched);
    const shown = await launched.waitFor(() => launched.field("window", 1), "no window was shown");
    const drawn = await launched.waitFor(() => launched.field("damage", 0), "the window was never drawn");
    const paintedMs = Number(painted.split(" ")[2]);
    await sleep(settleMs);
    const pss = processTreePssMb(launched.pid());
    const footprint = processTreeFootprintMb(launched.pid());
    return {
      shown: shown - launched.started(),
      drawn: drawn - launched.started(),
      painted: paintedMs,
      pss,
      footprint,
    };
  } finally {
    await launched.stop();
    stopMarkedProcesses(run.marker);
  }
}

function korvaneProgram() {
  return {
    name: "korvane",
    version: gitVersion(),
    start: (context) => startTraced(context, "korvane", korvaneBinary),
    // No update check to the network during a run.
    ...withFileGiven("korvane", korvaneBinary, (file) => (file ? [file] : []), {
      KORVANE_TEST_UPDATE_FEED: "http://127.0.0.1:9/latest.json",
    }),
  };
}

/** The bare web view: start-up, memory and key → screen in its one small text field. */
function bareWebViewProgram(binary) {
  return {
    name: "bare web view",
    version: `WebKitGTK ${packageVersion("libwebkit2gtk-4.1-0")}`,
    start: (context) => startTraced(context, "bare", binary),
    async openAndType(context, _file, withLatency) {
      if (!withLatency) throw new Error("a bare web view opens no file");
      const latencies = await startTraced(context, "bare", binary, async (launched) =>
        keyLatencies(context.probe, await launched.window()),
      );
      return { unanswered: "a bare web view opens no file", latencies };
    },
    async save() {
      throw new Error("a bare web view saves no file");
    },
    async openFromDialog() {
      throw new Error("a bare web view opens no file");
    },
  };
}

/**
 * Opening and saving a file the way a file manager's Open With does, the same for every program:
 * started by `command` with `args(file)`, in fresh folders.
 */
function withFileGiven(name, command, args, env = {}) {
  const started = async (context, file) => {
    const run = freshRun(context.work, name);
    const launched = launch(context.probe, command, args(file), { ...run.env, ...env });
    const stop = async () => {
      await launched.stop();
      stopMarkedProcesses(run.marker);
    };
    return { launched, stop };
  };
  return {
    started,
    async openAndType(context, file, withLatency) {
      const { launched, stop } = await started(context, file);
      try {
        const answered = await typeUntilChanged(context.probe, launched, path.basename(file));
        const latencies = withLatency ? await keyLatencies(context.probe, await launched.window()) : [];
        return { answered: answered - launched.started(), latencies };
      } finally {
        await stop();
      }
    },
    async openFromDialog(context, file) {
      const { launched, stop } = await started(context);
      try {
        await launched.waitFor(() => launched.field("damage", 0), "the window was never drawn");
        await sleep(settleMs);
        const choosing = runProbe(context.probe, ["choose", file]);
        const returned = await choosing.waitFor(
          () => choosing.field("sent", 0),
          "the open dialog never took the path",
        );
        const answered = await typeUntilChanged(context.probe, launched, path.basename(file));
        return answered - returned;
      } finally {
        await stop();
      }
    },
    async save(context, file) {
      const { launched, stop } = await started(context, file);
      try {
        execFileSync("xdotool", ["windowactivate", "--sync", await launched.window()]);
        return await changeAndSave(context.probe, launched, file);
      } finally {
        await stop();
      }
    },
  };
}

function peerProgram(peer) {
  const { started, openAndType, openFromDialog, save } = withFileGiven(peer.name, peer.name, peer.args);
  const refused = async () => {
    throw new Error(peer.dialogRefusal);
  };
  return {
    name: peer.name,
    version: packageVersion(peer.package),
    async start(context) {
      const { launched, stop } = await started(context);
      try {
        const shown = await launched.waitFor(() => launched.field("window", 1), "no window was shown");
        const drawn = await launched.waitFor(() => launched.field("damage", 0), "the window was never drawn");
        await sleep(settleMs);
        const pss = processTreePssMb(launched.pid());
        const footprint = processTreeFootprintMb(launched.pid());
        const base = launched.started();
        return { shown: shown - base, drawn: drawn - base, painted: drawn - base, pss, footprint };
      } finally {
        await stop();
      }
    },
    openAndType,
    openFromDialog: peer.dialogRefusal ? refused : openFromDialog,
    save,
  };
}

/**
 * Once the title names `fileName`, types 'x' every 15 ms until the title shows a change; answers
 * the time that title came (monotonic milliseconds).
 */
async function typeUntilChanged(probe, title, fileName) {
  await title.waitFor(
    () => title.titleSince(0, (text) => text.includes(fileName)),
    "the file was never shown",
  );
  const from = title.lines.length;
  const typing = pressKeys(probe, "x", 4000, 15);
  try {
    const changed = await title.waitFor(
      () => title.titleSince(from, (text) => text.includes(fileName) && text.includes("*")),
      "no typed key was answered",
    );
    return changed.at;
  } finally {
    typing.stop();
  }
}

/** One typed 'x' until the title shows it, then Ctrl+S until the file is on disk at its new size. */
async function changeAndSave(probe, title, file) {
  const name = path.basename(file);
  await title.waitFor(() => title.titleSince(0, (text) => text.includes(name)), "the file was never shown");
  const from = title.lines.length;
  await pressKeys(probe, "x", 1, 0).done();
  await title.waitFor(
    () => title.titleSince(from, (text) => text.includes(name) && text.includes("*")),
    "the typed key was never answered",
  );
  const size = statSync(file).size + 1;
  const saving = runProbe(probe, ["save", file, String(size)]);
  const saved = await saving.waitFor(
    () => saving.field("saved", 0) ?? saving.field("unsaved", -1),
    "no save",
  );
  saving.stop();
  if (saving.field("saved", 0) === undefined) throw new Error("the file never reached its new size");
  return saved;
}

async function keyLatencies(probe, windowId) {
  execFileSync("xdotool", ["windowactivate", "--sync", windowId]);
  const warmUp = 3;
  const measuring = runProbe(probe, ["latency", windowId, "x", String(keystrokes + warmUp), "80"]);
  await measuring.waitFor(
    () =>
      measuring.lines.filter((line) => /^(sample|lost)/.test(line)).length >= keystrokes + warmUp ||
      undefined,
    "the key run did not end",
  );
  measuring.stop();
  return measuring.lines
    .filter((line) => /^(sample|lost)/.test(line))
    .slice(warmUp)
    .filter((line) => line.startsWith("sample"))
    .map((line) => Number(line.split(" ")[1]));
}

/** Folders of its own for one start, and the environment that points the program at them. */
function freshRun(work, name) {
  const folder = mkdtempSync(path.join(work, `${name}-`));
  const marker = path.basename(folder);
  const env = {
    ...process.env,
    HOME: folder,
    XDG_CONFIG_HOME: path.join(folder, "config"),
    XDG_DATA_HOME: path.join(folder, "data"),
    XDG_STATE_HOME: path.join(folder, "state"),
    // Caches are kept per program across its starts, as on a desktop in use.
    XDG_CACHE_HOME: path.join(work, `cache-${name}`),
    LANG: "C.UTF-8",
    LC_ALL: "C.UTF-8",
    // No accessibility bus: it would be started for the first program and outlive the run.
    NO_AT_BRIDGE: "1",
    KORVANE_BENCH_MARK: marker,
  };
  for (const dir of ["config", "data", "state"]) mkdirSync(path.join(folder, dir), { recursive: true });
  return { env, marker };
}

function freshCopy(context, file) {
  const copy = path.join(context.work, `save-${Date.now()}-${path.basename(file)}`);
  copyFileSync(file, copy);
  return copy;
}

/** `x_probe launch`: the program started under observation. */
function launch(probe, command, args, env) {
  const launched = runProbe(probe, ["launch", command, ...args], env);
  const endProbe = launched.stop;
  return Object.assign(launched, {
    started: () => launched.field("start", 0),
    pid: () => launched.field("pid", 0),
    window: () =>
      launched.waitFor(
        () => launched.lines.find((line) => line.startsWith("window "))?.split(" ")[1],
        "no window",
      ),
    async stop() {
      const pid = launched.field("pid", 0);
      if (pid) signal(pid, "SIGTERM");
      const ended = await until(() => launched.exited, 10_000, "").then(
        () => true,
        () => false,
      );
      if (!ended && pid) signal(pid, "SIGKILL");
      endProbe();
    },
  });
}

/** `x_probe keys`: KEY pressed COUNT times GAP_MS apart. */
function pressKeys(probe, key, count, gapMs) {
  const keys = runProbe(probe, ["keys", key, String(count), String(gapMs)]);
  return Object.assign(keys, {
    sentAt: () => keys.waitFor(() => keys.field("sent", 0), "no key was sent"),
    done: () => until(() => keys.exited, stepTimeoutMs, "the keys were not sent"),
  });
}

/** Runs the probe and keeps its output lines for the queries below. */
function runProbe(probe, args, env = process.env) {
  const child = spawn(probe, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const state = {
    lines: [],
    stderrLines: [],
    exited: false,
    /** The `index`th number after the first line that starts with `word`. */
    field(word, index) {
      const line = state.lines.find((entry) => entry.split(" ")[0] === word);
      if (!line) return undefined;
      if (index < 0) return Number.NaN;
      return Number(line.split(" ")[index + 1]);
    },
    /** The first title line from line `from` on whose text passes `accept`: `{ at, text }`. */
    titleSince(from, accept) {
      for (const line of state.lines.slice(from)) {
        const [word, at, ...text] = line.split(" ");
        if (word === "title" && accept(text.join(" "))) return { at: Number(at), text: text.join(" ") };
      }
      return undefined;
    },
    /** Waits until `query` answers something other than undefined, and answers it. */
    async waitFor(query, failure) {
      let answer;
      await until(
        () => {
          answer = query();
          return answer !== undefined || state.exited;
        },
        stepTimeoutMs,
        failure,
      );
      if (answer === undefined) answer = query();
      if (answer === undefined) throw new Error(`${failure} (the program ended)`);
      return answer;
    },
    stop() {
      if (!state.exited) child.kill();
    },
  };
  createInterface({ input: child.stdout }).on("line", (line) => state.lines.push(line));
  createInterface({ input: child.stderr }).on("line", (line) => state.stderrLines.push(line));
  child.on("exit", () => (state.exited = true));
  return state;
}

function buildProbe(work) {
  const probe = path.join(work, "x_probe");
  execFileSync("sh", [
    "-c",
    `cc -O2 -Wall -Werror -o '${probe}' '${path.join(root, "bench/x_probe.c")}' $(pkg-config --cflags --libs x11 xtst xdamage)`,
  ]);
  return probe;
}

function buildBareWebView(work) {
  const binary = path.join(work, "bare_web_view");
  execFileSync("sh", [
    "-c",
    `cc -O2 -Wall -Wextra -Werror -o '${binary}' '${path.join(root, "bench/bare_web_view.c")}' $(pkg-config --cflags --libs webkit2gtk-4.1)`,
  ]);
  return binary;
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function commandExists(command) {
  return process.env.PATH.split(":").some((dir) => {
    try {
      accessSync(path.join(dir, command), constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
}

function packageVersion(name) {
  try {
    return execFileSync("dpkg-query", ["-W", "-f=${Version}", name], { encoding: "utf8" });
  } catch {
    return "(version unknown)";
  }
}

function gitVersion() {
  try {
    return execFileSync("git", ["-C", root, "describe", "--always", "--dirty"], { encoding: "utf8" }).trim();
  } catch {
    return "(version unknown)";
  }
}

await inVirtualDisplay(import.meta.url, main);

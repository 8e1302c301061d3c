// Typing on a 10 MB document in the editor view's full configuration, inside jsdom.
// Prints medians of the per-keystroke work: the transaction with the workspace's listeners (an
// edit report without the text, and the cursor), with an onchange listener (which receives the
// whole text), and the whole-text string on its own. bench/workspace.mjs measures the real window.
// jsdom lays nothing out, so paint is not included; the figures are the script-side share.
// Run from the repository root: node bench/editor-typing.mjs [megabytes] [keystrokes]
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import path from "node:path";

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../ui");
const megabytes = Number(process.argv[2] ?? 10);
const keystrokes = Number(process.argv[3] ?? 100);

const { JSDOM } = await import(path.join(ui, "node_modules/jsdom/lib/api.js"));
const dom = new JSDOM("<!doctype html><html><body></body></html>", { pretendToBeVisual: true });
for (const name of [
  "window",
  "document",
  "navigator",
  "Node",
  "HTMLElement",
  "MutationObserver",
  "requestAnimationFrame",
  "getComputedStyle",
  "KeyboardEvent",
  "DOMRect",
]) {
  globalThis[name] ??= dom.window[name];
}
const empty = () => new dom.window.DOMRect(0, 0, 0, 0);
dom.window.Range.prototype.getBoundingClientRect = empty;
dom.window.Range.prototype.getClientRects = () => [];

const { createServer } = await import(path.join(ui, "node_modules/vite/dist/node/index.js"));
const server = await createServer({
  root: ui,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true },
});
const { createEditorState, defaultEditorSettings } = await server.ssrLoadModule("/src/editor/editorSetup.ts");
// The same module instance the configuration was built against: facets are per instance.
const { EditorView } = await import(path.join(ui, "node_modules/@codemirror/view/dist/index.js"));

function makeDocument(bytes) {
  const line = "\tconst value = compute(alpha, beta) + offset; // a comment here\n";
  return line.repeat(Math.ceil(bytes / line.length));
}

function median(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function typeInto(view, count) {
  const samples = [];
  let at = Math.floor(view.state.doc.length / 2);
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    view.dispatch({
      changes: { from: at, insert: "x" },
      selection: { anchor: at + 1 },
      userEvent: "input.type",
    });
    samples.push(performance.now() - start);
    at++;
  }
  return samples;
}

let calls = 0;
let edits = 0;
let kept = "";
const text = makeDocument(megabytes * 1024 * 1024);
console.log(
  `document: ${(text.length / 1048576).toFixed(1)} MB, ${text.split("\n").length} lines, ${keystrokes} keystrokes`,
);

for (const [label, settings, callbacks] of [
  ["no listeners", {}, {}],
  ["cursor listener only", {}, { oncursorchange: () => calls++ }],
  // What the workspace listens to: an edit without its text, and the cursor.
  ["onedit + cursor (the workspace)", {}, { onedit: () => void (edits += 1), oncursorchange: () => calls++ }],
  // The workspace stores the text; a string it only keeps may stay a lazy rope in V8.
  ["onchange (text kept) + cursor", {}, { onchange: (t) => void (kept = t), oncursorchange: () => calls++ }],
  // Reading a character flattens the string, as any use of its contents would.
  [
    "onchange (text read) + cursor",
    {},
    { onchange: (t) => t.charCodeAt(t.length >> 1), oncursorchange: () => calls++ },
  ],
  [
    "onchange (read), tabs + line ends",
    { showTabs: true, showLineEndings: true },
    {
      onchange: (t) => {
        calls++;
        return t.charCodeAt(t.length >> 1);
      },
    },
  ],
]) {
  const parent = document.body.appendChild(document.createElement("div"));
  const view = new EditorView({
    state: createEditorState(text, { ...defaultEditorSettings, ...settings }, callbacks),
    parent,
  });
  typeInto(view, 20);
  calls = 0;
  edits = 0;
  const samples = typeInto(view, keystrokes);
  if ((callbacks.onchange || callbacks.oncursorchange) && calls !== keystrokes)
    throw new Error(`${label}: ${calls} reports`);
  if (callbacks.onedit && edits !== keystrokes) throw new Error(`${label}: ${edits} edit reports`);
  console.log(
    `${label.padEnd(36)} median ${median(samples).toFixed(3)} ms, max ${Math.max(...samples).toFixed(3)} ms`,
  );
  view.destroy();
  parent.remove();
}

{
  const view = new EditorView({ state: createEditorState(text, defaultEditorSettings, {}) });
  const samples = [];
  for (let i = 0; i < 50; i++) {
    view.dispatch({ changes: { from: i, insert: "y" } });
    const start = performance.now();
    // Touch one character in the middle so a lazily joined string is really flattened.
    const whole = view.state.doc.toString();
    whole.charCodeAt(whole.length >> 1);
    samples.push(performance.now() - start);
  }
  console.log(
    `${"whole text (doc.toString) alone".padEnd(36)} median ${median(samples).toFixed(3)} ms, max ${Math.max(...samples).toFixed(3)} ms`,
  );
  view.destroy();
}

await server.close();
console.log(`(last kept text: ${kept.length} characters)`);

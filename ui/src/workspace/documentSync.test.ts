import { ChangeSet, Text, type ChangeSpec } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";

import type { DocumentState } from "../shell/commands";
import { installFakeBridge, settle, type BridgeCall } from "../shell/testBridge";
import { insertedLength } from "./changeSteps";
import { changePieceLength, DocumentSync } from "./documentSync";
import { HostDocumentStandIn } from "./hostDocumentStandIn";

/** The page's document as the editor and the workspace hold it, with the sync between it and the host. */
class Page {
  text = Text.empty;
  state: DocumentState = { path: null, encoding: "UTF-8", lineEnding: "LF", dirty: false };
  readonly sync = new DocumentSync(
    () => this.text.toString(),
    () => this.state,
  );

  /** An edit in the editor, leaving the selection head at `cursor`: the text changes and the update's changes are reported. */
  edit(spec: ChangeSpec, cursor = 0): void {
    const changes = ChangeSet.of(spec, this.text.length);
    this.text = changes.apply(this.text);
    this.state = { ...this.state, dirty: true };
    this.sync.changed(changes, cursor);
  }
}

let host: HostDocumentStandIn;
let calls: BridgeCall[];
/** What the host wrote, by save. */
let written: string[];
let page: Page;

beforeEach(() => {
  host = new HostDocumentStandIn();
  written = [];
  calls = installFakeBridge((call) => {
    if (call.cmd !== "save_document") return host.answer(call);
    const text = host.textOf(call.args.version);
    if (text === null) return { resend: true };
    written.push(text);
    host.saved(call.args.version, call.args);
    return null;
  });
  page = new Page();
});

const named = (command: string) => calls.filter((call) => call.cmd === command);

describe("the host's copy of the document", () => {
  it("follows each update at once with its own changes, in a chain of versions, never the whole text", async () => {
    page.edit({ from: 0, insert: "日本語のテキスト" }, 8);
    page.edit({ from: 3, insert: "😀\n" }, 6);
    page.edit(
      [
        { from: 0, to: 1, insert: "x" },
        { from: 9, insert: "。" },
      ],
      1,
    );
    // The calls are sent before any answer comes back.
    expect(named("change_document").map((call) => call.args)).toEqual([
      { base: 0, version: 1, changes: [[0, "日本語のテキスト"]], cursor: 8 },
      { base: 1, version: 2, changes: [3, [0, "😀", ""], 5], cursor: 6 },
      { base: 2, version: 3, changes: [[1, "x"], 8, [0, "。"], 2], cursor: 1 },
    ]);
    await settle();
    expect(host.text.toString()).toBe(page.text.toString());
    expect([host.version, host.dirty]).toEqual([3, true]);
    expect(named("replace_document")).toEqual([]);
  });

  it("takes a lost batch as parted copies: the whole text goes once, then batches go on from it", async () => {
    page.edit({ from: 0, insert: "one" });
    await settle();
    host.losing = 1;
    page.edit({ from: 3, insert: " two" });
    page.edit({ from: 7, insert: " three" });
    page.edit({ from: 0, to: 3, insert: "1" });
    await settle();
    expect(named("replace_document").map((call) => call.args)).toEqual([
      { version: 5, text: "1 two three", path: null, encoding: "UTF-8", lineEnding: "LF", dirty: true },
    ]);
    page.edit({ from: 11, insert: "!" });
    await settle();
    expect(named("replace_document")).toHaveLength(1);
    expect([host.text.toString(), host.version]).toEqual(["1 two three!", 6]);
  });

  it("adopts a file the host read without the text crossing again, and sends it when the host let it go", async () => {
    const opened = host.hold("a\r\nb").document;
    page.text = Text.of(["a", "b"]);
    page.state = { path: "/d/a.txt", encoding: "Shift_JIS", lineEnding: "CRLF", dirty: false };
    page.sync.adopt(opened);
    await settle();
    expect(named("adopt_document").map((call) => call.args)).toEqual([
      { document: opened, version: 1, path: "/d/a.txt", encoding: "Shift_JIS", lineEnding: "CRLF" },
    ]);
    expect([host.text.toString(), host.path, host.dirty]).toEqual(["a\nb", "/d/a.txt", false]);

    // Refused, the adopt is followed by the whole text at once, not only at the next edit.
    host.hold("another file read meanwhile");
    page.sync.adopt(opened);
    await settle();
    expect(named("replace_document").map((call) => call.args.text)).toEqual(["a\nb"]);
    expect([host.text.toString(), host.path, host.dirty]).toEqual(["a\nb", "/d/a.txt", false]);
    page.edit({ from: 3, insert: "c" });
    await settle();
    expect(named("replace_document")).toHaveLength(1);
    expect(host.text.toString()).toBe("a\nbc");
  });

  it("follows a batch the host failed on with the whole text, once", async () => {
    page.edit({ from: 0, insert: "one" });
    await settle();
    host.failing = 2;
    page.edit({ from: 3, insert: " two" });
    page.edit({ from: 7, insert: " three" });
    await settle();
    expect(named("replace_document").map((call) => call.args.text)).toEqual(["one two three"]);
    expect([host.text.toString(), host.version]).toEqual(["one two three", 4]);
  });

  it("sends a paste of more than a piece after the editor's update, a piece per call, and saves it whole", async () => {
    page.state = { ...page.state, path: "/d/a.txt" };
    const target = { path: "/d/a.txt", encoding: "UTF-8", lineEnding: "LF" } as const;
    page.edit({ from: 0, insert: "start\n" }, 6);
    const pasted = "a line of pasted text, 日本語 😀\n".repeat(80_000);
    page.edit({ from: 6, insert: pasted }, 6 + pasted.length);
    // Only the edit before it went within its update.
    expect(named("change_document")).toHaveLength(1);
    page.edit({ from: page.text.length, insert: "typed after" }, page.text.length + 11);
    await expect(page.sync.save(target)).resolves.toBeNull();
    expect(written).toEqual([page.text.toString()]);
    const carried = named("change_document").map((call) =>
      insertedLength(ChangeSet.fromJSON(call.args.changes)),
    );
    expect(carried.length).toBeGreaterThan(1 + pasted.length / changePieceLength);
    expect(Math.max(...carried)).toBeLessThanOrEqual(changePieceLength);
    expect([named("replace_document"), host.cursor]).toEqual([[], page.text.length]);
  });

  it.each<[string, boolean, string[]]>([
    ["nothing was sent before: edits go on from the host's version 0", false, []],
    // The edit, made on another text than the host's, was refused and its text sent whole first.
    ["the page sent an edit before: the draft goes whole", true, ["x", "draft"]],
  ])("takes up a draft the host started with when %s", async (_, editedBefore, sentWhole) => {
    host.answer({
      cmd: "replace_document",
      args: { version: 0, text: "draft", path: null, encoding: "UTF-8", lineEnding: "LF", dirty: true },
    });
    if (editedBefore) page.edit({ from: 0, insert: "x" });
    await settle();
    page.text = Text.of(["draft"]);
    page.state = { ...page.state, dirty: true };
    page.sync.startFrom("draft");
    page.edit({ from: 5, insert: "!" });
    await settle();
    expect(named("replace_document").map((call) => call.args.text)).toEqual(sentWhole);
    expect([host.text.toString(), host.dirty]).toEqual(["draft!", true]);
  });

  it("saves by version; when the host holds another, sends the whole text once and saves again", async () => {
    page.state = { ...page.state, path: "/d/a.txt" };
    page.edit({ from: 0, insert: "first" });
    const target = { path: "/d/a.txt", encoding: "UTF-8", lineEnding: "LF" } as const;
    await expect(page.sync.save(target)).resolves.toBeNull();
    expect(named("save_document").at(-1)?.args).toEqual({ ...target, version: 1 });

    host.losing = 1;
    page.edit({ from: 5, insert: " second" });
    await expect(page.sync.save(target)).resolves.toBeNull();
    expect(written).toEqual(["first", "first second"]);
    expect(named("replace_document")).toHaveLength(1);
    expect(host.dirty).toBe(false);
  });

  it("tells the host the path, encoding, line end and dirty flag only when they changed since it first looked", () => {
    page.sync.describe();
    page.sync.describe();
    page.state = { ...page.state, lineEnding: "CRLF", dirty: true };
    page.sync.describe();
    page.sync.describe();
    page.state = { ...page.state, path: "/d/a.txt" };
    page.sync.describe();
    expect(named("describe_document").map((call) => call.args)).toEqual([
      { path: null, encoding: "UTF-8", lineEnding: "CRLF", dirty: true },
      { path: "/d/a.txt", encoding: "UTF-8", lineEnding: "CRLF", dirty: true },
    ]);
  });
});

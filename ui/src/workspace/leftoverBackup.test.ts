import { describe, expect, it } from "vitest";

import { installFakeBridge, type BridgeCall } from "../shell/testBridge";
import { offerLeftoverBackup } from "./leftoverBackup";

const backup = { path: "/d/.notes.txt.korvane-4242-0.backup", modified: Date.UTC(2026, 0, 2, 3, 4, 5) };

/** A host whose question is answered `yes` and whose copy reads as `copy` (or fails with it). */
function hostAnswering(yes: boolean, copy: string | Error): BridgeCall[] {
  return installFakeBridge((call) => {
    if (call.cmd === "shell:dialog.ask") return yes;
    if (call.cmd === "open_document") {
      if (copy instanceof Error) throw copy;
      return { encoding: "Shift_JIS", lineEnding: "CRLF", mixedLineEnds: false, document: 7, pieces: 2 };
    }
    if (call.cmd === "read_opened_piece" && typeof copy === "string" && call.args.document === 7) {
      // The copy in two pieces, the second starting at its second line.
      const cut = copy.indexOf("\n") + 1;
      return call.args.index === 0 ? copy.slice(0, cut) : copy.slice(cut);
    }
    return null;
  });
}

const named = (calls: BridgeCall[], cmd: string) => calls.filter((call) => call.cmd === cmd);

describe("the earlier content an unfinished save left", () => {
  it.each([
    [
      "en",
      /^A copy of this file's earlier content was left by a save that did not finish \((.+)\)\. Restore it\?$/,
    ],
    ["ja", /^完了しなかった保存が、このファイルの以前の内容のコピーを残しています \((.+)\)。復元しますか？$/],
  ])("is offered with the time of the copy in %s, as a warning", async (language, question) => {
    const calls = hostAnswering(false, "");
    await offerLeftoverBackup(backup, language);
    const [asked] = named(calls, "shell:dialog.ask");
    expect(asked?.args).toMatchObject({ title: "korvane", kind: "warning" });
    const time = question.exec(asked?.args.message as string)?.[1];
    expect(time).toContain("2026");
  });

  it("comes back on Yes as the copy reads, in the copy's own encoding", async () => {
    const calls = hostAnswering(true, "the whole\r\nold text");
    const restored = await offerLeftoverBackup(backup, "en");
    expect(restored && { ...restored, text: restored.text.toString() }).toEqual({
      text: "the whole\nold text",
      encoding: "Shift_JIS",
      lineEnding: "CRLF",
      mixedLineEnds: false,
      // The number the host holds the copy by, which the document adopts.
      document: 7,
    });
    expect(named(calls, "open_document").map((call) => call.args)).toEqual([{ path: backup.path }]);
  });

  it("is not read on No, and a copy that cannot be read is told and taken as No", async () => {
    const declined = hostAnswering(false, "unused");
    await expect(offerLeftoverBackup(backup, "en")).resolves.toBeNull();
    expect(named(declined, "open_document")).toEqual([]);

    const failed = hostAnswering(true, new Error("Permission denied (os error 13)"));
    await expect(offerLeftoverBackup(backup, "en")).resolves.toBeNull();
    expect(named(failed, "shell:dialog.message").map((call) => call.args.message)).toEqual([
      "Failed to open file:\nPermission denied (os error 13)",
    ]);
  });
});

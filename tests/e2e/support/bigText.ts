// Big texts for the end-to-end tests: a file whose lines all differ, and the facts about a text
// (size, ends, digest) to compare it with what the editor holds.

import { createHash } from "node:crypto";
import { writeFileSync } from "node:fs";

import type { Korvane } from "./korvane";

/** What the editor should hold after opening a file: its size, its ends and a digest of it all. */
export interface TextFacts {
  length: number;
  lines: number;
  first: string;
  last: string;
  sha256: string;
}

/**
 * Writes a file of about `megabytes` MB whose lines all differ (a number each, some text beyond
 * Latin-1), so a text cut short, reordered or mangled on the way gives other facts.
 */
export function writeNumberedFile(path: string, megabytes: number): TextFacts {
  const lines: string[] = [];
  let bytes = 0;
  for (let number = 1; bytes < megabytes * 1024 * 1024; number++) {
    const line = `${String(number).padStart(8, "0")} café 日本語 the quick brown fox jumps`;
    lines.push(line);
    bytes += Buffer.byteLength(line) + 1;
  }
  lines.push("the last line, without a line break — 終わり");
  const text = lines.join("\n");
  writeFileSync(path, text);
  return {
    length: text.length,
    lines: lines.length,
    first: lines[0]!,
    last: lines.at(-1)!,
    sha256: createHash("sha256").update(text, "utf8").digest("hex"),
  };
}

/** The same facts about the text the editor view holds, taken in the page with its own CodeMirror state. */
export function editorFacts(korvane: Korvane): Promise<TextFacts> {
  return korvane.inPage(async () => {
    // EditorView.findFromDOM's own way from the content element to its view.
    const content = document.querySelector(".editor-area .cm-content") as unknown as {
      cmTile: {
        root: {
          view: {
            state: {
              doc: {
                length: number;
                lines: number;
                line(n: number): { text: string };
                iter(): Iterable<string>;
              };
            };
          };
        };
      };
    };
    const doc = content.cmTile.root.view.state.doc;
    const encoder = new TextEncoder();
    const chunks: Uint8Array[] = [];
    let pending = "";
    for (const piece of doc.iter()) {
      pending += piece;
      if (pending.length > 1 << 20) {
        chunks.push(encoder.encode(pending));
        pending = "";
      }
    }
    chunks.push(encoder.encode(pending));
    const whole = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", whole));
    return {
      length: doc.length,
      lines: doc.lines,
      first: doc.line(1).text,
      last: doc.line(doc.lines).text,
      sha256: [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join(""),
    };
  });
}

// The documents the benches open and save.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";

/**
 * Writes `bytes` bytes of code-like lines to `name` in `folder` and answers the file's path. In
 * UTF-8 the lines are ASCII; in another encoding (iconv's name, e.g. CP932 for Shift_JIS) they are
 * Japanese, so every character is one the encoding writes in more than one byte.
 */
export function makeDocument(folder, name, bytes, encoding = "UTF-8") {
  const line =
    encoding === "UTF-8"
      ? Buffer.from("\tconst value = compute(alpha, beta) + offset; // a comment here\n")
      : execFileSync("iconv", ["-f", "UTF-8", "-t", encoding], {
          input: "\t値 = 計算(アルファ, ベータ) + 補正; // ここに注釈を書く\n",
        });
  const whole = Buffer.concat(Array(Math.ceil(bytes / line.length)).fill(line));
  const file = path.join(folder, name);
  // Cut at a line's end, so a multi-byte character is never split.
  writeFileSync(file, whole.subarray(0, Math.floor(bytes / line.length) * line.length || line.length));
  return file;
}

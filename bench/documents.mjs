// The documents the side-by-side bench opens and saves.
import { writeFileSync } from "node:fs";
import path from "node:path";

/** Writes `bytes` bytes of code-like lines to `name` in `folder` and answers the file's path. */
export function makeDocument(folder, name, bytes) {
  const line = "\tconst value = compute(alpha, beta) + offset; // a comment here\n";
  const text = line.repeat(Math.ceil(bytes / line.length)).slice(0, bytes);
  const file = path.join(folder, name);
  writeFileSync(file, text);
  return file;
}

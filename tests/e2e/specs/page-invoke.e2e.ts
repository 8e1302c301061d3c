// The page's bridge call in the real window: values the web view cannot carry are refused at
// once instead of leaving the call pending for ever.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { afterEach, describe, expect, it } from "vitest";

import { launchKorvane, type Korvane } from "../support/korvane";

const invokeSource = join(dirname(fileURLToPath(import.meta.url)), "../../../ui/src/shell/invoke.ts");

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

let app: Korvane | undefined;
afterEach(async () => {
  await app?.end();
  app = undefined;
});

/**
 * Loads the page's `invoke` module into the page's own script world, where it talks to the real
 * message handler, and makes it reachable as `korvaneInvoke` for the functions given to `inPage`.
 */
async function loadInvoke(korvane: Korvane): Promise<void> {
  const { outputText } = ts.transpileModule(readFileSync(invokeSource, "utf8"), {
    compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.CommonJS },
  });
  await korvane.inPage((code: string) => {
    const script = document.createElement("script");
    script.textContent = `(() => { const exports = {};\n${code}\nwindow.korvaneInvoke = exports.invoke; })();`;
    document.head.append(script);
    script.remove();
  }, outputText);
}

describe("the page's bridge call", () => {
  it("reaches the native host with plain arguments", async () => {
    app = await launchKorvane();
    await loadInvoke(app);
    const folder = await app.inPage(() =>
      (window as unknown as { korvaneInvoke: Invoke }).korvaneInvoke("get_config_dir", { unused: [1, "x"] }),
    );
    expect(folder).toBe(join(app.configDir, "com.korvane.app"));
  });

  it.each([
    ["a function", "callback", "function"],
    ["document.all, which claims to be undefined", "all", "HTMLAllCollection"],
    ["a DOM node", "node", "HTMLBodyElement"],
  ])("rejects %s with a text at once", async (_what, key, type) => {
    app = await launchKorvane();
    await loadInvoke(app);
    const refusal = app.inPage(
      (name: string) =>
        (window as unknown as { korvaneInvoke: Invoke }).korvaneInvoke("get_config_dir", {
          [name]: { callback: () => 0, all: document.all, node: document.body }[name],
        }),
      key,
    );
    await expect(refusal).rejects.toBe(
      `cannot send get_config_dir: args.${key} is of type ${type}, not plain data`,
    );
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";

import { invoke, maxArgumentDepth, type CommandArgs } from "./invoke";
import { installFakeBridge } from "./testBridge";

afterEach(() => {
  vi.restoreAllMocks();
  delete window.webkit;
});

/** An object nested `levels` deep, counting the outermost: { a: { a: … { } } }. */
function nested(levels: number): CommandArgs {
  let value: CommandArgs = {};
  for (let level = 1; level < levels; level++) value = { a: value };
  return value;
}

class Point {
  constructor(
    readonly x = 1,
    readonly y = 2,
  ) {}
}

const cycle: Record<string, unknown> = { name: "loop" };
cycle.self = { back: cycle };

const revoked = Proxy.revocable({}, {});
revoked.revoke();

describe("invoke refuses what cannot cross the bridge", () => {
  it.each<[string, () => CommandArgs, string | RegExp]>([
    ["a function", () => ({ callback: () => 0 }), "args.callback is of type function, not plain data"],
    ["a symbol", () => ({ tag: Symbol("x") }), "args.tag is of type symbol, not plain data"],
    ["a bigint", () => ({ size: 10n }), "args.size is of type bigint, not plain data"],
    [
      "a DOM node",
      () => ({ node: document.createElement("div") }),
      "args.node is of type HTMLDivElement, not plain data",
    ],
    ["a Date", () => ({ when: new Date(0) }), "args.when is of type Date, not plain data"],
    ["a Map", () => ({ table: new Map() }), "args.table is of type Map, not plain data"],
    ["a class instance", () => ({ at: new Point() }), "args.at is of type Point, not plain data"],
    [
      "a typed array",
      () => ({ bytes: new Uint8Array(4) }),
      "args.bytes is of type Uint8Array, not plain data",
    ],
    [
      "a method deep inside arrays and objects",
      () => ({ list: [1, { ok: true, run() {} }] }),
      "args.list[1].run is of type function, not plain data",
    ],
    [
      "a getter that throws",
      () => ({
        get secret(): string {
          throw new Error("no access");
        },
      }),
      "args.secret is unreadable (no access)",
    ],
    ["a cycle", () => ({ cycle }), "args.cycle.self.back is a reference back to an object that holds it"],
    [
      "an array holding itself",
      () => {
        const list: unknown[] = [1];
        list.push(list);
        return { list };
      },
      "args.list[1] is a reference back to an object that holds it",
    ],
    [
      "absurd nesting",
      () => nested(maxArgumentDepth + 1),
      `args${".a".repeat(maxArgumentDepth)} is nested deeper than 64 levels`,
    ],
    [
      "a revoked proxy",
      () => ({ gone: revoked.proxy }),
      // The engine words the error its own way.
      /^cannot send read_file: args\.gone is unreadable \(.*revoked.*\)$/,
    ],
    [
      "a proxy whose reads throw",
      () => ({
        trap: new Proxy(
          { a: 1 },
          {
            get: () => {
              throw new Error("trap");
            },
          },
        ),
      }),
      "args.trap.a is unreadable (trap)",
    ],
    [
      "an array claiming ten million entries",
      () => ({ holes: new Array<unknown>(10_000_000) }),
      "args.holes[999998] is past the limit of 1000000 values in one call",
    ],
    [
      "arguments that are an array",
      () => [] as unknown as CommandArgs,
      "args is of type Array, not an object of named values",
    ],
    [
      "arguments that are null",
      () => null as unknown as CommandArgs,
      "args is of type null, not an object of named values",
    ],
  ])("rejects %s with a text and posts nothing", async (_what, args, reason) => {
    const calls = installFakeBridge();
    const refusal = invoke("read_file", args());
    if (typeof reason === "string") await expect(refusal).rejects.toBe(`cannot send read_file: ${reason}`);
    else await expect(refusal).rejects.toMatch(reason);
    expect(calls).toEqual([]);
  });
});

describe("invoke sends plain data", () => {
  it("posts plain values as they are", async () => {
    const calls = installFakeBridge();
    const bare = Object.assign(Object.create(null) as Record<string, unknown>, { k: "v" });
    const args = {
      text: "x",
      count: 3,
      notANumber: NaN,
      infinite: -Infinity,
      flag: false,
      nothing: null,
      absent: undefined,
      list: [1, "a", [null, { b: true }]],
      bare,
    };
    await invoke("save_settings", args);
    expect(calls).toEqual([{ cmd: "save_settings", args }]);
    expect(Object.keys(calls[0]!.args)).toEqual(Object.keys(args));
  });

  it("posts arguments nested as deep as allowed", async () => {
    const calls = installFakeBridge();
    const args = nested(maxArgumentDepth);
    await invoke("save_settings", args);
    expect(calls).toEqual([{ cmd: "save_settings", args }]);
  });

  it("keeps a member named __proto__ as a member", async () => {
    const calls = installFakeBridge();
    await invoke("save_settings", JSON.parse('{"__proto__": {"a": 1}}') as CommandArgs);
    expect(Object.getOwnPropertyDescriptor(calls[0]!.args, "__proto__")?.value).toEqual({ a: 1 });
  });

  it("posts a 50 MB text as the same string, never as JSON text", async () => {
    const calls = installFakeBridge();
    const stringify = vi.spyOn(JSON, "stringify");
    const content = "a".repeat(50_000_000);
    await invoke("write_file", { path: "/tmp/big.txt", content });
    expect(calls[0]!.args.content).toBe(content);
    expect(stringify).not.toHaveBeenCalled();
  });

  it("reads a getter or a proxy once and posts a plain copy", async () => {
    const calls = installFakeBridge();
    let reads = 0;
    const target = { a: 1, list: [2] };
    const proxy = new Proxy(target, {});
    await invoke("save_settings", {
      get counted() {
        reads++;
        return "once";
      },
      proxy,
    });
    expect(reads).toBe(1);
    expect(calls[0]!.args).toEqual({ counted: "once", proxy: { a: 1, list: [2] } });
    expect(Object.getOwnPropertyDescriptor(calls[0]!.args, "counted")?.get).toBeUndefined();
    expect(calls[0]!.args.proxy).not.toBe(proxy);
  });
});

describe("invoke answers", () => {
  it.each([
    [undefined, null],
    [null, null],
    ["text", "text"],
    [{ a: [1] }, { a: [1] }],
  ])("resolves a native answer %j as %j", async (answer, value) => {
    installFakeBridge(() => answer);
    await expect(invoke("get_settings")).resolves.toEqual(value);
  });

  it("rejects with the native error text", async () => {
    installFakeBridge(() => {
      throw new Error("No such file or directory (os error 2)");
    });
    await expect(invoke("read_file", { path: "/nope" })).rejects.toBe(
      "No such file or directory (os error 2)",
    );
  });

  it("rejects with a text when the page has no bridge", async () => {
    await expect(invoke("get_settings")).rejects.toBe("the command bridge is not available");
  });
});

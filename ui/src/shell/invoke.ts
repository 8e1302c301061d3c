// The page side of the command bridge.

interface BridgeHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { korvane?: BridgeHandler } };
  }
}

/** Arguments of a call: one JSON object of named values. */
export type CommandArgs = Record<string, unknown>;

/** How deep arrays and objects may nest inside the arguments. */
export const maxArgumentDepth = 64;

/** How many values the arguments may hold in all, counting every array entry and object member. */
export const maxArgumentValues = 1_000_000;

/**
 * Calls a native command or shell operation by name. Resolves with the command's
 * JSON value (`null` for commands that return nothing); rejects with the error
 * text itself, a plain string, so that callers can show it inside their messages.
 * Arguments that are not plain data are refused here, before anything is posted:
 * the web view would leave such a call pending for ever.
 */
export async function invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.korvane;
  if (!handler) {
    throw "the command bridge is not available";
  }
  const plainArgs = plainArguments(command, args);
  try {
    const value = await handler.postMessage({ cmd: command, args: plainArgs });
    return (value === undefined ? null : value) as T;
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
}

/**
 * A copy of the arguments holding only plain data: null, booleans, numbers, strings (the same
 * strings, never re-encoded), undefined (which crosses as an absent value), arrays and plain
 * objects. Each value is read once, here, so a getter or proxy cannot answer differently when the
 * message is posted. Throws the text naming the first value that cannot cross.
 */
function plainArguments(command: string, args: CommandArgs): Record<string, unknown> {
  const walk = new ArgumentWalk(command);
  if (!walk.guard("args", () => isPlainObject(args))) {
    throw walk.refusal("args", `of type ${typeName(args)}, not an object of named values`);
  }
  return walk.copy(args, "args", 0) as Record<string, unknown>;
}

/** One walk over a call's arguments: the objects open above the current one, and a value budget. */
class ArgumentWalk {
  private readonly open = new Set<object>();
  private values = 0;

  constructor(private readonly command: string) {}

  /** The rejection text for the value at `path`. */
  refusal(path: string, why: string): string {
    return `cannot send ${this.command}: ${path} is ${why}`;
  }

  /** Runs `read`, turning anything it throws (a getter's or a proxy's error) into a refusal. */
  guard<T>(path: string, read: () => T): T {
    try {
      return read();
    } catch (error) {
      throw this.refusal(path, `unreadable (${error instanceof Error ? error.message : String(error)})`);
    }
  }

  copy(value: unknown, path: string, depth: number): unknown {
    if (++this.values > maxArgumentValues) {
      throw this.refusal(path, `past the limit of ${maxArgumentValues} values in one call`);
    }
    switch (typeof value) {
      case "string":
      case "number":
      case "boolean":
        return value;
      case "function":
      case "symbol":
      case "bigint":
        throw this.refusal(path, `of type ${typeof value}, not plain data`);
    }
    // An object that claims to be undefined (document.all) is still an object.
    if (value === undefined || value === null) return value;
    const object = value as object;
    if (depth >= maxArgumentDepth) throw this.refusal(path, `nested deeper than ${maxArgumentDepth} levels`);
    if (this.open.has(object)) throw this.refusal(path, "a reference back to an object that holds it");
    const array = this.guard(path, () => Array.isArray(object));
    if (!array && !this.guard(path, () => isPlainObject(object))) {
      throw this.refusal(path, `of type ${typeName(object)}, not plain data`);
    }
    this.open.add(object);
    try {
      return array
        ? this.copyArray(object as unknown[], path, depth)
        : this.copyObject(object as Record<string, unknown>, path, depth);
    } finally {
      this.open.delete(object);
    }
  }

  private copyArray(array: readonly unknown[], path: string, depth: number): unknown[] {
    const length = this.guard(path, () => array.length);
    const copy: unknown[] = [];
    for (let index = 0; index < length; index++) {
      const member = this.guard(`${path}[${index}]`, () => array[index]);
      copy.push(this.copy(member, `${path}[${index}]`, depth + 1));
    }
    return copy;
  }

  private copyObject(object: Record<string, unknown>, path: string, depth: number): Record<string, unknown> {
    const copy: Record<string, unknown> = {};
    for (const key of this.guard(path, () => Object.keys(object))) {
      const member = this.guard(`${path}.${key}`, () => object[key]);
      // Defined rather than assigned, so a member named __proto__ stays a member.
      Object.defineProperty(copy, key, {
        value: this.copy(member, `${path}.${key}`, depth + 1),
        enumerable: true,
        writable: true,
        configurable: true,
      });
    }
    return copy;
  }
}

/** Whether a value is an object literal's kind of object (or one without a prototype). */
function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const prototype: unknown = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/** The name of a refused value's type: "Date", "Map", "HTMLDivElement", "null". */
function typeName(value: unknown): string {
  if (value === null) return "null";
  let name: string = typeof value;
  try {
    name = Object.prototype.toString.call(value).slice(8, -1);
    const constructor: unknown = (Object.getPrototypeOf(value) as { constructor?: unknown } | null)
      ?.constructor;
    if (typeof constructor === "function" && constructor.name) name = constructor.name;
  } catch {
    // A proxy may refuse even these questions; its type's name will do.
  }
  return name;
}

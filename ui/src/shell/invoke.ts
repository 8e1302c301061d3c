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

/**
 * Calls a native command or shell operation by name. Resolves with the command's
 * JSON value (`null` for commands that return nothing); rejects with the error
 * text itself, a plain string, so that callers can show it inside their messages.
 */
export async function invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.korvane;
  if (!handler) {
    throw "the command bridge is not available";
  }
  try {
    const value = await handler.postMessage({ cmd: command, args });
    return (value === undefined ? null : value) as T;
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
}

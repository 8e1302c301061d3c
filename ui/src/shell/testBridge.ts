// A stand-in for the native side of the bridge in unit tests: it records every
// call and answers with whatever the test's function returns (a thrown Error
// rejects the call, as the native side does).

/** One call the page made. */
export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one call. */
export type FakeAnswer = (call: BridgeCall) => unknown;

/** Installs the stand-in and answers the list that fills with the calls made. */
export function installFakeBridge(answer: FakeAnswer = () => null): BridgeCall[] {
  const calls: BridgeCall[] = [];
  window.webkit = {
    messageHandlers: {
      korvane: {
        postMessage: async (message) => {
          calls.push(message);
          return answer(message);
        },
      },
    },
  };
  return calls;
}

/** Delivers an event as the native side does. */
export function emitNativeEvent(name: string, payload: unknown): void {
  window.__korvaneShellEvent?.(name, payload);
}

/** Lets pending promise callbacks run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

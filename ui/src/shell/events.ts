// The native → page half of the bridge: the native side calls one dispatcher
// function with an event name and its payload, which is handed to every listener
// of that name.

import { invoke } from "./invoke";

/** A listener of one event; what it returns is awaited by callers that need it. */
export type EventListener<T> = (payload: T) => void | Promise<void>;

/** Ends a subscription. */
export type Unsubscribe = () => void;

declare global {
  interface Window {
    __korvaneShellEvent?: (name: string, payload: unknown) => void;
  }
}

const listeners = new Map<string, Set<EventListener<unknown>>>();

window.__korvaneShellEvent = (name, payload) => {
  for (const listener of [...(listeners.get(name) ?? [])]) {
    void listener(payload);
  }
};

/**
 * Subscribes to a native event. The native side is told of every subscription, so
 * it knows, for instance, whether anything on the page listens for close requests.
 */
export async function listen<T>(event: string, listener: EventListener<T>): Promise<Unsubscribe> {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const entry = listener as EventListener<unknown>;
  set.add(entry);
  try {
    await invoke("shell:event.listen", { event });
  } catch (error) {
    // A subscription that failed must not go on receiving events.
    set.delete(entry);
    throw error;
  }
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    set.delete(entry);
    void invoke("shell:event.unlisten", { event }).catch(() => undefined);
  };
}

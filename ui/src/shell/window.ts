// The main window as the page controls it: title, minimise, maximise, destroy, the page's
// memory, and its events (resized, close requested, files dragged onto it).

import { listen, type Unsubscribe } from "./events";
import { invoke } from "./invoke";

/** The window's new inner size. */
export interface ResizedEvent {
  width: number;
  height: number;
}

/** A file drag over the window: paths come with "enter" and "drop", a position with "over". */
export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths?: string[];
  position?: { x: number; y: number };
}

/** A close asked for by the system; a handler may cancel it. */
export interface CloseRequestedEvent {
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

/** Handles a close request; the window waits for what it returns. */
export type CloseRequestedHandler = (event: CloseRequestedEvent) => void | Promise<void>;

/** Sets the window's title. */
export async function setTitle(title: string): Promise<void> {
  await invoke("shell:window.set_title", { title });
}

/** Minimises the window. */
export async function minimize(): Promise<void> {
  await invoke("shell:window.minimize");
}

/** Maximises the window, or restores it when it is maximised. */
export async function toggleMaximize(): Promise<void> {
  await invoke("shell:window.toggle_maximize");
}

/** Whether the window is maximised. */
export async function isMaximized(): Promise<boolean> {
  return (await invoke<boolean>("shell:window.is_maximized")) === true;
}

/**
 * Has the page's process collect its script garbage at once: call after letting go of something
 * large. An idle page allocates nothing, so the engine would keep its memory for a minute or
 * more.
 */
export async function releaseMemory(): Promise<void> {
  await invoke("shell:window.release_memory");
}

/** Closes the window at once, without a close request; the program ends with it. */
export async function destroy(): Promise<void> {
  await invoke("shell:window.destroy");
}

/** Calls `handler` after every change of the window's size. */
export function onResized(handler: (event: ResizedEvent) => void): Promise<Unsubscribe> {
  return listen<ResizedEvent>("resized", handler);
}

/** Calls `handler` for each step of a file drag over the window. */
export function onDragDrop(handler: (event: DragDropEvent) => void): Promise<Unsubscribe> {
  return listen<DragDropEvent>("drag-drop", handler);
}

const closeHandlers = new Set<CloseRequestedHandler>();
let closeSubscription: Promise<Unsubscribe> | null = null;

/** Runs every handler in turn, each awaited; the window closes only if none cancelled. */
async function answerCloseRequest(): Promise<void> {
  let prevented = false;
  const event: CloseRequestedEvent = {
    preventDefault() {
      prevented = true;
    },
    get defaultPrevented() {
      return prevented;
    },
  };
  for (const handler of [...closeHandlers]) {
    await handler(event);
  }
  if (!prevented) {
    await invoke("shell:window.close");
  }
}

/**
 * Calls `handler` when the system asks to close the window. The handler is
 * awaited; unless it calls `preventDefault()`, the window is closed afterwards.
 * While nothing listens, a close request closes the window at once.
 */
export async function onCloseRequested(handler: CloseRequestedHandler): Promise<Unsubscribe> {
  closeHandlers.add(handler);
  closeSubscription ??= listen("close-requested", () => answerCloseRequest());
  try {
    await closeSubscription;
  } catch (error) {
    closeHandlers.delete(handler);
    closeSubscription = null;
    throw error;
  }
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    closeHandlers.delete(handler);
    if (closeHandlers.size === 0 && closeSubscription) {
      const subscription = closeSubscription;
      closeSubscription = null;
      void subscription.then((unsubscribe) => unsubscribe());
    }
  };
}

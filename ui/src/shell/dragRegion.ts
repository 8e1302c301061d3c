// An element that behaves as the frameless window's caption: dragging it moves
// the window and a double-click toggles maximise.

import { invoke } from "./invoke";
import { toggleMaximize } from "./window";

/** Pointer travel, in pixels, after which a held press becomes a window move. */
export const dragThreshold = 4;

/** What inside a drag region keeps its own clicks. */
const interactive =
  'button, input, select, textarea, a[href], [role="button"], [contenteditable=""], [contenteditable="true"]';

/** True when the event started on an interactive element inside the region. */
export function isExcluded(target: EventTarget | null, region: Element): boolean {
  if (!(target instanceof Element)) return false;
  const hit = target.closest(interactive);
  return hit !== null && region.contains(hit);
}

/** Whether a press that began at `start` has travelled far enough to move the window. */
export function passedThreshold(start: { x: number; y: number }, now: { x: number; y: number }): boolean {
  return Math.hypot(now.x - start.x, now.y - start.y) >= dragThreshold;
}

/**
 * Makes `node` the window's drag region (usable as a Svelte action). The move
 * begins only after the pointer has travelled with the primary button held, so
 * that the window manager's grab does not swallow the second click of a
 * double-click. Returns an object whose `destroy` removes the behaviour.
 */
export function dragRegion(node: HTMLElement): { destroy(): void } {
  let start: { x: number; y: number } | null = null;

  const onMouseDown = (event: MouseEvent) => {
    start =
      event.button === 0 && !isExcluded(event.target, node) ? { x: event.screenX, y: event.screenY } : null;
  };
  const onMouseMove = (event: MouseEvent) => {
    if (!start) return;
    if ((event.buttons & 1) === 0) {
      start = null;
      return;
    }
    if (passedThreshold(start, { x: event.screenX, y: event.screenY })) {
      start = null;
      invoke("shell:window.start_drag").catch(() => undefined);
    }
  };
  const onMouseUp = () => {
    start = null;
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (event.button !== 0 || isExcluded(event.target, node)) return;
    toggleMaximize().catch(() => undefined);
  };

  node.addEventListener("mousedown", onMouseDown);
  node.addEventListener("dblclick", onDoubleClick);
  window.addEventListener("mousemove", onMouseMove);
  window.addEventListener("mouseup", onMouseUp);
  return {
    destroy() {
      node.removeEventListener("mousedown", onMouseDown);
      node.removeEventListener("dblclick", onDoubleClick);
      window.removeEventListener("mousemove", onMouseMove);
      window.removeEventListener("mouseup", onMouseUp);
    },
  };
}

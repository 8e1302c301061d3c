// Dragging the handle between the editor and the side panels: the width follows the pointer,
// within fixed limits, until the button is released.

/** The side panel area's width at start, and its limits while dragging, in pixels. */
export const panelWidthRange = { initial: 280, min: 200, max: 600 } as const;

/** The width after the pointer moved from `startX` to `x`: moving left widens the panel. */
export function resizedPanelWidth(startWidth: number, startX: number, x: number): number {
  return Math.min(Math.max(startWidth + (startX - x), panelWidthRange.min), panelWidthRange.max);
}

/** What a panel drag reports. */
export interface PanelDragCallbacks {
  /** The new width after each pointer move. */
  onwidth(width: number): void;
  /** The drag has ended. */
  onend(): void;
}

/**
 * Starts a drag of the panel handle at `startX`: the body gets class `resizing` (no text
 * selection, the column-resize cursor everywhere) and pointer moves anywhere in the window set
 * the width, until the button is released, which removes the class and both listeners.
 */
export function beginPanelDrag(startWidth: number, startX: number, callbacks: PanelDragCallbacks): void {
  document.body.classList.add("resizing");
  const onMove = (event: MouseEvent) =>
    callbacks.onwidth(resizedPanelWidth(startWidth, startX, event.clientX));
  const onUp = () => {
    document.body.classList.remove("resizing");
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    callbacks.onend();
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}

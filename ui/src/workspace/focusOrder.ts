// The order Tab and Shift+Tab move the keyboard focus in: the page's controls in document order
// (title bar, toolbar, the text, the side panels, the status bar), wrapping at either end, kept
// inside a modal dialog while one is open. The page moves the focus itself rather than leave it
// to the web view, so the order is the same whatever the engine reports for Shift+Tab.

/** Elements that may be Tab stops; `isTabStop` decides for each. */
const candidates = "button, input, select, textarea, a[href], [contenteditable], [tabindex]";

/** Whether an element's own attribute makes its text editable (the editor's text area). */
function isEditingHost(element: HTMLElement): boolean {
  const editable = element.getAttribute("contenteditable");
  return editable === "" || editable === "true" || editable === "plaintext-only";
}

/** Whether an element that `candidates` found is a Tab stop. */
function isTabStop(element: HTMLElement): boolean {
  const tabIndex = element.getAttribute("tabindex");
  if (tabIndex !== null) {
    if (Number(tabIndex) < 0) return false;
  } else if (isEditingHost(element)) {
    // An editing host is a stop even though its tabIndex reads -1 in some engines.
  } else if (element.tabIndex < 0) {
    return false;
  }
  if ((element as HTMLInputElement).type === "hidden") return false;
  if ((element as HTMLButtonElement).disabled) return false;
  if (element.closest("[hidden], [inert]")) return false;
  // Not laid out (display: none, or inside such an element); engines without the call show everything.
  return typeof element.checkVisibility === "function" ? element.checkVisibility() : true;
}

/**
 * The search panel's Tab order: its text fields first (find, then replace), then its buttons and
 * check boxes, so Tab goes from field to field before it reaches the buttons between them.
 */
function searchFieldsFirst(stops: HTMLElement[]): HTMLElement[] {
  const panelOf = (element: HTMLElement) => element.closest(".cm-search");
  const start = stops.findIndex((stop) => panelOf(stop) !== null);
  if (start === -1) return stops;
  const panel = panelOf(stops[start]!);
  let end = start;
  while (end < stops.length && panelOf(stops[end]!) === panel) end++;
  const inPanel = stops.slice(start, end);
  const isField = (element: HTMLElement) => element.matches("input.cm-textfield");
  return [
    ...stops.slice(0, start),
    ...inPanel.filter(isField),
    ...inPanel.filter((element) => !isField(element)),
    ...stops.slice(end),
  ];
}

/** The Tab stops inside `root`, in the order Tab visits them. */
export function tabStops(root: ParentNode): HTMLElement[] {
  return searchFieldsFirst([...root.querySelectorAll<HTMLElement>(candidates)].filter(isTabStop));
}

/**
 * The stop after (or, `backward`, before) `current` among `stops`, wrapping round. A `current`
 * that is no stop itself (the page's body, a panel that took the focus to be named) counts from
 * where it stands in the document: a panel's first control follows the panel.
 */
export function nextTabStop(
  stops: readonly HTMLElement[],
  current: Element | null,
  backward: boolean,
): HTMLElement | undefined {
  if (stops.length === 0) return undefined;
  const at = current ? stops.indexOf(current as HTMLElement) : -1;
  if (at !== -1) return stops[(at + (backward ? stops.length - 1 : 1)) % stops.length];
  if (!current || current === current.ownerDocument.body) return backward ? stops.at(-1) : stops[0];
  // A stop inside `current` follows it too, so a panel's first control comes next.
  const position = (stop: HTMLElement) => current.compareDocumentPosition(stop);
  if (backward)
    return (
      [...stops].reverse().find((stop) => position(stop) & Node.DOCUMENT_POSITION_PRECEDING) ?? stops.at(-1)
    );
  return stops.find((stop) => position(stop) & Node.DOCUMENT_POSITION_FOLLOWING) ?? stops[0];
}

/**
 * The part of the page Tab moves within: the open modal dialog, or the whole page. Answers the
 * last modal, the one on top.
 */
export function focusScope(document: Document): ParentNode {
  return [...document.querySelectorAll('[aria-modal="true"]')].at(-1) ?? document.body;
}

/** Moves the keyboard focus one Tab stop on within `scope`; answers the element it went to. */
export function moveFocus(scope: ParentNode, backward: boolean): HTMLElement | undefined {
  const document = scope.ownerDocument ?? (scope as Document);
  const target = nextTabStop(tabStops(scope), document.activeElement, backward);
  target?.focus();
  return target;
}

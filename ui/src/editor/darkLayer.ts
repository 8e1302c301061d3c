import type { Extension } from "@codemirror/state";
import { oneDark } from "@codemirror/theme-one-dark";

/**
 * The dark styling: the stock One Dark editor theme with its syntax palette. Its colours stay
 * fixed whatever dark theme is chosen; only what the common layer sets follows the variables.
 */
export function darkLayer(): Extension {
  return oneDark;
}

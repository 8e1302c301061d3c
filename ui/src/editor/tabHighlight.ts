import type { Extension } from "@codemirror/state";
import {
  Decoration,
  MatchDecorator,
  ViewPlugin,
  type DecorationSet,
  type EditorView,
  type ViewUpdate,
} from "@codemirror/view";

const tabMark = Decoration.mark({ class: "cm-tab-highlight" });

/**
 * Mark every tab character in the visible lines with `cm-tab-highlight` (the common style layer
 * draws the arrow over it). Only the visible part is scanned, and an edit rescans only the lines
 * it touched, so typing in a large document stays cheap.
 */
export function tabHighlight(): Extension {
  const matcher = new MatchDecorator({ regexp: /\t/g, decoration: () => tabMark });
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = matcher.createDeco(view);
      }
      update(update: ViewUpdate): void {
        this.decorations = matcher.updateDeco(update, this.decorations);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

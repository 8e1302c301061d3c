import { RangeSetBuilder, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";

class LineEndMarker extends WidgetType {
  override eq(): boolean {
    return true;
  }

  override toDOM(): HTMLElement {
    const marker = document.createElement("span");
    marker.className = "cm-line-end-marker";
    marker.textContent = "↵";
    marker.setAttribute("aria-hidden", "true");
    return marker;
  }
}

const marker = Decoration.widget({ widget: new LineEndMarker(), side: 1 });

function markVisibleLineEnds(view: EditorView): DecorationSet {
  const { doc } = view.state;
  const builder = new RangeSetBuilder<Decoration>();
  let lastMarked = 0;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = doc.lineAt(pos);
      // The document's last line has no line break after it, so it never gets a marker.
      if (line.number > lastMarked && line.number < doc.lines) {
        builder.add(line.to, line.to, marker);
        lastMarked = line.number;
      }
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const markerStyle = EditorView.baseTheme({
  ".cm-line-end-marker": {
    color: "var(--editor-gutter-fg)",
    opacity: "0.4",
    fontSize: "0.85em",
    userSelect: "none",
    pointerEvents: "none",
  },
});

/**
 * Show "↵" after the last character of every visible line that is followed by a line break.
 * The glyph is a widget, never part of the text; it is rebuilt for the visible lines only when
 * the document changes or the visible part moves.
 */
export function lineEndMarkers(): Extension {
  return [
    markerStyle,
    ViewPlugin.fromClass(
      class {
        decorations: DecorationSet;
        constructor(view: EditorView) {
          this.decorations = markVisibleLineEnds(view);
        }
        update(update: ViewUpdate): void {
          if (update.docChanged || update.viewportChanged)
            this.decorations = markVisibleLineEnds(update.view);
        }
      },
      { decorations: (plugin) => plugin.decorations },
    ),
  ];
}

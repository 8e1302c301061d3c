// The editor component's own words (its search panel's labels, placeholders and announcements,
// the go-to-line dialog, the name of a control character) as catalog keys, so they follow the
// interface language through the editor state's phrase table.

/** Each phrase the editor component asks for, with the catalog key of its text. */
export const editorPhraseKeys: Readonly<Record<string, string>> = {
  Find: "search.find",
  Replace: "search.replace",
  next: "search.next",
  previous: "search.previous",
  all: "search.all",
  "match case": "search.matchCase",
  regexp: "search.regexp",
  "by word": "search.byWord",
  replace: "search.replaceOne",
  "replace all": "search.replaceAll",
  close: "search.close",
  "current match": "search.currentMatch",
  "on line": "search.onLine",
  "replaced $ matches": "search.replacedMatches",
  "replaced match on line $": "search.replacedMatchOnLine",
  "Go to line": "search.goToLine",
  go: "search.go",
  "Control character": "search.controlCharacter",
};

/** The phrase table in one language: every phrase the component asks for, through `text`. */
export function editorPhrases(text: (key: string) => string): Record<string, string> {
  return Object.fromEntries(Object.entries(editorPhraseKeys).map(([phrase, key]) => [phrase, text(key)]));
}

import { css } from "@codemirror/lang-css";
import { html } from "@codemirror/lang-html";
import { javascript } from "@codemirror/lang-javascript";
import { json } from "@codemirror/lang-json";
import { markdown } from "@codemirror/lang-markdown";
import { python } from "@codemirror/lang-python";
import { rust } from "@codemirror/lang-rust";
import { yaml } from "@codemirror/lang-yaml";
import { LanguageSupport } from "@codemirror/language";

import { markdownEditing } from "./markdownKeys";

const modes: Readonly<Record<string, () => LanguageSupport>> = {
  javascript: () => javascript(),
  typescript: () => javascript({ typescript: true }),
  // With JSX the support brings tag completion: ">" closes an opened tag (and "<>" with "</>"),
  // "/" after "<" closes the open element.
  jsx: () => javascript({ jsx: true }),
  tsx: () => javascript({ jsx: true, typescript: true }),
  // Script and style content are parsed as JavaScript and CSS; tag completion skips void elements
  // and a closing tag that does not match its element parses as an error.
  html: () => html(),
  css: () => css(),
  python: () => python(),
  rust: () => rust(),
  json: () => json(),
  // CommonMark, with no code languages so fenced blocks stay uncoloured. The support brings
  // pasting an address over a selection as a link and tag completion in HTML blocks; list and
  // quote editing comes from our own keymap in place of the stock one.
  markdown: () => {
    const support = markdown({ addKeymap: false, pasteURLAsLink: true });
    return new LanguageSupport(support.language, [support.support, markdownEditing()]);
  },
  yaml: () => yaml(),
};

/** Whether a language identifier has a syntax mode; the others are shown as plain text. */
export function hasLanguageMode(id: string): boolean {
  return Object.hasOwn(modes, id);
}

/**
 * The syntax mode of a language identifier: the standard language support with its parser,
 * indentation, comment markers and extra behaviour, or undefined for plain text.
 */
export function languageMode(id: string): LanguageSupport | undefined {
  return Object.hasOwn(modes, id) ? modes[id]?.() : undefined;
}

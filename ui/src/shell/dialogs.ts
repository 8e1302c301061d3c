// The shell's dialogs as the page uses them: the Yes/No question box, the
// question whose buttons name their actions, the message box, and the open (with or without a
// choice of encoding) and save file dialogs.

import { invoke } from "./invoke";

/** The look of a question box. */
export type DialogKind = "warning" | "info";

/** One entry of a file dialog's filter list; the extension "*" means any file. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Options of a question box. */
export interface AskOptions {
  title?: string;
  kind?: DialogKind;
}

/** One button of a question: what it answers, and its label ("_" before the key of its mnemonic). */
export interface ChoiceButton<Choice extends string> {
  choice: Choice;
  label: string;
}

/** Options of a question with named buttons. */
export interface ChooseOptions<Choice extends string> extends AskOptions {
  /** The safe choice: what Escape, or closing the box, answers. */
  cancel: Choice;
  /** The button Return presses; the safe choice when not given. */
  preferred?: Choice;
}

/** Options of the open dialog. */
export interface OpenOptions {
  filters?: DialogFilter[];
}

/** The open dialog's choice of encoding: its label, the option that detects it, the encodings listed. */
export interface EncodingChoice {
  label: string;
  detected: string;
  encodings: readonly string[];
}

/** A file picked in the open dialog with an encoding choice, and the encoding chosen (null: detect it). */
export interface PickedFile {
  path: string;
  encoding: string | null;
}

/** Options of the save dialog. */
export interface SaveOptions {
  filters?: DialogFilter[];
  /** A file name, or a path whose folder the dialog starts in. */
  defaultPath?: string;
}

/**
 * Puts filters in the form the shell reads: names kept, extensions without a
 * leading dot or "*." (so "*.md", ".md" and "md" all mean the same), empty ones
 * dropped, and the order left as given, since the first filter is the one shown.
 */
export function shapeFilters(filters: DialogFilter[] = []): DialogFilter[] {
  return filters.map((filter) => ({
    name: filter.name,
    extensions: filter.extensions
      .map((extension) => extension.trim())
      .map((extension) => (extension === "*" || extension === "*.*" ? "*" : extension.replace(/^\*?\./, "")))
      .filter((extension) => extension.length > 0),
  }));
}

/** Asks a Yes/No question; true only when the user answered Yes. */
export async function ask(message: string, options: AskOptions = {}): Promise<boolean> {
  const answer = await invoke<unknown>("shell:dialog.ask", {
    message,
    title: options.title ?? null,
    kind: options.kind ?? "info",
  });
  return answer === true;
}

/**
 * Asks a question whose buttons name their actions, shown in the order given; answers the
 * choice of the button pressed, and the safe choice for Escape or an answer that names no button.
 */
export async function choose<Choice extends string>(
  message: string,
  buttons: ChoiceButton<Choice>[],
  options: ChooseOptions<Choice>,
): Promise<Choice> {
  const indexOf = (choice: Choice) => buttons.findIndex((button) => button.choice === choice);
  const answer = await invoke<unknown>("shell:dialog.choose", {
    message,
    title: options.title ?? null,
    kind: options.kind ?? "info",
    buttons: buttons.map((button) => button.label),
    cancel: indexOf(options.cancel),
    default: indexOf(options.preferred ?? options.cancel),
  });
  const chosen = typeof answer === "number" ? buttons[answer] : undefined;
  return chosen?.choice ?? options.cancel;
}

/**
 * Shows a message box with one button. The box stays until dismissed, but the
 * caller goes on at once; a failure to show it is ignored.
 */
export function message(text: string): void {
  invoke("shell:dialog.message", { message: text }).catch(() => undefined);
}

/** Lets the user pick one existing file; null when cancelled. */
export async function open(options: OpenOptions = {}): Promise<string | null> {
  const path = await invoke<string | null>("shell:dialog.open", { filters: shapeFilters(options.filters) });
  return typeof path === "string" ? path : null;
}

/** Lets the user pick one existing file and the encoding to read it in; null when cancelled. */
export async function openWithEncoding(
  options: OpenOptions,
  choice: EncodingChoice,
): Promise<PickedFile | null> {
  const picked = await invoke<PickedFile | null>("shell:dialog.open_with_encoding", {
    filters: shapeFilters(options.filters),
    label: choice.label,
    automatic: choice.detected,
    encodings: choice.encodings,
  });
  if (picked === null || typeof picked !== "object" || typeof picked.path !== "string") return null;
  return { path: picked.path, encoding: typeof picked.encoding === "string" ? picked.encoding : null };
}

/** Lets the user pick where to save; null when cancelled. Replacing a file is confirmed in the dialog. */
export async function save(options: SaveOptions = {}): Promise<string | null> {
  const path = await invoke<string | null>("shell:dialog.save", {
    filters: shapeFilters(options.filters),
    default_path: options.defaultPath ?? null,
  });
  return typeof path === "string" ? path : null;
}

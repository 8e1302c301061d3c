// The theme editor's state and operations: the working theme and every change to it, and the
// theme files it saves, loads, deletes, exports and imports. The panel component only shows this
// and calls it; every change of the working theme is handed on through `report`.

import { translate, type MessageParams } from "../i18n/catalog";
import { currentLocale } from "../i18n/locale";
import { callCommand } from "../shell/commands";
import { ask, open, save, type DialogFilter } from "../shell/dialogs";
import { readThemeFile, themeFileText } from "./themeFile";
import { listedThemeName, themeFileName } from "./themeFileName";
import type { ColorKey, ThemeRecord } from "./themes";
import {
  committedHex,
  copyTheme,
  exportFileName,
  exportedTheme,
  fromBase,
  frostOpacity,
  pickedColor,
  resetBase,
  savedName,
  savedTheme,
  withColor,
  withOpacity,
  type WindowEffect,
} from "./workingTheme";

/** A message line of the panel: a catalog key and its parameters, shown in the current language. */
export interface PanelMessage {
  readonly key: string;
  readonly params?: MessageParams;
}

/** The title of the delete and replace questions. */
const questionTitle = "korvane";

function text(key: string, params?: MessageParams): string {
  return translate(currentLocale(), key, params);
}

/** The file dialogs' one filter: theme files are JSON. */
function themeFilter(): DialogFilter[] {
  return [{ name: text("theme.fileTypeLabel"), extensions: ["json"] }];
}

/** The theme editor of one opening: created afresh each time the panel is shown. */
export class ThemeEditorModel {
  /** The theme being edited; always replaced by a changed copy, never edited in place. */
  working: ThemeRecord;
  /** The name field's text. */
  name: string;
  effect: WindowEffect = $state("none");
  /** The background opacity in percent, 20 to 100. */
  opacity = $state(100);
  /** Installed font families, as the native side lists them. */
  systemFonts: readonly string[] = $state.raw([]);
  /** File names in the theme store. */
  savedThemes: readonly string[] = $state.raw([]);
  success: PanelMessage | null = $state.raw(null);
  error: PanelMessage | null = $state.raw(null);

  /** The window's theme as last seen here: the record given at the start, followed or reported. */
  #shown: ThemeRecord;
  readonly #report: (theme: ThemeRecord) => void;
  /** Set when the panel goes away: a load or import that ends later changes nothing. */
  #closed = false;

  /** Starts from a copy of the window's theme; `report` hears every change of the working theme. */
  constructor(current: ThemeRecord, report: (theme: ThemeRecord) => void) {
    this.working = $state.raw(copyTheme(current));
    this.name = $state(current.name);
    this.#shown = current;
    this.#report = report;
  }

  #startFrom(theme: ThemeRecord): void {
    this.working = copyTheme(theme);
    this.name = theme.name;
    this.effect = "none";
    this.opacity = 100;
  }

  #change(theme: ThemeRecord): void {
    if (this.#closed) return;
    this.working = theme;
    this.#shown = theme;
    this.#report(theme);
  }

  /** Asks for the saved themes and the installed fonts, without waiting for either. */
  start(): void {
    void this.refreshSaved();
    callCommand("list_system_fonts").then(
      (fonts) => {
        this.systemFonts = fonts;
      },
      () => undefined,
    );
  }

  /** The panel went away: nothing that ends afterwards reaches the window any more. */
  close(): void {
    this.#closed = true;
  }

  /** Lists the theme store again; a failure empties the list. */
  async refreshSaved(): Promise<void> {
    try {
      this.savedThemes = await callCommand("list_custom_themes");
    } catch {
      this.savedThemes = [];
    }
  }

  /**
   * The window's theme as it stands now. A record other than the one last reported was chosen
   * elsewhere (the settings panel beside this one): the editor starts again from it, reporting
   * nothing. Compared by record, not by id, so a built-in chosen again after its colours were
   * edited here is followed too.
   */
  follow(current: ThemeRecord): void {
    if (current === this.#shown) return;
    this.#shown = current;
    this.#startFrom(current);
  }

  /** A base theme: a copy of the built-in under the id "custom", with its name, effect none. */
  chooseBase(base: ThemeRecord): void {
    this.name = base.name;
    this.effect = "none";
    this.opacity = 100;
    this.#change(fromBase(base));
  }

  /** Back to the built-in of the window's theme, or to "dark" for any other theme. */
  reset(current: ThemeRecord): void {
    this.chooseBase(resetBase(current));
  }

  setColor(key: ColorKey, color: string): void {
    this.#change(withColor(this.working, key, color));
  }

  /** A picker movement: its six digits, keeping the colour's alpha. */
  pickColor(key: ColorKey, picked: string): void {
    this.setColor(key, pickedColor(this.working.colors[key], picked));
  }

  /**
   * A committed hex field: a colour is taken exactly as typed; anything else changes nothing.
   * Answers the text the field should show afterwards.
   */
  commitHex(key: ColorKey, typed: string): string {
    const color = committedHex(typed);
    if (color !== null) this.setColor(key, color);
    return this.working.colors[key];
  }

  /**
   * Frost or None. Frost from a full opacity starts at 80 %; None brings the opacity back to 100.
   * The backdrop filter itself follows the backgrounds' alpha where the window applies the theme.
   */
  chooseEffect(effect: WindowEffect): void {
    this.effect = effect;
    if (effect === "acrylic" && this.opacity === 100) this.setOpacity(frostOpacity);
    else if (effect === "none" && this.opacity !== 100) this.setOpacity(100);
  }

  /** A background opacity: the three backgrounds take its alpha. */
  setOpacity(opacity: number): void {
    this.opacity = opacity;
    this.#change(withOpacity(this.working, opacity));
  }

  // ── Theme files ───────────────────────────────────────────────────────────

  /**
   * Saves the working theme into the theme store under the name field's name (or "My Theme").
   * Different names can share a file name ("Ocean?" and "Ocean!"); a file that holds another
   * theme is replaced only after the user says Yes.
   */
  async save(): Promise<void> {
    this.success = null;
    this.error = null;
    const name = savedName(this.name, text("theme.namePlaceholder"));
    const fileName = themeFileName(name);
    const other = await this.#otherThemeIn(fileName, name);
    if (other !== null && !(await this.#confirm(text("theme.replaceOther", { name: other })))) return;
    try {
      await callCommand("save_custom_theme", {
        filename: fileName,
        content: themeFileText(savedTheme(this.working, name)),
      });
    } catch (error) {
      this.error = { key: "theme.saveError", params: { error: String(error) } };
      return;
    }
    this.success = { key: "theme.saveSuccess", params: { name } };
    await this.refreshSaved();
  }

  /**
   * The name of the theme that `fileName` holds when it is not `name`: the theme's own name, or the
   * name the list shows when the file is listed but unreadable. Null when the file holds `name` or
   * is not there.
   */
  async #otherThemeIn(fileName: string, name: string): Promise<string | null> {
    let content: string;
    try {
      content = await callCommand("load_custom_theme", { filename: fileName });
    } catch {
      return this.savedThemes.includes(fileName) ? listedThemeName(fileName) : null;
    }
    const reading = readThemeFile(content);
    if (reading.kind !== "theme") return listedThemeName(fileName);
    return reading.theme.name === name ? null : reading.theme.name;
  }

  /** A warning question; a box that could not be shown counts as No. */
  async #confirm(message: string): Promise<boolean> {
    try {
      return await ask(message, { title: questionTitle, kind: "warning" });
    } catch {
      return false;
    }
  }

  /** Loads a saved theme; a file that holds no usable theme is passed over without a word. */
  async load(fileName: string): Promise<void> {
    let content: string;
    try {
      content = await callCommand("load_custom_theme", { filename: fileName });
    } catch (error) {
      this.error = { key: "theme.loadError", params: { error: String(error) } };
      return;
    }
    const reading = readThemeFile(content);
    if (reading.kind === "unparsable")
      this.error = { key: "theme.loadError", params: { error: reading.error } };
    else if (reading.kind === "theme") this.#takeFromFile(reading.theme);
  }

  #takeFromFile(theme: ThemeRecord): void {
    this.name = theme.name;
    this.#change(theme);
  }

  /** Deletes a saved theme after the user says Yes to the question naming its file. */
  async remove(fileName: string): Promise<void> {
    if (!(await this.#confirm(text("theme.confirmDelete", { name: fileName })))) return;
    try {
      await callCommand("delete_custom_theme", { filename: fileName });
    } catch (error) {
      this.error = { key: "theme.deleteError", params: { error: String(error) } };
    }
    await this.refreshSaved();
  }

  /**
   * Writes the working theme, with its own id, to a file the user names in the save dialog; the
   * host refuses a file that an import would refuse.
   */
  async exportTheme(): Promise<void> {
    const theme = exportedTheme(this.working, this.name);
    try {
      const path = await save({ filters: themeFilter(), defaultPath: exportFileName(theme.name) });
      if (path === null) return;
      await callCommand("export_theme_file", { path, content: themeFileText(theme) });
    } catch (error) {
      this.error = { key: "theme.saveError", params: { error: String(error) } };
    }
  }

  /**
   * Reads a theme file the user picks in the open dialog and makes it the working theme; the host
   * refuses a file beyond the theme files' bound before its text crosses.
   */
  async importTheme(): Promise<void> {
    let content: string;
    try {
      const path = await open({ filters: themeFilter() });
      if (path === null) return;
      content = await callCommand("import_theme_file", { path });
    } catch (error) {
      this.error = { key: "theme.importError", params: { error: String(error) } };
      return;
    }
    const reading = readThemeFile(content);
    if (reading.kind === "unparsable") {
      this.error = { key: "theme.importError", params: { error: reading.error } };
    } else if (reading.kind === "invalid") {
      this.error = { key: "theme.importInvalid" };
    } else {
      this.#takeFromFile(reading.theme);
      this.success = { key: "theme.importSuccess", params: { name: reading.theme.name } };
    }
  }
}

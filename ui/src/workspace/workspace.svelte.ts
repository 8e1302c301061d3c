// The workspace: the one document and its file workflow, the page's copy of the settings, which
// panels show, and the window's close and drop handling. Components only show this state and
// call its actions.

import { Text, type ChangeSet } from "@codemirror/state";
import { fromStore } from "svelte/store";

import { applyCursorBlink, applyUiRadius, applyWindowRadius } from "../appearance/applyTheme";
import { effectiveThemeId } from "../appearance/effectiveTheme";
import { builtInTheme, defaultTheme, type ThemeRecord } from "../appearance/themes";
import { applyWindowTheme } from "../appearance/windowTheme";
import { languageFromPath, loadLanguageMode } from "../editor/languages";
import { translate, type Language, type MessageParams } from "../i18n/catalog";
import { locale, setLocale as switchLocale } from "../i18n/locale";
import {
  initialSettings,
  restoreSettings,
  reportSettingsTo,
  settingsRecord,
  steppedFontSize,
  type MirroredSettings,
  type PanelSettingKey,
  type PanelSettings,
  type SettingReports,
} from "../settings/settings";
import { answerWithin, textAnswerBoundMs } from "../shell/answerBound";
import {
  callCommand,
  type ChangedOnDisk,
  encodingNames,
  type EncodingName,
  type LeftoverBackup,
  type LineEnding,
  type OpenedDocument,
  type RecoveredDocument,
  type RestoredDraft,
  type SavedFile,
  type StartFile,
  type UnencodableCharacter,
} from "../shell/commands";
import {
  ask,
  choose,
  message,
  openWithEncoding,
  save,
  type ChoiceButton,
  type ChooseOptions,
  type DialogFilter,
  type PickedFile,
} from "../shell/dialogs";
import type { Unsubscribe } from "../shell/events";
import {
  destroy,
  onCloseRequested,
  onDragDrop,
  releaseMemory,
  setTitle,
  type CloseRequestedEvent,
  type DragDropEvent,
} from "../shell/window";
import { beginPanelDrag, panelWidthRange } from "./panelResize";
import { CloseQuestion } from "./closeQuestion";
import { insertsLoneSurrogate } from "./loneSurrogates";
import { DiskChangeReaction } from "./diskChanges";
import { DiskComparison } from "./diskComparison.svelte";
import { displayName, documentTitle, windowTitle, withRecentFile } from "./paths";
import { DelayedProgress } from "./progress.svelte";
import { draftTime } from "./draftRestore";
import { focusScope, moveFocus } from "./focusOrder";
import { offerLeftoverBackup } from "./leftoverBackup";
import { linesOf, readOpenedText } from "./openedText";
import { shortcutFor, suppressesDefault, type ShortcutAction } from "./shortcuts";
import { readAhead, showPage, type OpenWay } from "./startDocument";
import { StatusNotice } from "./statusNotice.svelte";
import { followDraftStatus } from "./draftNotice";
import { offerWaitingDrafts } from "./waitingDrafts";
import { DocumentSync } from "./documentSync";
import { scheduleUpdateFlow } from "./updateFlow";

/** The editor view's operations the workspace uses. */
export interface EditorHandle {
  /** The current text, LF line breaks only. */
  getContent(): string;
  focus(): void;
  /** Opens the search panel, or closes it when open. */
  triggerSearch(): void;
  /** Whether the keyboard focus is inside the editor view. */
  hasFocus(): boolean;
  /** The cursor's line and the scroll position, kept across a reload of the file. */
  place?(): EditorPlace;
  restorePlace?(place: EditorPlace): void;
  /** Puts the cursor at a UTF-16 offset of the text and brings it into view. */
  placeCursor?(offset: number): void;
}

/** Where the user is in the text: the cursor's line (1-based) and the scroll offset in pixels. */
export interface EditorPlace {
  line: number;
  scrollTop: number;
}

/** Which side panels and modal panels exist; one that does not is never opened. */
export interface PanelAvailability {
  settings: boolean;
  themeEditor: boolean;
  help: boolean;
}

/** How a document's text is kept in its file. */
type DocumentFormat = Pick<OpenedDocument, "encoding" | "lineEnding" | "mixedLineEnds">;

/** A new document, and one whose format is not known (text kept from before a reload), is UTF-8 with LF. */
const newDocumentFormat: DocumentFormat = { encoding: "UTF-8", lineEnding: "LF", mixedLineEnds: false };

/**
 * A document of this many characters or more leaves garbage enough behind when it is replaced
 * (its text, or the pieces and lines a new one was built from) to have the page's memory
 * collected at once rather than a minute or more later.
 */
const largeDocumentLength = 1_000_000;

/** The title of every question the workspace asks. */
const questionTitle = "korvane";

/** The text-file filter's extensions: Open lists a few more than Save As. */
const saveExtensions = "txt md js ts html css py rs json".split(" ");
const openExtensions = "txt md js ts jsx tsx html css py rs json yaml yml".split(" ");

/** The workspace's state and actions; one per window. */
export class Workspace {
  /** Path of the open file; null while untitled. */
  filePath: string | null = $state(null);
  /**
   * The text a new editor view starts with (LF-only lines): empty after New, the file's text after
   * Open. Edits do not come back here, since building the whole text per keystroke grows with the
   * document; the text to save is read from the view.
   */
  content: Text = $state.raw(Text.empty);
  /** Set by every edit; cleared by New, by a successful Open and by a write of the current text. */
  isDirty = $state(false);
  /** The encoding the document was read in and is saved in. */
  encoding: EncodingName = $state("UTF-8");
  /** The line end every line break is saved with. */
  lineEnding: LineEnding = $state("LF");
  /** Whether the file held more than one kind of line end when it was read; cleared by its first save. */
  mixedLineEnds = $state(false);
  /** Bumped by New and Open; each value is a new editor view. */
  editorKey = $state(0);
  /** Set when another program removed the document's file; cleared when it is written or replaced. */
  deletedOnDisk = $state(false);
  /** Whether the bar shows that another program changed the file under unsaved edits. */
  diskChangeBar = $state(false);
  /** What the status bar says of the file on disk (a catalog key under `disk.`), until the next edit or document. */
  diskNotice: "reloaded" | null = $state(null);
  cursorLine = $state(1);
  cursorColumn = $state(1);
  charCount = $state(0);
  /** When the draft shown at start was written, as the status bar names it; null once saved or replaced. */
  restoredFrom: string | null = $state(null);
  /**
   * Whether the document the window starts with (a file named on the command line, a draft, the
   * file or text kept across a reload of the page) may still be on its way: meanwhile the editor
   * takes no keys, so nothing is typed into a document about to be replaced.
   */
  starting = $state(true);

  /** The page's copy of the stored settings; `theme` is the current theme id ("custom" for the theme editor's). */
  settings: MirroredSettings = $state(initialSettings());
  /** The current theme record: the built-in one of the id, or one taken from the theme editor. */
  theme: ThemeRecord = $state.raw(defaultTheme);

  showHelp = $state(false);
  showSettings = $state(false);
  showThemeEditor = $state(false);
  showRecent = $state(false);
  isDragOver = $state(false);
  panelWidth: number = $state(panelWidthRange.initial);
  resizing = $state(false);

  /** The editor view, once it is shown. */
  editor: EditorHandle | undefined;
  /** An open or a save that takes long enough to be shown as under way. */
  readonly progress = new DelayedProgress();
  /** A one-off notice in the status bar. */
  readonly notice = new StatusNotice();

  readonly #locale = fromStore(locale);
  readonly #panels: PanelAvailability;
  /** Bumped by every edit and every new document: a write clears the dirty flag only if it is unchanged. */
  #version = 0;
  /** The host's copy of the document, kept current from the editor's changes. */
  readonly #sync = new DocumentSync(
    () => (this.editor ? this.editor.getContent() : this.content.toString()),
    () => ({
      path: this.filePath,
      encoding: this.encoding,
      lineEnding: this.lineEnding,
      dirty: this.isDirty,
    }),
  );
  /** What the window does when another program changes the document's file; the bar's buttons call it. */
  readonly diskChanges: DiskChangeReaction = new DiskChangeReaction({
    path: () => this.filePath,
    isDirty: () => this.isDirty,
    reload: () => this.#reloadFromDisk(),
    overwrite: () => this.#overwrite(),
    compare: () => this.comparison.open(),
    markDeleted: () => {
      const wasDirty = this.isDirty;
      this.deletedOnDisk = true;
      this.handleEdit();
      this.#deletion = { version: this.#version, wasDirty };
    },
    markRestored: () => {
      if (!this.deletedOnDisk) return;
      this.deletedOnDisk = false;
      // Nothing typed since the file went: the document is as clean as it was before.
      if (this.#deletion && !this.#deletion.wasDirty && this.#deletion.version === this.#version) {
        this.isDirty = false;
      }
      this.#deletion = null;
    },
    showBar: (shown) => (this.diskChangeBar = shown),
    choose: (question, buttons, options) => this.#choose(question, buttons, options),
    text: (key) => this.#text(key),
  });
  /** The file on disk beside the unsaved text. */
  readonly comparison: DiskComparison = new DiskComparison({
    readDisk: () => this.#readDisk(),
    mine: () => this.editor?.getContent() ?? this.content.toString(),
    takeText: (text) => this.#takeText(text),
    overwrite: () => this.#overwrite(),
    reload: () => this.diskChanges.reload(),
    readFailed: (error) => message(this.#text("dialog.openError", { error })),
  });
  readonly #closeQuestion = new CloseQuestion({
    isDirty: () => this.isDirty,
    name: () => this.displayName,
    save: () => this.saveDocument(),
    discard: () => this.#sync.discard(),
    choose: (question, buttons, options) => this.#choose(question, buttons, options),
    text: (key, params) => this.#text(key, params),
  });
  /** The edit count right after the file was found removed, and whether there were unsaved changes before. */
  #deletion: { version: number; wasDirty: boolean } | null = null;
  #closeQuestionOpen = false;
  /** Bumped by every open: a file still arriving when another open begins is dropped. */
  #opens = 0;
  /** The dirty flag and version when an input method's composition began. */
  #beforeComposition = { isDirty: false, version: 0 };

  constructor(panels: PanelAvailability) {
    this.#panels = panels;
  }

  /** The file name of the document, or the untitled text. */
  readonly displayName: string = $derived(
    displayName(this.filePath, translate(this.#locale.current, "editor.untitled")),
  );
  /** The name the titles show: the display name, and whether the file was removed. */
  readonly #titleName: string = $derived(
    this.deletedOnDisk
      ? `${this.displayName} ${translate(this.#locale.current, "disk.deleted")}`
      : this.displayName,
  );
  /** The title bar's text. */
  readonly title: string = $derived(documentTitle(this.#titleName));
  readonly languageId: string = $derived(languageFromPath(this.filePath));
  /** The theme id the editor view styles itself by. */
  readonly editorThemeId: string = $derived(effectiveThemeId(this.settings.theme, this.theme));

  /** Whether the side panel area is shown: only for panels that exist. */
  get sidePanelOpen(): boolean {
    return (this.showSettings && this.#panels.settings) || (this.showThemeEditor && this.#panels.themeEditor);
  }

  #text(key: string, params?: MessageParams): string {
    return translate(this.#locale.current, key, params);
  }

  /**
   * Starts the workspace in the window: the theme, radii, caret class, page language and window
   * title follow the state from now on; the key handler is installed; the stored settings are
   * loaded and, at the same time, the file named on the command line (read ahead by the host) is
   * opened; the page, hidden until then, is shown; unsaved text the host kept from before a
   * reload of the page comes back; the editor view gets the focus; the update offer is timed;
   * then close requests and file drops are taken. The steps after the settings come also when
   * they could not be read. Answers a function that undoes all of it, also when called before the
   * start has finished.
   */
  start(): () => void {
    const cleanups: Unsubscribe[] = [];
    let stopped = false;
    const keep = (cleanup: Unsubscribe) => (stopped ? cleanup() : cleanups.push(cleanup));

    keep(
      $effect.root(() => {
        $effect(() => applyWindowTheme(this.theme, this.settings.uiOpacity));
        $effect(() => applyUiRadius(this.settings.uiRadius));
        $effect(() => applyWindowRadius(this.settings.windowRadius));
        $effect(() => applyCursorBlink(this.settings.cursorBlink));
        // The page's language picks the forms of its characters' fonts and a screen reader's voice.
        $effect(() => {
          document.documentElement.lang = this.#locale.current;
        });
        $effect(() => {
          setTitle(windowTitle(this.#titleName, this.isDirty)).catch(() => undefined);
        });
        $effect(() => this.#sync.describe());
      }),
    );
    const onKey = (event: KeyboardEvent) => this.handleKey(event);
    window.addEventListener("keydown", onKey);
    keep(() => window.removeEventListener("keydown", onKey));

    // The settings are asked for first: the host answers in the order asked, so they are in
    // place before the start file's text arrives and its entry joins the stored recent list.
    const settingsLoaded = this.loadSettings();
    const startFile = this.#openStartFile();
    void (async () => {
      await settingsLoaded;
      showPage();
      const recovered = this.#recoverUnsavedText();
      void Promise.allSettled([startFile, recovered]).then(() => {
        this.starting = false;
        // On the next frame the editor takes keys again.
        if (!stopped) requestAnimationFrame(() => this.editor?.focus());
      });
      await recovered;
      if (stopped) return;
      keep(
        scheduleUpdateFlow({
          text: (key, params) => this.#text(key, params),
          confirmRestart: async () => !this.isDirty || (await this.#askQuit()),
        }),
      );
      for (const subscribe of [
        () => onCloseRequested((event) => this.handleCloseRequest(event)),
        () => onDragDrop((event) => this.handleDragDrop(event)),
        () => this.diskChanges.subscribe(),
        () => followDraftStatus((notice) => this.notice.show(notice)),
      ]) {
        try {
          keep(await subscribe());
        } catch {
          // Without the subscription the window keeps the shell's own behaviour.
        }
      }
      await offerWaitingDrafts(this.#locale.current);
    })();

    return () => {
      stopped = true;
      for (const cleanup of cleanups.splice(0).reverse()) cleanup();
    };
  }

  // ── Settings ──────────────────────────────────────────────────────────────

  /**
   * Takes over the stored settings; on any failure the defaults stay and nothing is said. Values
   * are written into the current record one by one, so inputs that did not change rebuild nothing.
   */
  async loadSettings(): Promise<void> {
    let stored: unknown;
    try {
      stored = await callCommand("get_settings");
    } catch {
      return;
    }
    const restored = restoreSettings(stored);
    Object.assign(this.settings, restored.settings);
    this.theme = restored.theme;
    if (restored.language) switchLocale(restored.language);
  }

  /**
   * Sends the complete record at once, neither awaited nor delayed; a failure is ignored. A file
   * the host could not read is kept aside by the save that replaces it, and the status bar says so.
   */
  saveSettings(): void {
    const record = settingsRecord($state.snapshot(this.settings), this.#locale.current);
    callCommand("save_settings", { settings: record }).then(
      (keptAs) => keptAs && this.notice.show({ key: "settings.unreadableKept", params: { name: keptAs } }),
      () => undefined,
    );
  }

  /** Stores one setting reported by a panel and saves; a theme id goes through `selectTheme`. */
  changeSetting<K extends PanelSettingKey>(key: K, value: PanelSettings[K]): void {
    if (key === "theme") return this.selectTheme(value as string);
    (this.settings as PanelSettings)[key] = value;
    this.saveSettings();
  }

  /** The side panels' report of each setting, `on<key>change`, all going to `changeSetting`. */
  readonly settingReports: SettingReports = reportSettingsTo((key, value) => this.changeSetting(key, value));

  /** Makes `id` the current theme id (and its built-in record current, when there is one) and saves. */
  selectTheme(id: string): void {
    this.settings.theme = id;
    const record = builtInTheme(id);
    if (record) this.theme = record;
    this.saveSettings();
  }

  /** Takes a theme from the theme editor: its record becomes current under the id "custom", unsaved. */
  takeCustomTheme(record: ThemeRecord): void {
    this.theme = record;
    this.settings.theme = "custom";
  }

  /** Switches the interface language and saves it. */
  setLocale(code: Language): void {
    switchLocale(code, () => this.saveSettings());
  }

  /** One step of the editor font size up or down, within 8 to 32, saved even when it stayed. */
  stepFontSize(step: 1 | -1): void {
    this.settings.fontSize = steppedFontSize(this.settings.fontSize, step);
    this.saveSettings();
  }

  // ── The editor view's reports ─────────────────────────────────────────────

  /** An edit in the editor view: the document has unsaved changes. */
  handleEdit(): void {
    this.#version++;
    this.isDirty = true;
    this.diskNotice = null;
  }

  /** The editor's changes of one update, and its selection head after them: the host's copy follows. */
  handleChanges(changes: ChangeSet, cursor: number): void {
    this.#sync.changed(changes, cursor);
    if (insertsLoneSurrogate(changes)) this.notice.show({ key: "editor.loneSurrogate" });
  }

  /** An input method began composing: the document as it stands may come back. */
  handleCompositionStart(): void {
    this.#beforeComposition = { isDirty: this.isDirty, version: this.#version };
  }

  /**
   * A composition was dropped (Escape in the input method): the text is what it was when it
   * began, so the document is as clean as it was then, and a write begun before it still counts.
   */
  handleCompositionDropped(): void {
    this.isDirty = this.#beforeComposition.isDirty;
    this.#version = this.#beforeComposition.version;
  }

  /** The editor view's cursor line and column (1-based) and the document length. */
  handleCursor(line: number, column: number, length: number): void {
    this.cursorLine = line;
    this.cursorColumn = column;
    this.charCount = length;
  }

  // ── Files ─────────────────────────────────────────────────────────────────

  /** Yes at once for a clean document; otherwise the user's answer to the unsaved-changes question. */
  async confirmDiscard(): Promise<boolean> {
    if (!this.isDirty) return true;
    return this.#askYes("dialog.unsavedContinue");
  }

  async #askYes(key: string): Promise<boolean> {
    return this.#askYesTo(this.#text(key));
  }

  async #askYesTo(question: string): Promise<boolean> {
    try {
      return await ask(question, { title: questionTitle, kind: "warning" });
    } catch {
      return false;
    }
  }

  /** A question with named buttons, titled as every question; a box that cannot be shown is the safe choice. */
  async #choose<Choice extends string>(
    question: string,
    buttons: ChoiceButton<Choice>[],
    options: ChooseOptions<Choice>,
  ): Promise<Choice> {
    try {
      return await choose(question, buttons, { title: questionTitle, ...options });
    } catch {
      return options.cancel;
    }
  }

  #replaceDocument(
    path: string | null,
    text: string | Text,
    format: DocumentFormat = newDocumentFormat,
  ): void {
    const lines = typeof text === "string" ? linesOf(text) : text;
    const largeLetGo = Math.max(this.charCount, lines.length) >= largeDocumentLength;
    this.#version++;
    this.filePath = path;
    this.content = lines;
    this.isDirty = false;
    this.encoding = format.encoding;
    this.lineEnding = format.lineEnding;
    this.mixedLineEnds = format.mixedLineEnds;
    this.deletedOnDisk = false;
    this.diskChangeBar = false;
    this.diskNotice = null;
    this.restoredFrom = null;
    // The new view reports nothing until the user moves or types: the status bar starts from its
    // cursor at the start and its length, which counts a CR LF pair as one line break.
    this.handleCursor(1, 1, lines.length);
    this.editorKey++;
    // On the next frame the new editor view exists and the old one is gone.
    requestAnimationFrame(() => {
      this.editor?.focus();
      if (largeLetGo) releaseMemory().catch(() => undefined);
    });
  }

  /** New: after the unsaved-changes question, an empty untitled document in a new editor view. */
  async newDocument(): Promise<void> {
    if (!(await this.confirmDiscard())) return;
    this.#replaceDocument(null, "");
    this.#sync.replace("");
    this.#watch(null);
  }

  /** Tells the host which file to watch for changes by other programs; none while untitled. */
  #watch(path: string | null): void {
    callCommand("watch_document", { path }).catch(() => undefined);
  }

  /** Writes the document over its file, whatever another program left there. */
  async #overwrite(): Promise<void> {
    if (this.filePath !== null) await this.writeDocument(this.filePath, this.encoding, true);
  }

  /** The document's file as it is on disk now, read in the document's encoding. */
  async #readDisk(): Promise<string> {
    if (this.filePath === null) throw new Error("untitled");
    const opened = await callCommand("open_document", { path: this.filePath, encoding: this.encoding });
    const text = await readOpenedText(opened, () => false);
    return text?.toString() ?? "";
  }

  /** `text` becomes the document's text, unsaved, in a new editor view; the file and its format stay. */
  #takeText(text: string): void {
    const place = this.editor?.place?.();
    const format = {
      encoding: this.encoding,
      lineEnding: this.lineEnding,
      mixedLineEnds: this.mixedLineEnds,
    };
    const { deletedOnDisk, diskChangeBar } = this;
    this.#replaceDocument(this.filePath, text, format);
    // The text is still the user's unsaved version of a file another program changed.
    this.deletedOnDisk = deletedOnDisk;
    this.diskChangeBar = diskChangeBar;
    this.isDirty = true;
    this.#sync.replace(text);
    requestAnimationFrame(() => place && this.editor?.restorePlace?.(place));
  }

  /**
   * Reads the document's file again in its encoding after another program changed it, keeping the
   * cursor's line and the scroll position as far as the new text reaches.
   */
  async #reloadFromDisk(): Promise<void> {
    const path = this.filePath;
    if (path === null) return;
    const place = this.editor?.place?.();
    const editorKey = this.editorKey;
    await this.#open(path, { encoding: this.encoding });
    if (this.editorKey === editorKey) return;
    this.diskNotice = "reloaded";
    // On the next frame the new editor view exists.
    requestAnimationFrame(() => place && this.editor?.restorePlace?.(place));
  }

  /**
   * After the page's web process died and the page was loaded again, the text the host kept
   * comes back as the document, still unsaved, or else its saved file; edits made before it
   * arrived are never replaced.
   */
  async #recoverUnsavedText(): Promise<void> {
    const version = this.#version;
    let kept: RecoveredDocument | null;
    try {
      kept = await callCommand("recover_document");
    } catch {
      return;
    }
    // A draft shown at start is what the host keeps: it is there already.
    if (this.#version !== version || this.restoredFrom !== null) return;
    if (!kept) return this.#reopenSavedFile();
    this.#replaceDocument(kept.path, kept.text, { ...kept, mixedLineEnds: false });
    this.isDirty = true;
    // The host watched the file all along, as it was last read or written.
    this.#sync.resume(kept.version);
    this.#placeCursorSoon(kept.cursor);
  }

  /**
   * After the page's web process died and the page was loaded again, a document that was its
   * file as last opened or saved comes back as that file, read again in its encoding, with the
   * cursor where it was; unless another document came or is on its way meanwhile.
   */
  async #reopenSavedFile(): Promise<void> {
    const [version, opens] = [this.#version, this.#opens];
    let saved: SavedFile | null;
    try {
      saved = await callCommand("recover_saved_file");
    } catch {
      return;
    }
    const replaced =
      opens > 0 || this.#opens !== opens || this.#version !== version || this.filePath !== null;
    if (!saved || replaced) return;
    const editorKey = this.editorKey;
    await this.#open(saved.path, { encoding: saved.encoding, atStart: true });
    if (this.editorKey !== editorKey) this.#placeCursorSoon(saved.cursor);
  }

  /** On the next frame, when the new editor view exists, puts its cursor at `offset`. */
  #placeCursorSoon(offset: number): void {
    requestAnimationFrame(() => this.editor?.placeCursor?.(offset));
  }

  /**
   * The file named on the command line, which the host hands over once: opened as Open opens a
   * file, from what the host read while the page started; where nothing is yet but the folder
   * is, an empty document with that name, which the first save creates; in a folder that does
   * not exist, a message, and the document stays untitled. A document already changed meanwhile
   * is never replaced by an empty one.
   */
  async #openStartFile(): Promise<void> {
    const version = this.#version;
    let start: StartFile | null;
    try {
      start = await callCommand("take_start_file");
    } catch {
      return;
    }
    if (start?.kind === "draft") this.#showDraft(start, version);
    else if (start?.kind === "file")
      await this.#open(start.path, { opening: readAhead(start), atStart: true });
    else if (start?.kind === "new" && this.#version === version) {
      this.#replaceDocument(start.path, "");
      this.#watch(start.path);
      this.#sync.replace("");
    } else if (start?.kind === "missing-folder") {
      message(this.#text("dialog.startFolderMissing", { path: start.path }));
    }
  }

  /**
   * A draft left by a window that ended without saving, shown as Open would show its file, then
   * unsaved, with the cursor where it was; the host keeps it until it is saved. The host watches
   * its file as it was when the draft was written: a change made since by another program is
   * met as one made now. Edits made before it arrived are never replaced.
   */
  #showDraft(draft: RestoredDraft, version: number): void {
    if (this.#version !== version) return;
    this.#replaceDocument(draft.path, draft.text, { ...draft, mixedLineEnds: false });
    this.isDirty = true;
    // The host starts with the draft as its copy: the text does not cross back.
    this.#sync.startFrom(draft.text);
    this.restoredFrom = draftTime(draft.time);
    this.#placeCursorSoon(draft.cursor);
    if (draft.path !== null && draft.diskChange !== null) {
      this.diskChanges.handle({ path: draft.path, kind: draft.diskChange });
    }
  }

  /**
   * Open: the unsaved-changes question first, then the open dialog, then the chosen file, in the
   * encoding chosen beside the file list or, when left to detection, the one the host finds.
   */
  async openDocument(): Promise<void> {
    if (!(await this.confirmDiscard())) return;
    let picked: PickedFile | null;
    try {
      picked = await openWithEncoding(
        {
          filters: [
            { name: this.#text("dialog.filterText"), extensions: openExtensions },
            { name: this.#text("dialog.filterAll"), extensions: ["*"] },
          ],
        },
        {
          label: this.#text("dialog.encodingChoice"),
          detected: this.#text("dialog.encodingDetected"),
          encodings: encodingNames,
        },
      );
    } catch {
      return;
    }
    if (picked === null) return;
    const { path, encoding } = picked;
    await this.#open(path, {
      encoding: encodingNames.find((name) => name === encoding),
    });
  }

  /**
   * Reads `path` and makes it the document, on top of the recent list. A failed read shows its
   * text and changes nothing. Reading a large file takes a while: when the document was edited
   * meanwhile, the unsaved-changes question is asked again before those edits are replaced.
   */
  async openPath(path: string): Promise<void> {
    await this.#open(path);
  }

  /**
   * Reads the document's file again as `encoding`, after the unsaved-changes question; a file
   * that is not valid in it shows the error and the document stays as it was.
   */
  async reopenWithEncoding(encoding: EncodingName): Promise<void> {
    const path = this.filePath;
    if (path === null || !(await this.confirmDiscard())) return;
    await this.#open(path, { encoding });
  }

  /**
   * Opens `path` as `openPath` does, the way `way` says. The text comes in pieces, the window
   * answering between them; a document replaced meanwhile (New, another open) drops what is still
   * to come, silently.
   */
  async #open(path: string, { encoding, opening, atStart = false }: OpenWay = {}): Promise<void> {
    const version = this.#version;
    const editorKey = this.editorKey;
    const open = ++this.#opens;
    const dropped = () => this.editorKey !== editorKey || this.#opens !== open;
    const done = this.progress.begin("opening");
    // The syntax mode loads while the file is read, so the view is built once, in its mode.
    const mode = loadLanguageMode(languageFromPath(path)).catch(() => undefined);
    let opened: OpenedDocument;
    let text: Text | null;
    try {
      opened = await (opening ?? callCommand("open_document", encoding ? { path, encoding } : { path }));
      text = dropped() ? null : await readOpenedText(opened, dropped);
      await mode;
    } catch (error) {
      done();
      if (!dropped()) message(this.#text("dialog.openError", { error: String(error) }));
      return;
    }
    if (text === null || dropped()) {
      done();
      return;
    }
    if (this.#version !== version && !atStart) {
      done();
      if (!(await this.confirmDiscard())) return;
    }
    this.#replaceDocument(path, text, opened);
    this.#sync.adopt(opened.document);
    this.#watch(path);
    // The new view is built from the text before the next frame, which shows it without the progress.
    requestAnimationFrame(done);
    this.addRecentFile(path);
    if (opened.leftoverBackup) await this.#offerLeftoverBackup(path, opened.leftoverBackup);
  }

  /** The earlier content an unfinished save left, offered back: Yes makes it the text, unsaved. */
  async #offerLeftoverBackup(path: string, backup: LeftoverBackup): Promise<void> {
    const version = this.#version;
    const restored = await offerLeftoverBackup(backup, this.#locale.current);
    if (!restored || this.#version !== version) return;
    this.#replaceDocument(path, restored.text, restored);
    this.isDirty = true;
    // The host holds the copy it just read: it becomes the document without crossing again.
    this.#sync.adopt(restored.document);
  }

  /** Puts `path` on top of the recent list and saves. */
  addRecentFile(path: string): void {
    this.settings.recentFiles = withRecentFile(this.settings.recentFiles, path);
    this.saveSettings();
  }

  /**
   * A recent entry chosen: the dropdown closes and the keyboard goes back to the text, then the
   * entry opens after the unsaved-changes question.
   */
  async openRecent(path: string): Promise<void> {
    this.closeRecent();
    if (await this.confirmDiscard()) await this.openPath(path);
  }

  /** Save: Save As for an untitled document, else a write to its file. Answers whether the text was written. */
  async saveDocument(): Promise<boolean> {
    if (this.filePath === null) return this.saveDocumentAs();
    return this.writeDocument(this.filePath);
  }

  /** Saves in `encoding` (through Save As when untitled); once written, it is the document's encoding. */
  async saveWithEncoding(encoding: EncodingName): Promise<void> {
    if (this.filePath === null) await this.saveDocumentAs(encoding);
    else await this.writeDocument(this.filePath, encoding);
  }

  /** A line end chosen for the document: a different one is an unsaved change, written by the next save. */
  setLineEnding(lineEnding: LineEnding): void {
    if (lineEnding === this.lineEnding) return;
    this.lineEnding = lineEnding;
    this.handleEdit();
  }

  /**
   * Save As: the save dialog, then a write; only a successful write renames the document. Answers
   * whether the text was written.
   */
  async saveDocumentAs(encoding: EncodingName = this.encoding): Promise<boolean> {
    let path: string | null;
    try {
      path = await save({
        filters: [
          { name: this.#text("dialog.filterText"), extensions: saveExtensions },
          { name: this.#text("dialog.filterAll"), extensions: ["*"] },
        ] satisfies DialogFilter[],
      });
    } catch {
      return false;
    }
    if (typeof path !== "string") return false;
    const editorKey = this.editorKey;
    // A document opened while the write ran keeps its own name.
    const written = await this.writeDocument(path, encoding);
    if (written && this.editorKey === editorKey) {
      this.filePath = path;
      this.#watch(path);
    }
    return written;
  }

  /**
   * Writes the editor view's text to `path` in `encoding` with the document's line end. Success
   * makes `encoding` the document's and clears the dirty flag unless the document changed while
   * the write ran (those edits are not on disk yet); failure, or no answer within the bound for
   * the text's length, shows the error and leaves everything as it was. A character the encoding
   * cannot hold writes nothing and offers UTF-8 instead. Unless `overwrite`, a file another program
   * changed since it was read or written is not written over: the user is asked first. Answers
   * whether the text was written.
   */
  async writeDocument(
    path: string,
    encoding: EncodingName = this.encoding,
    overwrite = false,
  ): Promise<boolean> {
    const version = this.#version;
    const editorKey = this.editorKey;
    const done = this.progress.begin("saving");
    let refused: UnencodableCharacter | ChangedOnDisk | null;
    try {
      refused = await answerWithin(
        this.#sync.save({
          path,
          encoding,
          lineEnding: this.lineEnding,
          ...(overwrite ? { overwrite } : {}),
        }),
        textAnswerBoundMs(this.charCount),
      );
    } catch (error) {
      this.progress.announce("saveFailed");
      message(this.#text("dialog.saveError", { error: String(error) }));
      return false;
    } finally {
      done();
    }
    if (refused && "changedOnDisk" in refused) {
      // The question's Overwrite writes again, over the change.
      await this.diskChanges.askAtSave();
      return false;
    }
    if (refused) return this.#offerUtf8(path, refused, encoding);
    // A document opened while the write ran keeps the encoding it was read in.
    if (this.editorKey === editorKey) {
      this.encoding = encoding;
      this.mixedLineEnds = false;
    }
    this.progress.announce("saved");
    if (this.editorKey === editorKey) {
      this.deletedOnDisk = false;
      this.diskChangeBar = false;
    }
    if (this.#version === version) {
      this.isDirty = false;
      this.restoredFrom = null;
    }
    return true;
  }

  /**
   * Says which character stopped a save in `encoding` and where; unless that was UTF-8 already,
   * asks whether to save as UTF-8 instead and does so on Yes. Answers whether the text was written.
   */
  async #offerUtf8(path: string, refused: UnencodableCharacter, encoding: EncodingName): Promise<boolean> {
    const codePoint = refused.character.codePointAt(0) ?? 0;
    const why = this.#text("dialog.unencodable", {
      ...refused,
      code: `U+${codePoint.toString(16).toUpperCase().padStart(4, "0")}`,
      encoding,
    });
    if (encoding === "UTF-8") {
      message(why);
      return false;
    }
    const asked = `${why}\n\n${this.#text("dialog.saveAsUtf8")}`;
    return (await this.#askYesTo(asked)) && this.writeDocument(path, "UTF-8");
  }

  /** A step of a file drag from another program; a drop opens the first file after the question. */
  async handleDragDrop(event: DragDropEvent): Promise<void> {
    if (event.type === "over") this.isDragOver = true;
    else if (event.type === "leave") this.isDragOver = false;
    else if (event.type === "drop") {
      this.isDragOver = false;
      const first = event.paths?.[0];
      if (typeof first === "string" && (await this.confirmDiscard())) await this.openPath(first);
    }
  }

  // ── Closing ───────────────────────────────────────────────────────────────

  /**
   * The title bar's close button: with unsaved changes, asks Save, Don't Save or Cancel first,
   * then ends the window.
   */
  async requestClose(): Promise<void> {
    if (await this.#closeQuestion.mayClose()) destroy().catch(() => undefined);
  }

  /**
   * A close asked for by the system: a clean window closes by itself; a dirty one stays unless
   * its changes are saved or let go. A second request while the question is open only keeps the window.
   */
  async handleCloseRequest(event: CloseRequestedEvent): Promise<void> {
    if (!this.isDirty) return;
    event.preventDefault();
    if (await this.#closeQuestion.mayClose()) destroy().catch(() => undefined);
  }

  /** The quit question, asked once at a time; a second asker is told No. */
  async #askQuit(): Promise<boolean> {
    if (this.#closeQuestionOpen) return false;
    this.#closeQuestionOpen = true;
    try {
      const quit = await this.#askYes("dialog.unsavedQuit");
      // The user let the changes go: no draft of them is kept for the next start.
      if (quit) this.#sync.discard();
      return quit;
    } finally {
      this.#closeQuestionOpen = false;
    }
  }

  // ── Panels ────────────────────────────────────────────────────────────────

  /** The toolbar's Settings button: toggles the settings panel, and opening it closes the theme editor. */
  toggleSettingsFromToolbar(): void {
    if (!this.#panels.settings) return;
    if (this.showSettings) return this.closeSettings();
    this.showSettings = true;
    this.showThemeEditor = false;
  }

  /** Ctrl+,: toggles the settings panel alone, so it can show above an open theme editor. */
  toggleSettings(): void {
    if (!this.#panels.settings) return;
    if (this.showSettings) this.closeSettings();
    else this.showSettings = true;
  }

  /** Closes the settings panel; the keyboard goes back to the text. */
  closeSettings(): void {
    this.showSettings = false;
    this.editor?.focus();
  }

  /** Closes the theme editor; the keyboard goes back to the text. */
  closeThemeEditor(): void {
    this.showThemeEditor = false;
    this.editor?.focus();
  }

  /** Closes the recent list; the keyboard goes back to the text. */
  closeRecent(): void {
    this.showRecent = false;
    this.editor?.focus();
  }

  /** The settings panel's request for the theme editor: the two swap. */
  openThemeEditor(): void {
    if (!this.#panels.themeEditor) return;
    this.showSettings = false;
    this.showThemeEditor = true;
  }

  /** Opens the help panel (never toggles it). */
  openHelp(): void {
    if (this.#panels.help) this.showHelp = true;
  }

  /**
   * Escape: closes the first open one of help, recent files, theme editor, settings. The help
   * panel hands the keyboard back to where it was; the others to the text.
   */
  closeTopmost(): void {
    if (this.showHelp) this.showHelp = false;
    else if (this.showRecent) this.closeRecent();
    else if (this.showThemeEditor) this.closeThemeEditor();
    else if (this.showSettings) this.closeSettings();
  }

  /** Starts dragging the side panel's handle at `x`; the width is not saved. */
  beginPanelResize(x: number): void {
    this.resizing = true;
    beginPanelDrag(this.panelWidth, x, {
      onwidth: (width) => (this.panelWidth = width),
      onend: () => (this.resizing = false),
    });
  }

  // ── Keyboard ──────────────────────────────────────────────────────────────

  /**
   * The window-wide key handler. A Tab the text took (a tab typed, lines indented) or one that
   * belongs to a composition moves no focus.
   */
  handleKey(event: KeyboardEvent): void {
    const action = shortcutFor(event);
    if (action === null) return;
    if (
      (action === "focusForward" || action === "focusBackward") &&
      (event.defaultPrevented || event.isComposing)
    )
      return;
    if (suppressesDefault(action)) event.preventDefault();
    this.runShortcut(action);
  }

  /** Carries out what a shortcut asks for. */
  runShortcut(action: ShortcutAction): void {
    switch (action) {
      case "closeTopmost":
        return this.closeTopmost();
      case "openHelp":
        return this.openHelp();
      case "focusForward":
      case "focusBackward":
        moveFocus(focusScope(document), action === "focusBackward");
        return;
      case "newDocument":
        return void this.newDocument();
      case "openDocument":
        return void this.openDocument();
      case "saveDocumentAs":
        return void this.saveDocumentAs();
      case "saveDocument":
        return void this.saveDocument();
      case "triggerSearch":
        return this.editor?.triggerSearch();
      case "toggleSettings":
        return this.toggleSettings();
      case "fontSizeUp":
        return this.stepFontSize(1);
      case "fontSizeDown":
        return this.stepFontSize(-1);
    }
  }
}

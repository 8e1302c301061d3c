// The program's own commands as the page calls them: each name with the arguments it takes and
// the answer it gives. Answers are checked here, once, before any feature uses them; an answer of
// the wrong kind rejects the call as a failed command does, with a plain text.

import { invoke, type CommandArgs } from "./invoke";

/** The encodings a document can be read and written in, in the order the page lists them. */
export const encodingNames = [
  "UTF-8",
  "UTF-8 BOM",
  "UTF-16 LE",
  "UTF-16 BE",
  "UTF-32 LE",
  "UTF-32 BE",
  "Shift_JIS",
  "EUC-JP",
  "ISO-2022-JP",
  "GB18030",
  "Big5",
  "EUC-KR",
  "Windows-1250",
  "Windows-1251",
  "Windows-1252",
  "ISO-8859-1",
  "ISO-8859-2",
  "ISO-8859-5",
  "ISO-8859-7",
  "ISO-8859-9",
  "ISO-8859-15",
  "KOI8-R",
] as const;

/** An encoding's name, as the host reads and writes it. */
export type EncodingName = (typeof encodingNames)[number];

/** The line ends a document can be written with. */
export const lineEndings = ["LF", "CRLF", "CR"] as const;

/** A line end's name. */
export type LineEnding = (typeof lineEndings)[number];

/**
 * A copy of a file's earlier content that a save rewriting the file in place left when its
 * process ended before the save finished: its path, and when it was written (ms since 1970).
 */
export interface LeftoverBackup {
  path: string;
  modified: number;
}

/**
 * A file read as a document: its encoding and its line ends, and the number and count of pieces
 * its text (line ends as in the file) is read in with `read_opened_piece`.
 */
export interface OpenedDocument {
  encoding: EncodingName;
  /** The most frequent line end of the file; LF when it has none. */
  lineEnding: LineEnding;
  /** Whether the file holds more than one kind of line end. */
  mixedLineEnds: boolean;
  /** A copy of the file's earlier content that an unfinished save left, if there is one. */
  leftoverBackup?: LeftoverBackup;
  /** The number the host holds the text by until the page adopts it (`adopt_document`). */
  document: number;
  /** How many pieces the text is read in; none for an empty file. */
  pieces: number;
}

/** Where the document is kept and how, as the host's copy records it. */
export interface DocumentState {
  path: string | null;
  encoding: EncodingName;
  lineEnding: LineEnding;
  dirty: boolean;
}

/** The host's copy of a document with unsaved changes, taken back after the page was loaded again. */
export interface RecoveredDocument {
  path: string | null;
  /** LF line breaks only, as the editor held it. */
  text: string;
  encoding: EncodingName;
  lineEnding: LineEnding;
  /** The UTF-16 offset of the selection head. */
  cursor: number;
  /** The page's number for this state of the text. */
  version: number;
}

/** The file of a saved document, named again after the page was loaded again, and where the cursor was. */
export interface SavedFile {
  path: string;
  encoding: EncodingName;
  /** The UTF-16 offset of the selection head. */
  cursor: number;
}

/** The host's answer when its copy of the text is not the one a call was made for: the page sends it whole. */
export const resend = "resend";

/** The first character a save could not write in the chosen encoding; 1-based line and column. */
export interface UnencodableCharacter {
  character: string;
  line: number;
  column: number;
}

/** A file given at start as the host read it while the page started: `open_document`'s answer, or its error. */
export interface FileReadAhead {
  opened?: OpenedDocument;
  openError?: string;
}

/**
 * The file named on the command line: something to open ("file", read already when the host
 * says how), a name where nothing is yet whose folder exists ("new"), or a name in a folder that
 * does not exist ("missing-folder").
 */
/**
 * How this window's drafts fare: kept, off for the window's life (the drafts folder cannot be
 * used), or failing now (the last draft could not be written); `detail` says why.
 */
export interface DraftStatus {
  state: "kept" | "off" | "failing";
  detail: string;
}

const draftStates = ["kept", "off", "failing"] as const;

/** A draft left by an earlier run that waits for the user's word: its file (null while untitled) and when it was written (ms since 1970 UTC). */
export interface WaitingDraft {
  path: string | null;
  written: number;
}

export type StartFile =
  | ({ path: string; kind: "file" } & FileReadAhead)
  | { path: string; kind: "new" | "missing-folder" }
  | RestoredDraft;

/**
 * The unsaved changes a window left when it ended without saving, shown again at start: the
 * text (LF line breaks), its path (null while untitled), how its file is written, the cursor's
 * UTF-16 offset, when the draft was written (ms since 1970) and what another program did to its
 * file since (null when nothing).
 */
export interface RestoredDraft {
  kind: "draft";
  path: string | null;
  text: string;
  encoding: EncodingName;
  lineEnding: LineEnding;
  cursor: number;
  time: number;
  diskChange: "changed" | "deleted" | null;
}

/** The arguments of each command, as the parameter list after its name. */
type CommandParameters = {
  read_file: [args: { path: string }];
  write_file: [args: { path: string; content: string }];
  /** Without an encoding the host finds it out. */
  open_document: [args: { path: string; encoding?: EncodingName }];
  /**
   * The host's copy of the text at `version` (LF line breaks only, each made `lineEnding`). Unless
   * `overwrite`, a watched file that another program changed since it was read or written is not
   * written over.
   */
  save_document: [
    args: {
      path: string;
      version: number;
      encoding: EncodingName;
      lineEnding: LineEnding;
      overwrite?: boolean;
    },
  ];
  /** The document's file to watch for changes by other programs; null while untitled. */
  watch_document: [args: { path: string | null }];
  /**
   * Piece `index` of the text `open_document` numbered `document`: about a mebibyte, ending after a
   * line break unless one line is longer; the pieces in order are the whole text.
   */
  read_opened_piece: [args: { document: number; index: number }];
  /** The text `open_document` numbered `document` becomes the host's copy at `version`. */
  adopt_document: [
    args: {
      document: number;
      version: number;
      path: string | null;
      encoding: EncodingName;
      lineEnding: LineEnding;
    },
  ];
  /** The editor's whole text becomes the host's copy at `version`. */
  replace_document: [args: DocumentState & { version: number; text: string }];
  /** One batch of the editor's changes (`ChangeSet.toJSON()`), made for `base`, making `version`. */
  change_document: [args: { base: number; version: number; changes: unknown[]; cursor: number }];
  describe_document: [args: DocumentState];
  recover_document: [];
  recover_saved_file: [];
  get_settings: [];
  save_settings: [args: { settings: Record<string, unknown> }];
  get_config_dir: [];
  list_system_fonts: [];
  list_custom_themes: [];
  load_custom_theme: [args: { filename: string }];
  save_custom_theme: [args: { filename: string; content: string }];
  delete_custom_theme: [args: { filename: string }];
  import_theme_file: [args: { path: string }];
  export_theme_file: [args: { path: string; content: string }];
  take_start_file: [];
  get_draft_status: [];
  take_waiting_drafts: [];
  open_waiting_drafts: [];
};

/** A command's name. */
export type CommandName = keyof CommandParameters;

/** Turns a command's raw answer into its typed answer, or throws the text saying why it cannot. */
type AnswerCheck<T> = (answer: unknown, command: CommandName) => T;

/** The rejection text for an answer that is not what the command gives. */
function unexpected(command: CommandName, answer: unknown, expected: string): string {
  const kind = answer === null ? "null" : Array.isArray(answer) ? "an array" : `of type ${typeof answer}`;
  return `the answer to ${command} is ${kind}, not ${expected}`;
}

const text: AnswerCheck<string> = (answer, command) => {
  if (typeof answer !== "string") throw unexpected(command, answer, "text");
  return answer;
};

/** A list of names; entries that are not text are left out. */
const textList: AnswerCheck<string[]> = (answer, command) => {
  if (!Array.isArray(answer)) throw unexpected(command, answer, "a list");
  return answer.filter((entry): entry is string => typeof entry === "string");
};

/** A command that only does something: its answer carries nothing the page uses. */
const done: AnswerCheck<void> = () => undefined;

/** The stored settings go to the settings rules as they came, which read them field by field. */
const storedSettings: AnswerCheck<unknown> = (answer) => answer;

/** Whether `value` is an object (not null, not an array); its members are then readable by name. */
function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const isOneOf = <T extends string>(names: readonly T[], value: unknown): value is T =>
  (names as readonly unknown[]).includes(value);

const recoveredDocument: AnswerCheck<RecoveredDocument | null> = (answer, command) => {
  if (answer === null) return null;
  if (isRecord(answer)) {
    const { path, text, encoding, lineEnding, cursor, version } = answer;
    if (
      (path === null || typeof path === "string") &&
      typeof text === "string" &&
      isOneOf(encodingNames, encoding) &&
      isOneOf(lineEndings, lineEnding) &&
      Number.isInteger(cursor) &&
      Number.isInteger(version)
    ) {
      return { path, text, encoding, lineEnding, cursor: cursor as number, version: version as number };
    }
  }
  throw unexpected(command, answer, "a recovered document or null");
};

const savedFile: AnswerCheck<SavedFile | null> = (answer, command) => {
  if (answer === null) return null;
  if (isRecord(answer)) {
    const { path, encoding, cursor } = answer;
    if (typeof path === "string" && isOneOf(encodingNames, encoding) && Number.isInteger(cursor)) {
      return { path, encoding, cursor: cursor as number };
    }
  }
  throw unexpected(command, answer, "a saved file or null");
};

/** Whether the host asked for the whole text instead. */
const isResend = (answer: unknown): boolean => isRecord(answer) && answer.resend === true;

/** Null when the host's copy took the call; `resend` when it holds another version of the text. */
const syncOutcome: AnswerCheck<typeof resend | null> = (answer, command) => {
  if (answer === null) return null;
  if (isResend(answer)) return resend;
  throw unexpected(command, answer, "null or a resend");
};

/** A leftover copy as the host names it; anything else counts as none. */
function leftoverBackup(value: unknown): { leftoverBackup?: LeftoverBackup } {
  if (!isRecord(value) || typeof value.path !== "string" || !Number.isFinite(value.modified)) return {};
  return { leftoverBackup: { path: value.path, modified: value.modified as number } };
}

const openedDocument: AnswerCheck<OpenedDocument> = (answer, command) => {
  if (isRecord(answer)) {
    const { encoding, lineEnding, mixedLineEnds, document, pieces } = answer;
    if (
      isOneOf(encodingNames, encoding) &&
      isOneOf(lineEndings, lineEnding) &&
      typeof mixedLineEnds === "boolean" &&
      Number.isInteger(document) &&
      Number.isInteger(pieces) &&
      (pieces as number) >= 0
    ) {
      return {
        encoding,
        lineEnding,
        mixedLineEnds,
        document: document as number,
        pieces: pieces as number,
        ...leftoverBackup(answer.leftoverBackup),
      };
    }
  }
  throw unexpected(command, answer, "an opened document");
};

/** A save that found the file changed by another program since it was read or written. */
export interface ChangedOnDisk {
  changedOnDisk: true;
}

/**
 * Null when the document was written; when nothing was, the character that stopped it, the change
 * on disk, or `resend` when the host's copy is not the version asked for.
 */
const saveOutcome: AnswerCheck<UnencodableCharacter | ChangedOnDisk | typeof resend | null> = (
  answer,
  command,
) => {
  if (answer === null) return null;
  if (isResend(answer)) return resend;
  if (isRecord(answer) && answer.changedOnDisk === true) return { changedOnDisk: true };
  const refused = isRecord(answer) ? answer.unencodable : undefined;
  if (isRecord(refused)) {
    const { character, line, column } = refused;
    if (typeof character === "string" && Number.isInteger(line) && Number.isInteger(column)) {
      return { character, line: line as number, column: column as number };
    }
  }
  throw unexpected(command, answer, "null, a resend, an unencodable character or a change on disk");
};

/**
 * Null when the settings file was written over a readable one (or none); the file name of the
 * copy kept first when the one written over could not be read.
 */
const settingsSaveOutcome: AnswerCheck<string | null> = (answer, command) => {
  if (answer === null) return null;
  const kept = isRecord(answer) ? answer.keptUnreadableAs : undefined;
  if (typeof kept === "string") return kept;
  throw unexpected(command, answer, "null or the name of a kept copy");
};

const startFileKinds = ["file", "new", "missing-folder"] as const satisfies readonly StartFile["kind"][];

/** A restored draft as the host sends it, or undefined when `answer` is none. */
function restoredDraft(answer: Record<string, unknown>): RestoredDraft | undefined {
  const { path, text, encoding, lineEnding, cursor, time, diskChange } = answer;
  if (
    answer.kind === "draft" &&
    (diskChange === null || diskChange === "changed" || diskChange === "deleted") &&
    (path === null || typeof path === "string") &&
    typeof text === "string" &&
    isOneOf(encodingNames, encoding) &&
    isOneOf(lineEndings, lineEnding) &&
    Number.isInteger(cursor) &&
    Number.isInteger(time)
  ) {
    return {
      kind: "draft",
      path,
      text,
      encoding,
      lineEnding,
      cursor: cursor as number,
      time: time as number,
      diskChange,
    };
  }
  return undefined;
}

const startFile: AnswerCheck<StartFile | null> = (answer, command) => {
  if (answer === null) return null;
  if (isRecord(answer)) {
    const { path, kind, opened, openError } = answer;
    if (typeof path === "string" && isOneOf(startFileKinds, kind)) {
      if (kind !== "file") return { path, kind };
      if (opened !== undefined) return { path, kind, opened: openedDocument(opened, command) };
      return typeof openError === "string" ? { path, kind, openError } : { path, kind };
    }
    const draft = restoredDraft(answer);
    if (draft) return draft;
  }
  throw unexpected(command, answer, "a start file or null");
};

const draftStatus: AnswerCheck<DraftStatus> = (answer, command) => {
  if (isRecord(answer) && isOneOf(draftStates, answer.state) && typeof answer.detail === "string") {
    return { state: answer.state, detail: answer.detail };
  }
  throw unexpected(command, answer, "a draft status");
};

const waitingDrafts: AnswerCheck<WaitingDraft[]> = (answer, command) => {
  if (Array.isArray(answer)) {
    const drafts = answer.flatMap((draft: unknown) =>
      isRecord(draft) &&
      (draft.path === null || typeof draft.path === "string") &&
      Number.isInteger(draft.written)
        ? [{ path: draft.path, written: draft.written as number }]
        : [],
    );
    if (drafts.length === answer.length) return drafts;
  }
  throw unexpected(command, answer, "a list of drafts");
};

const answerChecks = {
  read_file: text,
  write_file: done,
  open_document: openedDocument,
  read_opened_piece: text,
  save_document: saveOutcome,
  watch_document: done,
  get_settings: storedSettings,
  save_settings: settingsSaveOutcome,
  get_config_dir: text,
  list_system_fonts: textList,
  list_custom_themes: textList,
  load_custom_theme: text,
  save_custom_theme: done,
  delete_custom_theme: done,
  import_theme_file: text,
  export_theme_file: done,
  adopt_document: syncOutcome,
  replace_document: done,
  change_document: syncOutcome,
  describe_document: done,
  recover_document: recoveredDocument,
  recover_saved_file: savedFile,
  take_start_file: startFile,
  get_draft_status: draftStatus,
  take_waiting_drafts: waitingDrafts,
  open_waiting_drafts: done,
} satisfies { [C in CommandName]: AnswerCheck<unknown> };

/** What a command answers once checked. */
export type CommandAnswer<C extends CommandName> = ReturnType<(typeof answerChecks)[C]>;

/**
 * Runs one of the program's commands. Resolves with its checked answer; rejects with a plain text:
 * the command's own error, or why its answer could not be used.
 */
export async function callCommand<C extends CommandName>(
  command: C,
  ...parameters: CommandParameters[C]
): Promise<CommandAnswer<C>> {
  const [args] = parameters as [CommandArgs?];
  const answer = await invoke(command, args);
  return answerChecks[command](answer, command) as CommandAnswer<C>;
}

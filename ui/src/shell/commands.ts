// The program's own commands as the page calls them: each name with the arguments it takes and
// the answer it gives. Answers are checked here, once, before any feature uses them; an answer of
// the wrong kind rejects the call as a failed command does, with a plain text.

import { invoke, type CommandArgs } from "./invoke";

/** A document as the host keeps it: its path (null while untitled) and its text. */
export interface KeptDocument {
  path: string | null;
  content: string;
}

/**
 * The file named on the command line: something to open ("file"), a name where nothing is yet
 * whose folder exists ("new"), or a name in a folder that does not exist ("missing-folder").
 */
export interface StartFile {
  path: string;
  kind: "file" | "new" | "missing-folder";
}

/** The arguments of each command, as the parameter list after its name. */
type CommandParameters = {
  read_file: [args: { path: string }];
  write_file: [args: { path: string; content: string }];
  get_settings: [];
  save_settings: [args: { settings: Record<string, unknown> }];
  get_config_dir: [];
  list_system_fonts: [];
  list_custom_themes: [];
  load_custom_theme: [args: { filename: string }];
  save_custom_theme: [args: { filename: string; content: string }];
  delete_custom_theme: [args: { filename: string }];
  keep_unsaved_text: [args: { path: string | null; content: string }];
  recover_unsaved_text: [];
  forget_unsaved_text: [];
  take_start_file: [];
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

const keptDocument: AnswerCheck<KeptDocument | null> = (answer, command) => {
  if (answer === null) return null;
  if (typeof answer === "object" && !Array.isArray(answer)) {
    const { path, content } = answer as Record<string, unknown>;
    if ((path === null || typeof path === "string") && typeof content === "string") return { path, content };
  }
  throw unexpected(command, answer, "a kept document or null");
};

const startFileKinds: readonly unknown[] = ["file", "new", "missing-folder"] satisfies StartFile["kind"][];

const startFile: AnswerCheck<StartFile | null> = (answer, command) => {
  if (answer === null) return null;
  if (typeof answer === "object" && !Array.isArray(answer)) {
    const { path, kind } = answer as Record<string, unknown>;
    if (typeof path === "string" && startFileKinds.includes(kind))
      return { path, kind: kind as StartFile["kind"] };
  }
  throw unexpected(command, answer, "a start file or null");
};

const answerChecks = {
  read_file: text,
  write_file: done,
  get_settings: storedSettings,
  save_settings: done,
  get_config_dir: text,
  list_system_fonts: textList,
  list_custom_themes: textList,
  load_custom_theme: text,
  save_custom_theme: done,
  delete_custom_theme: done,
  keep_unsaved_text: done,
  recover_unsaved_text: keptDocument,
  forget_unsaved_text: done,
  take_start_file: startFile,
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

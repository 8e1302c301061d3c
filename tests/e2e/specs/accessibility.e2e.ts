// The window as a screen reader reads it, over AT-SPI from the real program: the status bar's
// items, the title and the file name, the editor's name, the names of the settings panel's
// controls and the theme editor's colour rows, in English and in Japanese, and the polite
// announcement of how a save ended.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { accessibleTree, subtree, type AccessibleNode } from "../support/accessibility";
import { launchKorvane, type Korvane } from "../support/korvane";
import { poll } from "../support/processes.mjs";
import {
  chooseInSaveDialog,
  pressCtrl,
  typeInEditor,
  waitForEditor,
  waitForTitle,
  writeSettings,
} from "../support/workspace";

let app: Korvane | undefined;
let folder: string;

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "korvane-a11y-"));
});

afterEach(async () => {
  await app?.end();
  app = undefined;
  rmSync(folder, { recursive: true, force: true });
});

/** The roles of the controls a user operates, and of the groups that name a set of them. */
const controlRoles = new Set([
  "push button",
  "toggle button",
  "combo box",
  "slider",
  "panel",
  "entry",
  "check box",
]);

const names = (nodes: AccessibleNode[]) =>
  nodes.filter((node) => controlRoles.has(node.role)).map((node) => node.name);
const texts = (nodes: AccessibleNode[], role: string) =>
  nodes.filter((node) => node.role === role).map((node) => node.text);

/**
 * The status bar's items as read: its paragraphs' texts and the names of the encoding's and line
 * end's buttons, which open a menu and so read as combo boxes.
 */
const statusItems = (nodes: AccessibleNode[]) =>
  nodes.flatMap((node) =>
    node.role === "paragraph" ? [node.text] : node.role === "combo box" ? [node.name] : [],
  );

/** The status bar: the last of the page's outermost landmarks (after the title bar and the side panels). */
function statusBar(nodes: AccessibleNode[]): AccessibleNode[] {
  const depth = nodes.find((node) => node.role === "landmark")?.depth;
  const last = nodes.filter((node) => node.role === "landmark" && node.depth === depth).at(-1);
  return subtree(nodes, (node) => node === last);
}

/** Reads the tree again until `check` passes on it (the page's changes reach the bus a moment later). */
async function treeWhere(
  korvane: Korvane,
  check: (nodes: AccessibleNode[]) => boolean,
): Promise<AccessibleNode[]> {
  let nodes: AccessibleNode[] = [];
  await poll(() => check((nodes = accessibleTree(korvane))), 15_000, 300);
  return nodes;
}

const cases = [
  {
    language: "en",
    untitled: "Untitled",
    title: "* Untitled — korvane",
    status: ["Untitled •", "Ln 2, Col 3", "5 chars", "Plain Text", "UTF-8", "LF"],
    recent: "Recent",
    settings: [
      "Close",
      "Font",
      "Decrease font size",
      "Increase font size",
      "Tab width",
      "2",
      "4",
      "8",
      "Line height",
      "Word wrap",
      "Line numbers",
      "Show tabs (→)",
      "Show line endings",
      "Cursor",
      "Blink",
      "Solid",
      "Theme",
      "Window corner radius",
      "UI radius",
      "UI opacity",
      "✏ Customize theme",
      "Language",
      "EN",
      "JA",
    ],
    colours: ["Editor background", "Toolbar background", "Status bar background"],
    saved: "Saved",
  },
  {
    language: "ja",
    untitled: "無題",
    title: "* 無題 — korvane",
    status: ["無題 •", "行 2, 列 3", "5 文字", "Plain Text", "UTF-8", "LF"],
    recent: "最近",
    settings: [
      "閉じる",
      "フォント",
      "フォントサイズを下げる",
      "フォントサイズを上げる",
      "タブ幅",
      "2",
      "4",
      "8",
      "行間",
      "折り返し",
      "行番号",
      "タブを表示 (→)",
      "改行記号を表示",
      "カーソル",
      "点滅",
      "点灯",
      "テーマ",
      "ウィンドウ角丸",
      "UI 角丸",
      "UI 透過率",
      "✏ テーマをカスタマイズ",
      "言語",
      "EN",
      "JA",
    ],
    colours: ["エディタの背景", "ツールバーの背景", "ステータスバーの背景"],
    saved: "保存しました",
  },
];

describe("the window read over AT-SPI", () => {
  it.each(cases)(
    "reads in $language: status bar, names, settings and colours, and the save",
    async (want) => {
      const configDir = join(folder, "config");
      writeSettings(configDir, { language: want.language });
      const korvane = (app = await launchKorvane({ configDir }));
      await waitForEditor(korvane);
      await typeInEditor(korvane, "ab\ncd");

      let nodes = await treeWhere(korvane, (tree) => tree.some((node) => node.text === want.status[1]));
      expect(statusItems(statusBar(nodes))).toEqual(want.status);
      expect(nodes.find((node) => node.role === "heading" && node.depth > 0)?.text).toBe(want.title);
      expect(
        texts(
          subtree(nodes, (node) => node.role === "tool bar"),
          "paragraph",
        ),
      ).toEqual([`* ${want.untitled}`]);
      expect(names(subtree(nodes, (node) => node.role === "tool bar"))).toContain(want.recent);
      const editor = nodes.find((node) => node.role === "entry" && node.text === "ab\ncd\n");
      expect(editor?.name).toBe(want.untitled);
      expect(editor?.focused).toBe(true);

      // The settings panel, opened with its second key, takes the keyboard.
      await korvane.browser.keys(["Control", "Alt", "s"]);
      nodes = await treeWhere(korvane, (tree) => tree.some((node) => node.name === want.settings[4]));
      const settingsName = nodes.find((node) => node.role === "landmark" && node.name !== "")!.name;
      expect(names(subtree(nodes, (node) => node.name === settingsName && node.role === "landmark"))).toEqual(
        want.settings,
      );

      await (await korvane.browser.$(`button=${want.settings[20]}`)).click();
      nodes = await treeWhere(korvane, (tree) => tree.some((node) => node.name === want.colours[1]));
      for (const colour of want.colours) {
        expect(nodes.filter((node) => node.name.startsWith(colour)).length, colour).toBe(2);
      }

      await korvane.browser.keys("Escape");
      await pressCtrl(korvane, "s", true);
      await chooseInSaveDialog(korvane, join(folder, "read.txt"));
      await waitForTitle(korvane, "read.txt — korvane");
      nodes = await treeWhere(korvane, (tree) => tree.at(-1)?.text === want.saved);
      expect(nodes.at(-1)).toMatchObject({ role: "paragraph", text: want.saved });
    },
  );
});

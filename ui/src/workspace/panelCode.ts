// The panels' code, loaded when a panel is first opened: none of it is on screen at start, and
// left out of the start-up script it is neither parsed nor styled before the first paint.

import { LazyComponent } from "./lazyComponent.svelte";

export const settingsPanelCode = new LazyComponent(() => import("../appearance/SettingsPanel.svelte"));
export const themeEditorCode = new LazyComponent(() => import("../appearance/ThemeEditor.svelte"));
export const helpPanelCode = new LazyComponent(() => import("../i18n/HelpPanel.svelte"));
export const compareViewCode = new LazyComponent(() => import("./CompareView.svelte"));

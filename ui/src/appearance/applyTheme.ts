import { colorKeys, type ColorKey, type ThemeRecord } from "./themes";

/** The backdrop filter that frosts whatever shows through translucent backgrounds. */
export const frostFilter = "blur(16px) saturate(1.5)";

/** Only these backgrounds take an opacity; text, borders and the rest stay as stored. */
export const translucentColorKeys: readonly ColorKey[] = ["editorBg", "toolbarBg", "statusbarBg"];
const translucent = colorKeys.filter(({ key }) => translucentColorKeys.includes(key));

/**
 * The two lower-case hex digits of an opacity percent as alpha: round(opacity × 2.55) in double
 * precision, halves rounded up (so 30 gives "4d" and 50, whose product falls just short of 127.5, "7f").
 */
export function alphaDigits(opacity: number): string {
  return Math.round(opacity * 2.55)
    .toString(16)
    .padStart(2, "0");
}

/**
 * Write a theme to the document root: `data-theme`, the sixteen view variables, and, below 100 %
 * opacity, the three translucent backgrounds with their alpha plus the frost backdrop filter,
 * which is removed again at 100 %. Colour texts are written unchanged, never validated.
 */
export function applyTheme(theme: ThemeRecord, opacity = 100): void {
  const root = document.documentElement;
  root.setAttribute("data-theme", theme.id);
  for (const { key, variable } of colorKeys) root.style.setProperty(variable, theme.colors[key]);
  if (opacity < 100) {
    const alpha = alphaDigits(opacity);
    for (const { key, variable } of translucent) {
      root.style.setProperty(variable, theme.colors[key].slice(0, 7) + alpha);
    }
    root.style.setProperty("--backdrop-filter", frostFilter);
  } else {
    root.style.removeProperty("--backdrop-filter");
  }
}

/** Write the interface controls' corner radius (`--ui-radius`) in pixels. */
export function applyUiRadius(px: number): void {
  document.documentElement.style.setProperty("--ui-radius", `${px}px`);
}

/** Write the window's corner radius (`--window-radius`) in pixels. */
export function applyWindowRadius(px: number): void {
  document.documentElement.style.setProperty("--window-radius", `${px}px`);
}

/** Stop or restart the caret's blink through the `cursor-blink-off` class on the body. */
export function applyCursorBlink(blink: boolean): void {
  document.body.classList.toggle("cursor-blink-off", !blink);
}

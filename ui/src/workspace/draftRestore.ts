// How the status bar names the time of a draft shown again at start.

/** The system's locale as the web view reports it; a tag that names none (the "c" of LANG=C) leaves the default. */
function systemTimeFormat(): Intl.DateTimeFormat {
  const options: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" };
  try {
    return new Intl.DateTimeFormat(navigator.language, options);
  } catch {
    return new Intl.DateTimeFormat(undefined, options);
  }
}

/** The hours and minutes of `time` (ms since 1970), in the system locale's format: "14:32", "02:32 PM". */
export function draftTime(time: number): string {
  return systemTimeFormat().format(new Date(time));
}

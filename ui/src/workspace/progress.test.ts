import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { DelayedProgress } from "./progress.svelte";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("work shown as under way", () => {
  it("shows nothing for the delay, then the work, and nothing once it ends", () => {
    const progress = new DelayedProgress(200);
    const done = progress.begin("opening");
    vi.advanceTimersByTime(199);
    expect(progress.current).toBeNull();
    vi.advanceTimersByTime(1);
    expect(progress.current).toBe("opening");
    done();
    expect(progress.current).toBeNull();
  });

  it("never shows work that ends within the delay, not even later", () => {
    const progress = new DelayedProgress(200);
    progress.begin("saving")();
    vi.advanceTimersByTime(1000);
    expect(progress.current).toBeNull();
  });

  it("shows the latest of overlapping work and the earlier one again when the latest ends", () => {
    const progress = new DelayedProgress(200);
    const opening = progress.begin("opening");
    vi.advanceTimersByTime(100);
    const saving = progress.begin("saving");
    vi.advanceTimersByTime(100);
    expect(progress.current).toBe("opening");
    vi.advanceTimersByTime(100);
    expect(progress.current).toBe("saving");
    saving();
    expect(progress.current).toBe("opening");
    // Ending twice does not end other work.
    saving();
    expect(progress.current).toBe("opening");
    opening();
    expect(progress.current).toBeNull();
  });
});

describe("work announced to screen readers", () => {
  it("names work at once, then how a save ended, or nothing once an open is done", () => {
    const progress = new DelayedProgress(200);
    const said: (string | null)[] = [];
    const opening = progress.begin("opening");
    said.push(progress.announcement);
    opening();
    said.push(progress.announcement);
    const saving = progress.begin("saving");
    said.push(progress.announcement);
    saving();
    progress.announce("saved");
    said.push(progress.announcement);
    progress.begin("saving")();
    progress.announce("saveFailed");
    said.push(progress.announcement);
    expect(said).toEqual(["opening", null, "saving", "saved", "saveFailed"]);
  });

  it("keeps the later work's words when earlier work ends under it", () => {
    const progress = new DelayedProgress(200);
    const opening = progress.begin("opening");
    progress.begin("saving");
    opening();
    expect(progress.announcement).toBe("saving");
  });
});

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

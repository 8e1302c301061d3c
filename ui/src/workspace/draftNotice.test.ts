import { describe, expect, it } from "vitest";

import { emitNativeEvent, installFakeBridge, settle } from "../shell/testBridge";
import { followDraftStatus } from "./draftNotice";
import type { Notice } from "./statusNotice.svelte";

/** Follows the drafts' status against a host that answers `now`, and answers the notices shown. */
async function follow(now: unknown): Promise<Notice[]> {
  installFakeBridge((call) => (call.cmd === "get_draft_status" ? now : null));
  const shown: Notice[] = [];
  await followDraftStatus((notice) => shown.push(notice));
  return shown;
}

describe("the notice that drafts are not kept", () => {
  it("says nothing while drafts are kept", async () => {
    expect(await follow({ state: "kept", detail: "" })).toEqual([]);
  });

  it("says at start that drafts are off, with why, once", async () => {
    const shown = await follow({ state: "off", detail: "/s/drafts is a symbolic link, not a folder" });
    emitNativeEvent("draft-status", { state: "off", detail: "/s/drafts is a symbolic link, not a folder" });
    await settle();
    expect(shown).toEqual([
      { key: "draft.off", params: { detail: "/s/drafts is a symbolic link, not a folder" } },
    ]);
  });

  it("says each change of a failing draft, and when drafts are kept again", async () => {
    const shown = await follow({ state: "kept", detail: "" });
    for (const status of [
      { state: "failing", detail: "No space left on device" },
      { state: "failing", detail: "No space left on device" },
      { state: "failing", detail: "Permission denied" },
      { state: "kept", detail: "" },
    ]) {
      emitNativeEvent("draft-status", status);
      await settle();
    }
    expect(shown).toEqual([
      { key: "draft.failing", params: { detail: "No space left on device" } },
      { key: "draft.failing", params: { detail: "Permission denied" } },
      { key: "draft.keptAgain" },
    ]);
  });
});

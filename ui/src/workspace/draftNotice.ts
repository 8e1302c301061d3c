// Says in the window when the unsaved changes are not kept as a draft: drafts that are off (the
// drafts folder cannot be used) or that cannot be written (a full disk) are told once in the status
// bar, whose notice a screen reader also hears, and told again when that changes, also when drafts
// are kept again.

import { listen, type Unsubscribe } from "../shell/events";
import { callCommand, type DraftStatus } from "../shell/commands";
import type { Notice } from "./statusNotice.svelte";

/** The notice for `status`, given the status told before. */
function noticeFor(status: DraftStatus, before: DraftStatus): Notice | null {
  if (status.state === "kept") return before.state === "kept" ? null : { key: "draft.keptAgain" };
  return { key: status.state === "off" ? "draft.off" : "draft.failing", params: { detail: status.detail } };
}

/**
 * Follows how this window's drafts fare and hands each change to `show`, starting with the state
 * now when drafts are not kept. Answers the end of the subscription.
 */
export async function followDraftStatus(show: (notice: Notice) => void): Promise<Unsubscribe> {
  let told: DraftStatus = { state: "kept", detail: "" };
  const take = (status: DraftStatus) => {
    if (status.state === told.state && status.detail === told.detail) return;
    const notice = noticeFor(status, told);
    told = status;
    if (notice) show(notice);
  };
  // Subscribed first, so that no change falls between the answer and the subscription.
  const end = await listen<DraftStatus>("draft-status", take);
  try {
    take(await callCommand("get_draft_status"));
  } catch {
    // A host that cannot say keeps its notices to the events.
  }
  return end;
}

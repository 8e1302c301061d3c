// A call the host never hears is never answered: WebKit drops a message it cannot hand over (its
// shared memory for the message cannot grow past the process's file-size limit, for one), and the
// page's promise then stays pending for ever. Work the user waits on gets a bound instead, past
// which it counts as failed.

/** The part of a bound every call gets, whatever it carries: a slow disk's sync, a busy queue. */
export const baseAnswerBoundMs = 30_000;

/**
 * The part of a bound per million characters of text a call carries. Measured in the real window
 * (bench/main-loop-gaps.mjs), a 256 MiB save took 14 s on a quiet machine and 60 s on two cores
 * under a load of 10 or more, 0.05–0.22 s per million characters: one second per million, with
 * the base, is five times the slowest save measured, so a slow but live save is never cut.
 */
export const answerBoundMsPerMillionCharacters = 1_000;

/** How long a call carrying `length` characters of text may go unanswered before it counts as lost. */
export function textAnswerBoundMs(length: number): number {
  return baseAnswerBoundMs + Math.ceil((length / 1_000_000) * answerBoundMsPerMillionCharacters);
}

/** The text a call unanswered for `ms` milliseconds rejects with. */
export function noAnswerText(ms: number): string {
  return `no answer from the program within ${Math.round(ms / 1000)} s`;
}

/**
 * Settles as `call` does, or rejects with `noAnswerText(ms)` once `ms` milliseconds have passed
 * without an answer; an answer that comes later is let go.
 */
export function answerWithin<T>(call: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expiry = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => reject(noAnswerText(ms)), ms);
  });
  return Promise.race([call, expiry]).finally(() => clearTimeout(timer));
}

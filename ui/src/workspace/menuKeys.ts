/**
 * Where a key moves the focus in a menu of `count` items whose item `at` has it (−1: none): Down
 * and Up go round the ends, Home and End go to the ends. Undefined for any other key.
 */
export function menuKeyTarget(key: string, at: number, count: number): number | undefined {
  if (count === 0) return undefined;
  return {
    ArrowDown: (at + 1) % count,
    ArrowUp: (at - 1 + count) % count,
    Home: 0,
    End: count - 1,
  }[key];
}

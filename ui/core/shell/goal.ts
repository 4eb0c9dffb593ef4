// The goal shown in the side navigation: the achievement the user chose to follow, while it is
// still to be reached, or else the one the service proposes next.
import { readItem } from '../session/storage';
import type { Achievement, AchievementSpace } from './api';

export const TRACKED_ACHIEVEMENT_EVENT = 'quelmora:tracked-achievement-changed';

export function trackedAchievementKey(userId: number | string): string {
  return `quelmora.tracked_achievement.${userId}`;
}

export function readTrackedAchievement(userId: number | string): string | null {
  return readItem(trackedAchievementKey(userId));
}

export function currentGoal(space: AchievementSpace | null, tracked: string | null): Achievement | null {
  if (!space) return null;
  const followed = tracked === null ? undefined : space.catalog?.find((achievement) => achievement.key === tracked);
  if (followed && !followed.unlocked) return followed;
  return space.next_locked ?? null;
}

/** How far along a goal is, as a whole percentage from 0 to 100. */
export function goalPercent(current: number, target: number): number {
  if (!(target > 0) || !Number.isFinite(current)) return 0;
  return Math.max(0, Math.min(100, Math.round((current / target) * 100)));
}

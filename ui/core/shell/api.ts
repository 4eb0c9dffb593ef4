// What the frame around the screens asks the service for: the user's achievements for the goal
// card, and a picture another device is waiting for.
import { pathSegment } from '../api/query';
import { api } from '../api/request';

export interface Achievement {
  key: string;
  title: string;
  unlocked: boolean;
  current: number;
  target: number;
  [field: string]: unknown;
}

export interface AchievementSpace {
  catalog?: Achievement[];
  next_locked?: Achievement | null;
  [field: string]: unknown;
}

export function getMySpace(): Promise<AchievementSpace> {
  return api.get<AchievementSpace>('/achievements/me');
}

export function getUnseenAchievements(): Promise<{ count: number }> {
  return api.get<{ count: number }>('/achievements/me/unseen');
}

export interface PhotoRequest {
  id: number;
  label?: string | null;
  requested_by_name?: string | null;
}

export function getPendingPhotoRequest(): Promise<{ request: PhotoRequest | null }> {
  return api.get<{ request: PhotoRequest | null }>('/photo-requests/pending');
}

export function cancelPhotoRequest(id: number): Promise<void> {
  return api.post<void>(`/photo-requests/${pathSegment(id)}/cancel`, {});
}

// The signed-in user's own account, and the first set-up of a newly registered company.
import type { Company, User } from './auth';
import { api } from './request';

/** The fields a user changes on their own profile; only those given are changed. */
export interface MyProfileChanges {
  full_name?: string;
  /** The address answered by `uploadUserAvatar`, or null to go back to the initials. */
  avatar_url?: string | null;
}

/** PATCH "/users/me": answers the updated user. */
export function updateMyProfile(changes: MyProfileChanges): Promise<User> {
  return api.patch<User>('/users/me', changes);
}

/**
 * POST "/users/me/password": the service checks the current password before taking the new one
 * and answers 204; a wrong current password is refused with a message to show.
 */
export function changeMyPassword(currentPassword: string, newPassword: string): Promise<void> {
  return api.post<void>('/users/me/password', { current_password: currentPassword, new_password: newPassword });
}

/** What `uploadUserAvatar` answers: the stored picture's address, saved next with `updateMyProfile`. */
export interface UploadedAvatar {
  avatar_url: string;
}

/** What the new owner confirms before starting: the company's name and RUT and its first branch. */
export interface OnboardingFields {
  name: string;
  /** Formatted, "76.086.428-5". */
  rut: string;
  /** The branch created at registration; null when the company has none yet and one is to be created. */
  branch_id: number | null;
  branch_name: string;
}

/** POST "/companies/me/onboarding": saves the fields, marks the set-up as done and answers the company. */
export function completeOnboarding(fields: OnboardingFields): Promise<Company> {
  return api.post<Company>('/companies/me/onboarding', fields);
}

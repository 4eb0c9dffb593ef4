/** True only when the sign-in answer says, with a real true, that a phone approval is pending. */
export function isMobileApprovalRequired(answer: unknown): boolean {
  return (
    typeof answer === 'object' &&
    answer !== null &&
    (answer as { requires_mobile_approval?: unknown }).requires_mobile_approval === true
  );
}

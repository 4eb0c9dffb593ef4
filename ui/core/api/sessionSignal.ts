// The service ending the session is announced once, however many requests see it at the same time;
// the session layer re-arms the notice each time the user is signed in again.

export type SessionEndedHandler = (code: string, message: string) => void;

let handler: SessionEndedHandler | undefined;
let noticed = false;

export function setSessionEndedHandler(next: SessionEndedHandler | undefined): void {
  handler = next;
  noticed = false;
}

export function resetSessionEndedNotice(): void {
  noticed = false;
}

export function signalSessionEnded(code: string, message: string): void {
  if (noticed) return;
  noticed = true;
  handler?.(code, message);
}

// Small pieces shared by the sections of the payment-device page.
import type { ReactNode } from 'react';

export type Notice = { kind: 'ok' | 'err' | 'info'; text: string } | null;

/** One message per section at a time; the region stays so that each new one is announced. */
export function NoticeLine({ notice }: { notice: Notice }) {
  return (
    <p className={notice ? `paydev-notice paydev-notice--${notice.kind}` : 'paydev-notice'} role="status">
      {notice?.text ?? ''}
    </p>
  );
}

/** A numbered setup step whose opening words stand out. */
export function Step({ lead, children }: { lead: string; children: ReactNode }) {
  return (
    <li>
      <strong>{lead}</strong> {children}
    </li>
  );
}

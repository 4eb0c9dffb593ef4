import type { MouseEvent, ReactNode } from 'react';
import { isDesktopApp } from '../../host/bridge';
import { openExternalUrl } from '../api/links';

export const PRIVACY_POLICY_URL = 'https://quelmora.cl/privacidad';
export const TERMS_URL = 'https://quelmora.cl/terminos';

/** A link to the maker's pages: a new tab in a browser, the system's browser in the desktop edition. */
export function ExternalLink({ href, children }: { href: string; children: ReactNode }) {
  function open(event: MouseEvent<HTMLAnchorElement>) {
    if (!isDesktopApp) return;
    event.preventDefault();
    void openExternalUrl(href);
  }
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" onClick={open}>
      {children}
    </a>
  );
}

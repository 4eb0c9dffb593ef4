import { useEffect, useRef, useState } from 'react';

export const COPIED_FOR_MS = 2000;

/** Older web views refuse the clipboard interface; the copy command on a hidden field still works there. */
function copyThroughTextField(text: string): boolean {
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.top = '0';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    field.remove();
  }
}

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return copyThroughTextField(text);
  }
}

/** An address shown in full with a button that copies it. */
export function CopyLink({ value }: { value: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  async function copy() {
    if (!(await copyText(value))) return;
    clearTimeout(timer.current);
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  }

  return (
    <div className="copy-link">
      <code className="copy-link__value">{value}</code>
      <button type="button" className="auth-button auth-button--secondary" onClick={() => void copy()}>
        {copied ? 'Copiado' : 'Copiar'}
      </button>
    </div>
  );
}

// Where a pasted image goes when several photo fields are on screen: the most recently shown field
// that is armed for pasting, else the most recently shown field. One window listener serves them all.

export interface PasteTarget {
  armed: () => boolean;
  receive: (file: File) => void;
}

const shown: PasteTarget[] = [];

function imageOf(event: ClipboardEvent): File | null {
  for (const item of Array.from(event.clipboardData?.items ?? [])) {
    if (item.kind === 'file' && item.type.startsWith('image/')) return item.getAsFile();
  }
  return null;
}

function onPaste(event: ClipboardEvent): void {
  const file = imageOf(event);
  if (!file) return;
  const target = [...shown].reverse().find((field) => field.armed()) ?? shown[shown.length - 1];
  if (!target) return;
  event.preventDefault();
  target.receive(file);
}

/** Registers a field that appeared; the answer unregisters it. */
export function registerPasteTarget(target: PasteTarget): () => void {
  shown.push(target);
  if (shown.length === 1) window.addEventListener('paste', onPaste);
  return () => {
    const index = shown.indexOf(target);
    if (index >= 0) shown.splice(index, 1);
    if (shown.length === 0) window.removeEventListener('paste', onPaste);
  };
}

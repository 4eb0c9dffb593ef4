// Bringing a section of the security page into view when a link or the address points at it:
// centred, focused so the keyboard continues from there, and outlined for a moment so the eye
// finds it. No animation for people who asked their system for less motion.

/** How long a section reached by a link stays outlined. */
export const TARGET_OUTLINE_MS = 2_000;

export const OUTLINED_CLASS = 'security-section--outlined';

/** The sections that links of the page lead to. */
export type SectionId = 'correo-recuperacion' | 'aprobacion-login' | 'notificaciones' | 'huella';

function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

const outlineTimers = new WeakMap<HTMLElement, ReturnType<typeof setTimeout>>();

/** Scrolls to, focuses and briefly outlines the section; false when it is not on the page. */
export function showSection(id: SectionId): boolean {
  const section = document.getElementById(id);
  if (!section) return false;
  section.scrollIntoView?.({ block: 'center', behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
  section.focus({ preventScroll: true });
  section.classList.add(OUTLINED_CLASS);
  const earlier = outlineTimers.get(section);
  if (earlier) clearTimeout(earlier);
  outlineTimers.set(
    section,
    setTimeout(() => {
      section.classList.remove(OUTLINED_CLASS);
      outlineTimers.delete(section);
    }, TARGET_OUTLINE_MS),
  );
  return true;
}

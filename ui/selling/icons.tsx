// Small drawn icons: emoji are not on every shop computer's fonts.

const common = {
  width: 16,
  height: 16,
  viewBox: '0 0 24 24',
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 2,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
};

export function TrashIcon() {
  return (
    <svg {...common} aria-hidden="true">
      <path d="M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14M10 11v6M14 11v6" />
    </svg>
  );
}

const SECTION_PATHS: Record<string, string> = {
  // Rotation: an hourglass.
  por_rotar: 'M6 3h12M6 21h12M7 3c0 5 10 5 10 9s-10 4-10 9M17 3c0 5-10 5-10 9s10 4 10 9',
  // Featured: a star.
  destacados: 'M12 3l2.8 5.8 6.2.9-4.5 4.4 1 6.2L12 17.4 6.5 20.3l1-6.2L3 9.7l6.2-.9z',
  // Packs: a box.
  packs: 'M3 7l9-4 9 4-9 4-9-4zM3 7v10l9 4 9-4V7M12 11v10',
  // Promotions: a price tag.
  promos: 'M3 12V3h9l9 9-9 9-9-9zM7.5 7.5h.01',
};
// Anything else: a light bulb.
const DEFAULT_SECTION_PATH =
  'M9 18h6M10 21h4M12 3a6 6 0 0 0-4 10.5c.7.7 1 1.5 1 2.5h6c0-1 .3-1.8 1-2.5A6 6 0 0 0 12 3z';

export function SectionIcon({ sectionKey }: { sectionKey: string }) {
  return (
    <svg {...common} aria-hidden="true">
      <path d={SECTION_PATHS[sectionKey] ?? DEFAULT_SECTION_PATH} />
    </svg>
  );
}
